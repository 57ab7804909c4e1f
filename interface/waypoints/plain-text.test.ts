// @vitest-environment jsdom
// Names and descriptions from files and servers are text everywhere a waypoint shows up.
import { afterEach, describe, expect, it } from 'vitest';
import { addWaypointRecord, clearDataForSnapshot, createWaypointSet } from '../model';
import { markerContent } from './markers';
import { quickRenameContent } from './quick-rename';
import { buildWaypointRow, updateSetSelector } from './table';

const HOSTILE = '<img src=x onerror=alert(1)>';

afterEach(() => {
  clearDataForSnapshot();
  document.body.replaceChildren();
});

function hostileWaypoint() {
  const wp = addWaypointRecord({ lat: 55.5, lng: 37.5 }, HOSTILE, { desc: HOSTILE, source: '<i>phone</i>', syncedAt: '2024-05-01T10:00:00Z' });
  if (!wp) throw new Error('not added');
  return wp;
}

describe('names are plain text', () => {
  it('marker label and symbol', () => {
    const el = markerContent({ name: HOSTILE, icon: '<b>', color: '#df7a4a' });
    expect(el.querySelector('.wpt-marker-label')?.textContent).toBe(HOSTILE);
    expect(el.querySelector('.wpt-marker-dot')?.textContent).toBe('<b>'); // a long unknown symbol is shown as it stands
    expect(el.querySelector('img, b')).toBeNull();
  });

  it('table row: name, source word and cloud tooltip', () => {
    const row = buildWaypointRow(hostileWaypoint(), 0);
    expect(row.querySelector('.wpt-name-text')?.textContent).toBe(HOSTILE);
    expect(row.querySelector('.wpt-source')?.textContent).toBe('<i>phone</i>');
    expect(row.querySelector('.wpt-cloud')?.getAttribute('title')).toMatch(/^Синхр\. с desktop · /);
    expect(row.querySelector('img, i')).toBeNull();
    // The row's actions carry the list position and a fixed kind only.
    const actions = [...row.querySelectorAll('[onclick]')].map((b) => b.getAttribute('onclick'));
    expect(actions).toEqual(["app.openWaypointMapByIndex(0, 'yandex-map')", "app.openWaypointMapByIndex(0, 'yandex-panorama')"]);
  });

  it('set selector', () => {
    document.body.innerHTML = '<select id="wpt-set-select"></select>';
    createWaypointSet(HOSTILE);
    updateSetSelector();
    const option = document.querySelector('#wpt-set-select option');
    expect(option?.textContent).toBe(`${HOSTILE} (0)`);
    expect(document.querySelector('#wpt-set-select img')).toBeNull();
  });

  it('quick-rename popup', () => {
    const wp = hostileWaypoint();
    const el = quickRenameContent(wp);
    expect(el.querySelector('input')?.value).toBe(HOSTILE);
    expect(el.querySelector('img')).toBeNull();
    const actions = [...el.querySelectorAll('[onclick]')].map((b) => b.getAttribute('onclick'));
    expect(actions).toEqual([`app.applyQuickRename(${wp.wpData.num})`, `app.openWaypointPropsByNum(${wp.wpData.num})`]);
  });
});
