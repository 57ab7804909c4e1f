import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { routingServiceBase, searchServiceBase } from './service';

describe('search and routing service settings', () => {
  const settings = JSON.parse(readFileSync(path.resolve(__dirname, '../../config/settings.json'), 'utf8'));

  it('the release profile names the public services over HTTPS', () => {
    expect(searchServiceBase(settings.profiles.release)).toBe('https://nominatim.openstreetmap.org');
    expect(routingServiceBase(settings.profiles.release)).toBe('https://router.project-osrm.org');
  });

  it('the test profile points both at loopback', () => {
    for (const base of [searchServiceBase(settings.profiles.test), routingServiceBase(settings.profiles.test)]) {
      expect(base).toMatch(/^http:\/\/127\.0\.0\.1:\d+\//);
    }
  });

  it('an unusable setting gives no address', () => {
    expect(searchServiceBase({ SEARCH_SERVICE: 'ftp://x' })).toBeNull();
    expect(routingServiceBase({})).toBeNull();
  });
});
