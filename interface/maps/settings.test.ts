import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { LIVE_BASE_DEFAULTS, WEB_BASE_DEFAULTS, resolveServiceBase } from './service-base';
import { catalogUrl, missingMapSettings, readMapSettings } from './settings';

describe('resolveServiceBase', () => {
  it.each([
    ['velmora.ru', 'http://velmora.ru:9222'],
    ['velmora.ru:9300', 'http://velmora.ru:9300'],
    ['http://velmora.ru', 'http://velmora.ru:9222'],
    ['http://velmora.ru:80', 'http://velmora.ru'],
    ['https://live.velmora.ru', 'https://live.velmora.ru'],
    ['https://live.velmora.ru:8443/', 'https://live.velmora.ru:8443'],
    ['http://127.0.0.1:18472', 'http://127.0.0.1:18472'],
    ['  http://[::1]:9222/live/ ', 'http://[::1]:9222/live'],
    ['ftp://velmora.ru', null],
    ['', null],
    [42, null],
  ])('live base %j → %j', (setting, base) => {
    expect(resolveServiceBase(setting, LIVE_BASE_DEFAULTS)).toBe(base);
  });

  it('gives the web server HTTPS by default', () => {
    expect(resolveServiceBase('velmora.ru', WEB_BASE_DEFAULTS)).toBe('https://velmora.ru');
    expect(resolveServiceBase('http://127.0.0.1:18471', WEB_BASE_DEFAULTS)).toBe('http://127.0.0.1:18471');
  });
});

describe('profiles of config/settings.json', () => {
  const settings = JSON.parse(readFileSync(path.resolve(__dirname, '../../config/settings.json'), 'utf8'));

  it.each(['release', 'test'])('%s has every map setting', (profile) => {
    expect(missingMapSettings(settings.profiles[profile])).toEqual([]);
  });

  it('points every test address at loopback and keeps the release web server on HTTPS', () => {
    const test = readMapSettings(settings.profiles.test);
    for (const url of [test.syncServer, test.liveApiBase, ...Object.values(test.tileHosts)]) {
      expect(url).toMatch(/^http:\/\/127\.0\.0\.1:\d+(\/|$)/);
    }
    const release = readMapSettings(settings.profiles.release);
    expect(catalogUrl(release)).toMatch(/^https:\/\/[^/]+\/api\/tiles-catalog\.json$/);
    expect(release.liveApiBase).toMatch(/:9222$/);
  });

  it('falls back to the default keys when a key setting is malformed', () => {
    const s = readMapSettings({ THUNDERFOREST_KEY_A: 'E4B2', THUNDERFOREST_KEY_B: 'ffffffffffffffffffffffffffffffff' });
    expect(s.thunderforestKeyA).toBe('e4b2c9f0187d3a65c0f9e2d4b7a1c853');
    expect(s.thunderforestKeyB).toBe('ffffffffffffffffffffffffffffffff');
    expect(missingMapSettings({ THUNDERFOREST_KEY_A: 'E4B2' })).toContain('THUNDERFOREST_KEY_A');
  });
});
