// @vitest-environment jsdom
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { addWaypointRecord, clearDataForSnapshot, type Waypoint } from '../model';
import { applyWaypointProps, installIconPicker, selectWptIcon, showWptPopup } from './props';

const here = path.dirname(fileURLToPath(import.meta.url));
const field = (id: string) => document.getElementById(id) as HTMLInputElement;
const toast = () => document.getElementById('toast')?.textContent;
const isOpen = () => document.getElementById('modal-wpt-props')!.classList.contains('open');

let wp: Waypoint;

beforeEach(() => {
  document.body.innerHTML = readFileSync(path.join(here, 'window-wpt-props.html'), 'utf8') + '<div id="toast" hidden></div>';
  installIconPicker();
  // Radius 0: no capture circle, so no map library is needed here.
  wp = addWaypointRecord({ lat: 10, lng: 20 }, 'Старт', { icon: 'Flag, Blue', color: 'red', radius: 0 })!;
  showWptPopup(wp);
});

afterEach(() => clearDataForSnapshot());

describe('properties dialog', () => {
  it('opens with degrees and minutes and no cell for a GPS symbol name', () => {
    expect(isOpen()).toBe(true);
    expect([field('wpt-prop-name').value, field('wpt-prop-lat').value, field('wpt-prop-lng').value, field('wpt-prop-radius').value]).toEqual([
      'Старт',
      "10°0.000'N",
      "20°0.000'E",
      '0',
    ]);
    expect(document.querySelectorAll('.wpt-icon-cell.selected')).toHaveLength(0);
  });

  it.each([["95°00'N", '37.6E'], ['55.75N', ''], ['12abc', '37.6'], ['55.75', '180.5']])('refuses %j, %j and keeps the dialog open', (lat, lng) => {
    field('wpt-prop-lat').value = lat;
    field('wpt-prop-lng').value = lng;
    field('wpt-prop-name').value = 'Другое';
    applyWaypointProps();
    expect(toast()).toBe('Некорректные координаты точки');
    expect(isOpen()).toBe(true);
    expect([wp.wpData.lat, wp.wpData.lng, wp.wpData.name]).toEqual([10, 20, 'Старт']);
  });

  it('saves 55.75N 37.6E; a blank name keeps the old one, −5 m reads as 0, untouched colour and symbol stay', () => {
    const updated = wp.wpData.updatedAt;
    field('wpt-prop-lat').value = '55.75N';
    field('wpt-prop-lng').value = '37.6E';
    field('wpt-prop-name').value = '   ';
    field('wpt-prop-radius').value = '-5';
    (document.getElementById('wpt-prop-desc') as HTMLTextAreaElement).value = '  у моста ';
    applyWaypointProps();
    expect(toast()).toBe('Точка сохранена');
    expect(isOpen()).toBe(false);
    expect(wp.wpData).toMatchObject({ lat: 55.75, lng: 37.6, name: 'Старт', radius: 0, desc: 'у моста', color: 'red', icon: 'Flag, Blue', source: 'desktop', syncedAt: null });
    expect(wp.wpData.updatedAt >= updated).toBe(true);
  });

  it('a marked cell and a typed long name win', () => {
    selectWptIcon(document.querySelector('.wpt-icon-cell[title="Лагерь"]'));
    expect([...document.querySelectorAll('.wpt-icon-cell.selected')].map((c) => c.textContent)).toEqual(['🏕']);
    field('wpt-prop-name').value = 'Очень длинное название точки';
    field('wpt-prop-color').value = '#112233';
    applyWaypointProps();
    expect(wp.wpData).toMatchObject({ icon: '🏕', name: 'Очень длинное на', color: '#112233' });
  });

  it('with the waypoint gone the dialog only closes', () => {
    clearDataForSnapshot();
    field('wpt-prop-name').value = 'X';
    applyWaypointProps();
    expect(isOpen()).toBe(false);
    expect(wp.wpData.name).toBe('Старт');
  });
});
