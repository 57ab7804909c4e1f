import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { actions } from './actions';
import { SHORTCUT_ROWS } from './shell/shortcuts';

const root = path.dirname(fileURLToPath(import.meta.url));

function sources(dir: string, ext: RegExp): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) return name === 'build' ? [] : sources(full, ext);
    return ext.test(name) && !name.endsWith('.test.ts') ? [full] : [];
  });
}

describe('markup actions', () => {
  it('every app.… called from markup is a function of the registry', () => {
    const referenced = new Set<string>();
    for (const file of sources(root, /\.(html|ts)$/)) {
      for (const [, name] of readFileSync(file, 'utf8').matchAll(/\bapp\.([A-Za-z_$][\w$]*)/g)) referenced.add(name);
    }
    expect(referenced.size).toBeGreaterThan(20);
    const missing = [...referenced].filter((name) => typeof (actions as Record<string, unknown>)[name] !== 'function');
    expect(missing).toEqual([]);
  });

  it('the help lists every shortcut once', () => {
    const keys = SHORTCUT_ROWS.map(([key]) => key);
    expect(new Set(keys).size).toBe(keys.length);
  });
});
