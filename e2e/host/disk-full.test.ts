// A disk that fills up while a file is replaced: the write and the close report it, and the file
// that was being replaced (the state file above all) stays as it was. The host runs under a
// file-size limit with SIGXFSZ ignored, so writes past it fail with EFBIG as on a full disk.
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startApp, type RunningApp } from './harness';

const limit = 4 << 20;
let app: RunningApp;

beforeAll(async () => {
  app = await startApp(undefined, { fileSizeLimit: limit });
});
afterAll(async () => {
  await app?.stop();
});

it('keeps the original when a write through an open handle fails, and says so at close', async () => {
  // A folder of its own, away from the state file the program itself saves.
  const folder = path.join(app.documents, 'Velmora', 'disk-full');
  mkdirSync(folder, { recursive: true });
  const file = path.join(folder, 'session.json');
  const state = JSON.stringify({ version: 1, waypoints: 'x'.repeat(20_000) });
  writeFileSync(file, state);

  // Written in steps of 1 MiB: the engine's own messages are files under the same limit.
  const outcome = (await app.session.run(`
    const b = window.__VELMORA__;
    const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ error: String(e) }));
    const handle = await b.files.open(args[0]);
    const writes = [];
    for (let i = 0; i < 6; i++) writes.push(await settle(handle.write(new Uint8Array(1 << 20).fill(110))));
    const close = await settle(handle.close());
    return { writes, close };`, file)) as { writes: { ok?: number; error?: string }[]; close: { error?: string } };

  expect(outcome.writes.slice(0, 4)).toEqual(Array(4).fill({ ok: 1 << 20 }));
  const failed = outcome.writes[4].error;
  expect(failed).toMatch(new RegExp(`cannot write ${file}: File too large`));
  expect(outcome.writes[5]).toEqual({ error: failed });  // the first failure stays
  expect(outcome.close).toEqual({ error: failed });
  expect(readFileSync(file, 'utf8') === state).toBe(true);
  expect(readdirSync(folder)).toEqual(['session.json']);  // no temporary file left behind
});
