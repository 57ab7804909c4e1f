// Every character the interface shows must have a glyph in the fonts the setup installs: the real
// host renders each non-ASCII character of the served document in a canvas with the document's
// font and compares it with the rendering of an unassigned code point (the missing-glyph box).
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { drawableCharacters } from './document-chars';
import { buildDir, startApp, type RunningApp } from './harness';

/** The drawable non-ASCII characters of every served text file. */
function documentCharacters(dir: string): string[] {
  const texts = readdirSync(dir)
    .filter((name) => /\.(html|js|css|json)$/.test(name))
    .map((name) => readFileSync(path.join(dir, name), 'utf8'));
  return drawableCharacters(texts);
}

let app: RunningApp;

beforeAll(async () => {
  app = await startApp();
});

afterAll(async () => {
  await app?.stop();
});

describe('glyphs', () => {
  it('reads the characters of literal text and of every escape the build writes', () => {
    const texts = ['<b>Трек</b>', '"\\u301C \\uD83E\\uDDED \\u{1F5FA}"', '&#x2691; &#9875;', '.x::after { content: "\\2715" }', 'a\u200d\ufe0f\u00a0\\uFFFF'];
    expect(drawableCharacters(texts)).toEqual(['Т', 'е', 'к', 'р', '⚑', '⚓', '✕', '〜', '🗺', '🧭']);
  });

  it('every character of the document renders with a glyph of an installed font', async () => {
    const chars = documentCharacters(path.join(buildDir, 'interface'));
    // The document surely has Cyrillic and emoji; an empty list would mean a wrong folder.
    expect(chars).toContain('Т');
    expect(chars).toContain('🧭');
    const result = await app.session.run<{ probe: boolean; latin: boolean; missing: string[] }>(
      `
      const [chars] = args;
      const canvas = document.createElement('canvas');
      canvas.width = 64;
      canvas.height = 64;
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      ctx.font = '40px ' + getComputedStyle(document.body).fontFamily;
      ctx.textBaseline = 'middle';
      const draw = (c) => {
        ctx.clearRect(0, 0, 64, 64);
        ctx.fillStyle = '#000';
        ctx.fillText(c, 8, 32);
        return Array.from(ctx.getImageData(0, 0, 64, 64).data).join(',');
      };
      const box = draw('\\u0378');
      return {
        // The comparison must see a box as a box (a second unassigned code point) and a glyph as not one.
        probe: draw('\\u0379') === box,
        latin: draw('A') !== box,
        missing: chars.filter((c) => draw(c) === box),
      };`,
      chars,
    );
    expect(result.probe).toBe(true);
    expect(result.latin).toBe(true);
    expect(result.missing.map((c) => `${c} U+${c.codePointAt(0)!.toString(16).toUpperCase().padStart(4, "0")}`)).toEqual([]);
  });
});
