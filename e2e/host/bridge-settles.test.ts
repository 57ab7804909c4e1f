// Every bridge call settles, also when its message cannot be read: text cut in the middle of an
// emoji (a lone UTF-16 surrogate) is refused with a reason instead of leaving the promise pending.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startApp, type RunningApp } from './harness';

let app: RunningApp;

beforeAll(async () => {
  app = await startApp();
});
afterAll(async () => {
  await app?.stop();
});

// In the page: the outcome of a call, or 'never settled' after a generous bound (a guard against
// hanging the suite, not a measure of speed).
const settle = `const settle = (call) => Promise.race([
    call().then((resolved) => ({ resolved }), (e) => ({ rejected: String(e) })),
    new Promise((r) => setTimeout(() => r('never settled'), 10000)),
  ]);`;

it('refuses arguments holding a lone surrogate with a clear reason', async () => {
  const [write, emit, fine] = (await app.session.run(`${settle}
    const b = window.__VELMORA__;
    const dir = await b.paths.join(await b.paths.documentDir(), 'Velmora');
    await b.files.mkdir(dir, { recursive: true });
    const file = await b.paths.join(dir, 'cut.txt');
    const cut = 'Лагерь 🏕'.slice(0, -1);  // the emoji's high surrogate only
    return [
      await settle(() => b.files.writeTextFile(file, cut)),
      await settle(() => b.invoke('events.emit', { event: 'x', payload: { names: ['ok', cut] } })),
      // Text that only looks like an escape, and a whole pair, travel as they are.
      await settle(() => b.files.writeTextFile(file, 'a\\\\ud83d 💪').then(() => b.files.readTextFile(file))),
    ];`)) as { resolved?: unknown; rejected?: string }[];
  expect(write.rejected).toMatch(/files\.writeTextFile.*surrogate/);
  expect(emit.rejected).toMatch(/events\.emit.*surrogate/);
  expect(fine).toEqual({ resolved: 'a\\ud83d 💪' });
});

it('answers a message it cannot read with the id of the call', async () => {
  // Sent past the page's bridge, as JSON text that no JSON reader accepts.
  const reply = await app.session.run(`
    return await new Promise((resolve) => {
      const timer = setTimeout(() => resolve('no reply'), 10000);
      document.addEventListener('velmora:reply', (e) => {
        const m = JSON.parse(e.detail);
        if (m.id === 987654) { clearTimeout(timer); resolve(m); }
      });
      const detail = '{"id":987654,"cmd":"files.writeTextFile","args":{"path":"/x","text":"\\\\ud83d"}}';
      document.dispatchEvent(new CustomEvent('velmora:call', { detail }));
    });`);
  expect(reply).toMatchObject({ id: 987654, ok: false });
  expect((reply as { error: string }).error).toMatch(/Malformed bridge message.*surrogate/);
});
