// The updater with real packages of the next release (the test build's velmora-desktop-next): an
// AppImage-layout file replaces the program by a rename, a .deb goes through the privilege prompt (a
// stand-in that unpacks it into a throw-away root), and the installed program is the new version.
// Packages it must refuse leave the old program as it was, and it still starts.
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { markAsAppImage, startUpdateServer, type ServedPackage, type UpdateServer } from '../support/update-server';
import { buildDir, hostBinary, startApp, type RunningApp, type StartOptions } from './harness';
import { checkForUpdate, installOffered } from './update-flow';

const NEXT = '0.9.14';
const stateDir = path.join(buildDir, 'cmake', 'update-test');
const installed = path.join(stateDir, 'installed', 'velmora-desktop.AppImage');
const nextBinary = path.join(buildDir, 'cmake', 'host', 'velmora-desktop-next');
const DONE = '✓ Обновление установлено. Если приложение не перезапустилось само, запустите его снова.';

let server: UpdateServer;
let work = '';

const versionOf = (program: string) => execFileSync(program, ['--version'], { encoding: 'utf8' }).trim();

/** The program without its debug sections, as a release ships it (and quick to sign and serve). */
function stripped(program: string, name: string): Buffer {
  const file = path.join(work, name);
  execFileSync('strip', ['--strip-debug', '-o', file, program]);
  return readFileSync(file);
}

function offer(kind: 'appimage' | 'deb', pkg: ServedPackage) {
  server.answer = {
    status: 200,
    json: { version: NEXT, notes: 'Новая версия', platforms: { [`linux-x86_64-${kind}`]: { url: pkg.url, signature: pkg.signature } } },
  };
}

/** Starts `program` under the driver and reads the title its window shows. */
async function windowTitleOf(program: string): Promise<string> {
  const started = await startApp(undefined, { binary: program });
  try {
    return (await started.session.run<{ title: string }>(`return window.__VELMORA__.window.info();`)).title;
  } finally {
    await started.stop();
  }
}

async function aboutWindow(options: StartOptions = {}): Promise<RunningApp> {
  const app = await startApp(undefined, options);
  await app.session.run(`await new Promise((r) => setTimeout(r, 700)); app.dismissOnboarding(); app.openModal('modal-about');`);
  return app;
}

beforeAll(async () => {
  work = mkdtempSync(path.join(tmpdir(), 'velmora-update-packages-'));
  server = await startUpdateServer({ stateDir, port: 18480 });
}, 60_000);

afterAll(async () => {
  await server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

describe('an AppImage of the next release', () => {
  let app: RunningApp;
  const current = () => markAsAppImage(stripped(hostBinary, 'current'));

  beforeAll(async () => {
    app = await aboutWindow();
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('replaces the program file, and the new version starts', async () => {
    mkdirSync(path.dirname(installed), { recursive: true });
    writeFileSync(installed, current());
    chmodSync(installed, 0o755);
    expect(versionOf(installed)).toBe('Velmora Desktop 0.9.13');

    offer('appimage', server.addPackage(`velmora-${NEXT}.AppImage`, markAsAppImage(stripped(nextBinary, 'next'))));
    expect((await checkForUpdate(app)).button).toBe(`⬇ Установить ${NEXT}`);
    expect((await installOffered(app)).status).toBe(DONE);

    expect(versionOf(installed)).toBe(`Velmora Desktop ${NEXT}`);
    expect(readdirSync(path.dirname(installed))).toEqual(['velmora-desktop.AppImage']);
    expect(await windowTitleOf(installed)).toBe(`🧭 Velmora Desktop v${NEXT}`);
  });
});

describe('a full disk while the AppImage is written', () => {
  let app: RunningApp;
  beforeAll(async () => {
    // Writes past 1 MiB fail as on a full disk: the download of the (larger) package cannot finish.
    app = await aboutWindow({ fileSizeLimit: 1024 * 1024 });
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('installs nothing and the old program still starts', async () => {
    writeFileSync(installed, markAsAppImage(stripped(hostBinary, 'current')));
    chmodSync(installed, 0o755);
    const before = readFileSync(installed);
    offer('appimage', server.addPackage('full-disk.AppImage', markAsAppImage(stripped(nextBinary, 'next'))));
    expect((await checkForUpdate(app)).button).toBe(`⬇ Установить ${NEXT}`);
    const failed = await installOffered(app);
    expect(failed.status).toBe('✗ Cannot write the update: File too large');
    expect(failed.button).toBe(`⬇ Установить ${NEXT}`);
    expect(readFileSync(installed).equals(before)).toBe(true);
    expect(readdirSync(path.dirname(installed))).toEqual(['velmora-desktop.AppImage']);
    expect(versionOf(installed)).toBe('Velmora Desktop 0.9.13');
  });
});

describe('a .deb of the next release through the privilege prompt', () => {
  let app: RunningApp;
  let root = '';
  let log = '';
  let refuse = '';
  const debOf = (arch: string) =>
    execFileSync('packaging/deb.sh', [nextBinary, NEXT, path.join(work, `deb-${arch}`), arch], { encoding: 'utf8' }).trim();

  beforeAll(async () => {
    // The stand-in takes the prompt's place: it records its command and unpacks the package into a
    // throw-away root, or refuses like a dismissed prompt while the flag file exists.
    const bin = path.join(work, 'bin');
    root = path.join(work, 'root');
    log = path.join(work, 'pkexec.log');
    refuse = path.join(work, 'refuse');
    mkdirSync(bin);
    writeFileSync(path.join(bin, 'pkexec'), [
      '#!/bin/sh',
      `printf '%s\\n' "$*" >> '${log}'`,
      `[ -e '${refuse}' ] && exit 126`,
      '[ "$1" = apt-get ] && [ "$2" = install ] || exit 1',
      'for last; do :; done',
      `exec dpkg-deb -x "$last" '${root}'`,
      '',
    ].join('\n'));
    chmodSync(path.join(bin, 'pkexec'), 0o755);
    app = await aboutWindow({ env: { PATH: `${bin}:${process.env.PATH}`, VELMORA_TEST_PACKAGE_KIND: 'deb' } });
  }, 120_000);
  afterAll(async () => {
    await app?.stop();
  });

  const attempt = async (pkg: ServedPackage) => {
    rmSync(log, { force: true });
    offer('deb', pkg);
    expect((await checkForUpdate(app)).button).toBe(`⬇ Установить ${NEXT}`);
    return installOffered(app);
  };
  const prompted = () => (existsSync(log) ? readFileSync(log, 'utf8') : '');

  it.each([
    ['for another architecture', () => server.addPackage('arm64.deb', readFileSync(debOf('arm64'))),
      '✗ The update package is for another architecture (arm64), this system is amd64'],
    ['signed by another key', () => server.addPackage('other-key.deb', readFileSync(debOf('amd64')), { key: 'other' }),
      /^✗ The update is signed with another key/],
  ])('a package %s is refused before the prompt', async (_name, pkg, want) => {
    const failed = await attempt(pkg());
    expect(failed.status).toMatch(want);
    expect(prompted()).toBe('');
    expect(existsSync(root)).toBe(false);
  }, 60_000);

  it('a refused prompt installs nothing', async () => {
    writeFileSync(refuse, '');
    try {
      const failed = await attempt(server.addPackage('refused.deb', readFileSync(debOf('amd64'))));
      expect(failed.status).toBe('✗ Authentication failed or was cancelled');
      expect(prompted()).toMatch(/^apt-get install -y --allow-downgrades \S+\/update\.deb\n$/);
      expect(existsSync(root)).toBe(false);
    } finally {
      rmSync(refuse);
    }
  }, 60_000);

  it('installs through apt-get behind the prompt, and the new version starts', async () => {
    const done = await attempt(server.addPackage(`velmora-desktop_${NEXT}_amd64.deb`, readFileSync(debOf('amd64'))));
    expect(done.status).toBe(DONE);
    expect(prompted()).toMatch(/^apt-get install -y --allow-downgrades \S+\/update\.deb\n$/);
    const program = path.join(root, 'usr/bin/velmora-desktop');
    expect(versionOf(program)).toBe(`Velmora Desktop ${NEXT}`);
    expect(existsSync(path.join(root, 'usr/share/applications/ru.velmora.desktop.desktop'))).toBe(true);
    expect(await windowTitleOf(program)).toBe(`🧭 Velmora Desktop v${NEXT}`);
  }, 60_000);
});
