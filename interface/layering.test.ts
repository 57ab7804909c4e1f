// @vitest-environment node
// The subsystems read top to bottom: each may import only the ones listed for it, so no arrow
// points back up. The check reads the import lines of every source and test file.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';

const ROOT = path.dirname(new URL(import.meta.url).pathname);

/** Who may import whom. model and formats are the pure bottom; main.ts and actions.ts wire everything. */
const MAY_IMPORT: Record<string, readonly string[]> = {
  model: [],
  formats: ['model'],
  shell: ['model', 'formats'],
  maps: ['model', 'formats', 'shell'],
  workspace: ['model', 'formats', 'shell'],
  waypoints: ['model', 'formats', 'shell', 'maps'],
  race: ['model', 'formats', 'shell', 'maps'],
  tracks: ['model', 'formats', 'shell', 'maps', 'waypoints', 'workspace'],
  files: ['model', 'formats', 'shell', 'maps', 'waypoints', 'tracks', 'workspace'],
  online: ['model', 'formats', 'shell', 'maps', 'workspace', 'files', 'tracks'],
};

/** Arrows that remain for now, each with its reason; `from` → the module path it reaches. */
const EXCEPTIONS: ReadonlyArray<{ from: string; to: string; why: string }> = [
  { from: 'formats', to: 'shell/build-info', why: 'the compiled-in build settings (a leaf without imports) name the GPX extension host' },
];

/** Subsystems whose index is their whole surface: others import the folder, never a file in it (a test may take a fixture module). */
const INDEX_ONLY = ['model', 'formats', 'files', 'workspace'];

const IMPORT = /(?:^|\s)(?:import|export)\s[^'"]*?from\s*['"]([^'"]+)['"]|import\(\s*['"]([^'"]+)['"]\s*\)|^\s*import\s+['"]([^'"]+)['"]/gm;

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(full);
    return entry.name.endsWith('.ts') ? [full] : [];
  });
}

/** The targets (relative to interface/) of a file's relative imports. */
function crossImports(rel: string, text: string): Array<{ to: string; subsystem: string }> {
  const out: Array<{ to: string; subsystem: string }> = [];
  for (const match of text.matchAll(IMPORT)) {
    const spec = match[1] ?? match[2] ?? match[3];
    if (!spec.startsWith('.')) continue;
    const to = path.posix.normalize(path.posix.join(path.posix.dirname(rel), spec));
    out.push({ to, subsystem: to.split('/')[0] });
  }
  return out;
}

interface Source {
  rel: string;
  text: string;
}

function problemsIn(sources: readonly Source[]): string[] {
  const found: string[] = [];
  for (const { rel, text } of sources) {
    const own = rel.split('/')[0];
    if (!(own in MAY_IMPORT)) continue; // the wiring at the top and the build scripts
    for (const { to, subsystem } of crossImports(rel, text)) {
      if (subsystem === own) continue;
      const fixture = /\.test\.ts$/.test(rel) && /fixtures?$/.test(to);
      if (INDEX_ONLY.includes(subsystem) && to !== subsystem && !fixture) found.push(`${rel} reaches into ${to} (import ${subsystem} only)`);
      if (MAY_IMPORT[own].includes(subsystem)) continue;
      if (EXCEPTIONS.some((e) => e.from === own && (to === e.to || subsystem === e.to))) continue;
      found.push(`${rel} imports ${to} (${own} may import ${MAY_IMPORT[own].join(', ') || 'nothing'})`);
    }
  }
  return found;
}

const sources: Source[] = sourceFiles(ROOT).map((file) => ({
  rel: path.relative(ROOT, file).split(path.sep).join('/'),
  text: readFileSync(file, 'utf8'),
}));

describe('subsystem layering', () => {
  it('every subsystem imports only the ones below it, and the pure ones only through their index', () => {
    expect(problemsIn(sources)).toEqual([]);
  });

  it('catches an upward import, a dynamic one and a reach past an index', () => {
    const text = "import { saveState } from '../workspace';\nimport type { Track } from '../model';\nconst later = await import('../tracks/track-layer');\nexport { x } from '../model/state';";
    expect(problemsIn([{ rel: 'formats/gpx-read.ts', text }])).toEqual([
      'formats/gpx-read.ts imports workspace (formats may import model)',
      'formats/gpx-read.ts imports tracks/track-layer (formats may import model)',
      'formats/gpx-read.ts reaches into model/state (import model only)',
    ]);
    expect(problemsIn([{ rel: 'model/geo.ts', text: "import { showToast } from '../shell/toast';" }])).toEqual([
      'model/geo.ts imports shell/toast (model may import nothing)',
    ]);
  });

  it('every subsystem folder has its row, and each exception is still needed', () => {
    const folders = readdirSync(ROOT, { withFileTypes: true }).filter((e) => e.isDirectory() && e.name !== 'build').map((e) => e.name);
    expect(folders.sort()).toEqual(Object.keys(MAY_IMPORT).sort());
    for (const exception of EXCEPTIONS) {
      const used = sources
        .filter((source) => source.rel.startsWith(`${exception.from}/`))
        .some((source) => crossImports(source.rel, source.text).some(({ to, subsystem }) => to === exception.to || subsystem === exception.to));
      expect(used, `${exception.from} → ${exception.to} is no longer used; drop it`).toBe(true);
    }
  });
});
