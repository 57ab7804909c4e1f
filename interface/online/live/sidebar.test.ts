// The device list: a poll touches only the rows whose text changed, and a long list holds a slice.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { beforeEach, describe, expect, it } from 'vitest';
import { readLiveDevice, type LiveDevice } from './devices';
import { liveListedCount, liveRenderSidebar } from './sidebar';

const NOW = Date.UTC(2027, 0, 15, 8, 0, 0);
const device = (fields: Record<string, unknown>): LiveDevice =>
  readLiveDevice({ lat: 55, lon: 37, lastUpdate: new Date(NOW - 1000).toISOString(), battery: 50, ...fields })!;
const rows = () => [...document.querySelectorAll<HTMLElement>('#live-devices-list .live-row')];
const byName = () => Object.fromEntries(rows().map((r) => [r.querySelector('.live-row-name')!.textContent!, r]));

beforeEach(() => {
  document.body.innerHTML = readFileSync(path.resolve(__dirname, '../panel-live-sidebar.html'), 'utf8');
});

describe('the device list', () => {
  it('keeps the rows of unchanged devices, rebuilds changed ones and moves them into order', () => {
    liveRenderSidebar([device({ uniqueId: 'a', name: 'Анна' }), device({ uniqueId: 'b', name: 'Борис' }), device({ name: 'Без id' }), device({ name: 'Без id', battery: 10 })], NOW);
    const before = byName();
    const twins = rows().filter((r) => r.querySelector('.live-row-name')!.textContent === 'Без id');
    expect(twins.map((r) => r.querySelector('.live-row-sub')!.textContent)).toEqual([expect.stringContaining('🔋50%'), expect.stringContaining('🔋10%')]);

    // Анна moves, Борис's battery drops, the second twin goes silent for a minute
    liveRenderSidebar(
      [
        device({ uniqueId: 'a', name: 'Анна', lat: 55.5 }),
        device({ uniqueId: 'b', name: 'Борис', battery: 20 }),
        device({ name: 'Без id' }),
        device({ name: 'Без id', battery: 10, lastUpdate: new Date(NOW - 60000).toISOString() }),
      ],
      NOW,
    );
    const after = byName();
    expect(after['Анна']).toBe(before['Анна']);
    expect(after['Анна'].dataset.lat).toBe('55.5');
    expect(after['Борис']).not.toBe(before['Борис']);
    expect(after['Борис'].querySelector('.live-row-sub')!.textContent).toContain('🔋20%');
    expect(rows().map((r) => r.querySelector('.live-row-name')!.textContent)).toEqual(['Анна', 'Без id', 'Борис', 'Без id']);
    expect(rows()[3].classList.contains('dim')).toBe(true);
    expect(rows()[1]).toBe(twins[0]);
  });

  it('holds a slice of a long list, with room for the rest, and a short one whole again', () => {
    const many = Array.from({ length: 1000 }, (_, i) => device({ uniqueId: `d${i}`, name: `Экипаж ${String(i).padStart(4, '0')}` }));
    liveRenderSidebar(many, NOW);
    const list = document.getElementById('live-devices-list')!;
    const shown = rows();
    expect(liveListedCount()).toBe(1000);
    expect(shown.length).toBeGreaterThan(10);
    expect(shown.length).toBeLessThan(100);
    expect(shown[0].querySelector('.live-row-name')!.textContent).toBe('Экипаж 0000');
    expect((list.lastElementChild as HTMLElement).style.height).toBe(`${(1000 - shown.length) * 36}px`);

    liveRenderSidebar(many.slice(0, 5), NOW);
    expect(rows()).toHaveLength(5);
    expect(list.children).toHaveLength(5);
  });
});
