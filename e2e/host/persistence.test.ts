// Web data of the document (local storage, IndexedDB) survives a restart of the host.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, expect, it } from 'vitest';
import { startApp } from './harness';

const home = mkdtempSync(path.join(tmpdir(), 'velmora-persist-'));
afterAll(() => rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }));

it('keeps local storage and IndexedDB across a restart', async () => {
  const first = await startApp(home);
  try {
    await first.session.run(`
      localStorage.setItem('vmd-persist-probe', 'сохранено');
      await new Promise((resolve, reject) => {
        const open = indexedDB.open('vmd-persist-probe', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('kv');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction('kv', 'readwrite');
          tx.objectStore('kv').put('тайл', 'key');
          tx.oncomplete = () => { open.result.close(); resolve(); };
          tx.onerror = () => reject(tx.error);
        };
      });`);
  } finally {
    await first.stop();
  }

  const second = await startApp(home);
  try {
    const stored = await second.session.run(`
      const value = await new Promise((resolve, reject) => {
        const open = indexedDB.open('vmd-persist-probe', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('kv');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const req = open.result.transaction('kv').objectStore('kv').get('key');
          req.onsuccess = () => { open.result.close(); resolve(req.result ?? null); };
          req.onerror = () => reject(req.error);
        };
      });
      return { local: localStorage.getItem('vmd-persist-probe'), indexed: value };`);
    expect(stored).toEqual({ local: 'сохранено', indexed: 'тайл' });
  } finally {
    await second.stop();
  }
});
