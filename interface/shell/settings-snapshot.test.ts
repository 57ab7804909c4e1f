// The snapshot's settings block, read from and applied to the settings window's controls
// through the reader and applier the start-up hands the model.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Model = typeof import('../model');
let model: Model;

beforeEach(async () => {
  vi.resetModules();
  document.body.innerHTML = '';
  localStorage.clear();
  model = await import('../model');
  const { snapshotSettings } = await import('./settings-window');
  model.setSnapshotSettingsHooks(snapshotSettings);
});

describe('the settings block', () => {
  beforeEach(() => {
    const dir = path.dirname(new URL(import.meta.url).pathname);
    document.body.innerHTML = readFileSync(path.join(dir, 'window-settings.html'), 'utf8');
  });

  const control = (id: string) => document.getElementById(id) as HTMLInputElement;

  it('reads each control with its fallback; absent controls give the defaults', () => {
    control('setting-default-radius').value = '0';
    control('setting-icon-size').value = '24';
    control('setting-color-wpt').value = '#123456';
    // a number field that reads as nothing
    control('setting-track-width').type = 'text';
    control('setting-track-width').value = '';
    control('setting-live-marker-size').remove();
    const settings = model.collectState().settings;
    expect(settings).toMatchObject({ defaultRadius: 0, iconSize: 24, colorWpt: '#123456', trackWidth: 3, liveMarkerSize: 3, theme: 'dark' });
    control('setting-default-radius').type = 'text';
    control('setting-default-radius').value = '-4';
    expect(model.collectState().settings.defaultRadius).toBe(30);
    document.body.innerHTML = '';
    expect(model.collectState().settings).toEqual({
      defaultRadius: 30, colorWpt: '#df7a4a', colorTrack: '#4adf7a', colorRoute: '#4a8adf', colorRadiusFill: '#4a8adf',
      colorRadiusStroke: '#4a8adf', radiusOpacity: 15, colorOsrm: '#4a8adf', colorSearch: '#4a8adf', iconSize: 16,
      trackWidth: 3, liveMarkerSize: 3, liveLabelSize: 3, theme: 'dark',
    });
  });

  it('applying sets the present values, their slider texts and the theme', () => {
    model.applyState({ version: 1, settings: { iconSize: 20, radiusOpacity: 35, liveLabelSize: 7, colorRoute: '#abcdef', colorWpt: 'red', theme: 'light' } });
    expect(control('setting-icon-size').value).toBe('20');
    expect(document.getElementById('setting-icon-size-value')?.textContent).toBe('20px');
    expect(document.getElementById('setting-radius-opacity-value')?.textContent).toBe('35%');
    expect(document.getElementById('setting-live-label-size-value')?.textContent).toBe('7');
    expect(control('setting-color-route').value).toBe('#abcdef');
    expect(control('setting-color-wpt').value).toBe('#df7a4a');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(localStorage.getItem('vmd-theme')).toBe('light');
  });
});
