// The display settings of the settings window as plain values: which control holds which setting,
// how a control's text reads as a value, and the text shown beside a slider.
import { parseStrictInteger, parseStrictNumber, type DisplaySettings } from '../model';
import { normalizeTheme, type Theme } from './theme';

export type { DisplaySettings };

export type ControlSetting = Exclude<keyof DisplaySettings, 'theme'>;

export const SETTINGS_DEFAULTS: Readonly<DisplaySettings> = {
  defaultRadius: 30,
  colorWpt: '#df7a4a',
  colorTrack: '#4adf7a',
  colorRoute: '#4a8adf',
  colorRadiusFill: '#4a8adf',
  colorRadiusStroke: '#4a8adf',
  radiusOpacity: 15,
  colorOsrm: '#4a8adf',
  colorSearch: '#4a8adf',
  iconSize: 16,
  trackWidth: 3,
  liveMarkerSize: 3,
  liveLabelSize: 3,
  theme: 'dark',
};

interface ControlInfo {
  id: string;
  kind: 'int' | 'color';
  /** Unit of the text beside a slider; undefined when the control has no such text. */
  unit?: '' | 'px' | '%';
}

export const SETTING_CONTROLS: Readonly<Record<ControlSetting, ControlInfo>> = {
  defaultRadius: { id: 'setting-default-radius', kind: 'int' },
  colorWpt: { id: 'setting-color-wpt', kind: 'color' },
  colorTrack: { id: 'setting-color-track', kind: 'color' },
  colorRoute: { id: 'setting-color-route', kind: 'color' },
  colorRadiusFill: { id: 'setting-color-radius-fill', kind: 'color' },
  colorRadiusStroke: { id: 'setting-color-radius-stroke', kind: 'color' },
  radiusOpacity: { id: 'setting-radius-opacity', kind: 'int', unit: '%' },
  colorOsrm: { id: 'setting-color-osrm', kind: 'color' },
  colorSearch: { id: 'setting-color-search', kind: 'color' },
  iconSize: { id: 'setting-icon-size', kind: 'int', unit: 'px' },
  trackWidth: { id: 'setting-track-width', kind: 'int', unit: 'px' },
  liveMarkerSize: { id: 'setting-live-marker-size', kind: 'int', unit: '' },
  liveLabelSize: { id: 'setting-live-label-size', kind: 'int', unit: '' },
};

const COLOR = /^#[0-9a-f]{6}$/i;

/**
 * Settings from the controls' texts (undefined for a missing control). Integers are whole numbers;
 * the default radius keeps 0 and falls back only when not a number or negative, the other integers
 * fall back when they read as 0 or nothing; an empty colour falls back.
 */
export function settingsFromControls(texts: Partial<Record<ControlSetting, string | null | undefined>>, theme: unknown): DisplaySettings {
  const out = { ...SETTINGS_DEFAULTS, theme: normalizeTheme(theme) };
  for (const key of Object.keys(SETTING_CONTROLS) as ControlSetting[]) {
    const text = texts[key];
    if (SETTING_CONTROLS[key].kind === 'color') {
      if (text) (out[key] as string) = text;
      continue;
    }
    const n = parseStrictInteger(text);
    if (key === 'defaultRadius') {
      if (n !== null && n >= 0) out.defaultRadius = n;
    } else if (n) {
      (out[key] as number) = n;
    }
  }
  return out;
}

/**
 * The control writes for a stored settings object: only values that are present and usable
 * (numbers or texts that are wholly a number, #rrggbb colours); anything else leaves the
 * control as it is.
 */
export function controlWritesFor(settings: unknown): Array<{ key: ControlSetting; id: string; value: string }> {
  if (settings === null || typeof settings !== 'object') return [];
  const source = settings as Record<string, unknown>;
  const writes: Array<{ key: ControlSetting; id: string; value: string }> = [];
  for (const key of Object.keys(SETTING_CONTROLS) as ControlSetting[]) {
    const value = source[key];
    const control = SETTING_CONTROLS[key];
    if (control.kind === 'color') {
      if (typeof value === 'string' && COLOR.test(value)) writes.push({ key, id: control.id, value });
    } else {
      const n = parseStrictNumber(value);
      if (n !== null) writes.push({ key, id: control.id, value: String(Math.round(n)) });
    }
  }
  return writes;
}

/** Text beside a slider, or null for a control without one. */
export function sliderValueText(key: ControlSetting, value: string | number): string | null {
  const unit = SETTING_CONTROLS[key].unit;
  return unit === undefined ? null : `${value}${unit}`;
}

export function settingForControlId(id: string): ControlSetting | null {
  for (const key of Object.keys(SETTING_CONTROLS) as ControlSetting[]) {
    if (SETTING_CONTROLS[key].id === id) return key;
  }
  return null;
}
