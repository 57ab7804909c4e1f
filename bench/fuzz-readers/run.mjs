// Time-bounded fuzzing of the file readers (GPX, WPT, PLT, RTE): mutated sample files go to every
// pure reader until the time is up; prints the number of inputs tried and every failure found.
// Not part of the test run.   node bench/fuzz-readers/run.mjs [seconds] [seed]
import { build } from 'esbuild';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const seconds = Number(process.argv[2] ?? 60);
const seed = Number(process.argv[3] ?? Date.now() % 2 ** 31);

const out = await build({
  entryPoints: [path.join(root, 'interface/formats/fuzz.ts')],
  bundle: true,
  format: 'esm',
  platform: 'neutral',
  target: 'es2020',
  write: false,
  logLevel: 'error',
  define: { __VMD_BUILD__: JSON.stringify({ settings: {}, libraries: {}, version: '', product: '', appIdentifier: '', profile: 'test' }) },
});
const dir = mkdtempSync(path.join(tmpdir(), 'velmora-fuzz-'));
const file = path.join(dir, 'fuzz.mjs');
writeFileSync(file, out.outputFiles[0].text);
const { fuzzCorpus, fuzzReaders } = await import(pathToFileURL(file).href);
rmSync(dir, { recursive: true, force: true });

const fixture = (name) => readFileSync(path.join(root, 'interface/formats/fixtures', name), 'utf8');
const corpus = fuzzCorpus(fixture('rich.gpx'), fixture('garmin.gpx'));
const until = Date.now() + seconds * 1000;
let checks = 0;
const report = fuzzReaders({ corpus, seed, stop: () => (++checks % 256 === 0 ? Date.now() >= until : false) });
console.log(`fuzz-readers: ${report.inputs} inputs in ${seconds} s (seed ${seed}), ${report.failures.length} failures`);
for (const f of report.failures.slice(0, 20)) console.log(`  ${f.reader}: ${f.error}\n    ${JSON.stringify(f.input).slice(0, 300)}`);
process.exitCode = report.failures.length ? 1 : 0;
