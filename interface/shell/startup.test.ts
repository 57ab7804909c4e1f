import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { initApp, signalReady } from './startup';

describe('initApp', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
    document.body.innerHTML = '';
  });
  afterEach(() => vi.useRealTimers());

  it('applies the theme at once, waits for the host steps, then runs the delayed steps in time', async () => {
    localStorage.setItem('vmd-theme', 'light');
    const order: string[] = [];
    let releaseHost!: () => void;
    const done = initApp({
      prepareWorkingDirectory: () => new Promise<void>((r) => (releaseHost = () => (order.push('workdir'), r()))),
      restoreWorkingState: async () => void order.push('restore'),
      restoreMapView: () => void order.push('map view'),
      loadSyncConfiguration: () => {
        throw new Error('sync config broken');
      },
      scanOfflineMaps: () => void order.push('scan'),
      checkForUpdate: () => void order.push('update'),
    });
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(order).toEqual([]);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    releaseHost();
    await done;
    expect(order).toEqual(['workdir', 'restore', 'map view']);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining('sync configuration'), expect.any(Error));

    await vi.advanceTimersByTimeAsync(499);
    expect(document.getElementById('onboarding-overlay')).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(document.getElementById('onboarding-overlay')).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1000);
    expect(order.at(-1)).toBe('scan');
    await vi.advanceTimersByTimeAsync(2499);
    expect(order).not.toContain('update');
    await vi.advanceTimersByTimeAsync(1);
    expect(order.at(-1)).toBe('update');
    warn.mockRestore();
  });

  it('runs with no later steps registered', async () => {
    await expect(initApp({})).resolves.toBeUndefined();
    await vi.advanceTimersByTimeAsync(5000);
    expect(localStorage.getItem('vmd-theme')).toBe('dark');
  });
});

describe('signalReady', () => {
  afterEach(() => delete (globalThis as { __VELMORA__?: unknown }).__VELMORA__);

  it('marks the page and tells the host when there is one', () => {
    const emit = vi.fn(async () => {});
    (globalThis as { __VELMORA__?: unknown }).__VELMORA__ = { invoke: async () => null, events: { emit } };
    signalReady();
    expect(performance.getEntriesByName('vmd-ready').length).toBeGreaterThan(0);
    expect(emit).toHaveBeenCalledWith('vmd-ready', {});
  });

  it('a failing emit is only logged', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    (globalThis as { __VELMORA__?: unknown }).__VELMORA__ = {
      invoke: async () => null,
      events: { emit: () => Promise.reject(new Error('closed')) },
    };
    expect(() => signalReady()).not.toThrow();
    await new Promise((r) => setTimeout(r, 0));
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});
