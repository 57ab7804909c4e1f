// The packages of the test build: the .deb passes lintian, its menu entry and metainfo pass their
// validators, the .rpm holds the same files, the program unpacked from each starts (the .deb's under
// the driver, showing its window), and the server's archive starts from its example configuration
// with a systemd unit that systemd accepts.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { waitFor } from './chooser';
import { buildDir, startApp, testOutput, type RunningApp } from './harness';

const VERSION = JSON.parse(readFileSync('config/settings.json', 'utf8')).version as string;
const ID = 'ru.velmora.desktop';
const out = path.join(buildDir, 'packages');
const deb = path.join(out, `velmora-desktop_${VERSION}_amd64.deb`);
const rpm = path.join(out, `velmora-desktop-${VERSION}-1.x86_64.rpm`);
const serverArchive = path.join(out, `velmora-server-${VERSION}-linux-x86_64.tar.gz`);

let work = '';
let debRoot = '';
const run = (cmd: string, args: string[], input?: Buffer) =>
  execFileSync(cmd, args, { encoding: 'utf8', input, stdio: ['pipe', 'pipe', 'pipe'] });

beforeAll(() => {
  execFileSync('packaging/build-all.sh', [buildDir], { stdio: ['ignore', 'ignore', 'inherit'] });
  work = mkdtempSync(path.join(tmpdir(), 'velmora-packages-'));
  debRoot = path.join(work, 'deb');
  run('dpkg', ['-x', deb, debRoot]);
}, 120_000);

afterAll(() => {
  if (work) rmSync(work, { recursive: true, force: true });
});

describe('the .deb', () => {
  it('passes lintian without errors', () => {
    // lintian exits non-zero on any error tag; its output is kept for the failure message.
    let report = '';
    try {
      report = run('lintian', ['--fail-on', 'error', '--tag-display-limit', '0', deb]);
    } catch (e) {
      throw new Error(`lintian: ${(e as { stdout?: string }).stdout ?? e}`);
    }
    expect(report).not.toMatch(/^E: /m);
  }, 120_000);

  it('declares this build, its libraries and what it needs at run time', () => {
    const field = (name: string) => run('dpkg-deb', ['--field', deb, name]).trim();
    expect(field('Package')).toBe('velmora-desktop');
    expect(field('Version')).toBe(VERSION);
    expect(field('Architecture')).toBe('amd64');
    const depends = field('Depends');
    for (const pkg of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libcurl4', 'libsodium23', 'libgl1-mesa-dri', 'fonts-noto-color-emoji'])
      expect(depends).toContain(pkg);
  });

  it('has a menu entry and metainfo that their validators accept, with the icon in every hicolor size', () => {
    const desktop = path.join(debRoot, `usr/share/applications/${ID}.desktop`);
    run('desktop-file-validate', [desktop]);
    run('appstreamcli', ['validate', '--no-net', path.join(debRoot, `usr/share/metainfo/${ID}.metainfo.xml`)]);
    const entry = readFileSync(desktop, 'utf8');
    expect(entry).toMatch(/^Name\[ru\]=\S/m);
    expect(entry).toMatch(/^Exec=velmora-desktop %F$/m);
    for (const size of [16, 24, 32, 48, 64, 128, 256]) {
      const icon = path.join(debRoot, `usr/share/icons/hicolor/${size}x${size}/apps/${ID}.png`);
      expect(run('identify', ['-format', '%wx%h', icon])).toBe(`${size}x${size}`);
    }
  });

  it('gives every file kind the program opens a type that the menu entry and the metainfo claim', () => {
    const entry = readFileSync(path.join(debRoot, `usr/share/applications/${ID}.desktop`), 'utf8');
    const claimed = entry.match(/^MimeType=(.*)$/m)![1].split(';').filter(Boolean);
    const metainfo = readFileSync(path.join(debRoot, `usr/share/metainfo/${ID}.metainfo.xml`), 'utf8');
    const mime = readFileSync(path.join(debRoot, `usr/share/mime/packages/${ID}.xml`), 'utf8');
    const ours = new Map<string, string>();
    for (const m of mime.matchAll(/<mime-type type="([^"]+)">[\s\S]*?<glob pattern="\*\.(\w+)"\/>/g)) ours.set(m[2], m[1]);
    // GPX is the shared MIME database's own type.
    const typeOf = (ext: string) => (ext === 'gpx' ? 'application/gpx+xml' : ours.get(ext));
    for (const ext of ['gpx', 'plt', 'wpt', 'rte', 'sqlitedb', 'mbtiles']) {
      const type = typeOf(ext);
      expect(type, ext).toBeTruthy();
      expect(claimed, ext).toContain(type);
      expect(metainfo, ext).toContain(`<mediatype>${type}</mediatype>`);
    }
  });

  it('installs on this Debian: apt resolves every dependency', () => {
    const simulated = run('apt-get', ['install', '--simulate', '--no-install-recommends', deb]);
    expect(simulated).toMatch(new RegExp(`^Inst velmora-desktop .*${VERSION.replace(/\./g, '\\.')}`, 'm'));
  });
});

describe('the program unpacked from the .deb into a throw-away folder', () => {
  let app: RunningApp;
  let binary = '';
  beforeAll(async () => {
    binary = path.join(debRoot, 'usr/bin/velmora-desktop');
    app = await startApp(undefined, { binary, args: ['--single-instance'] });
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('starts and shows its window', async () => {
    expect(run(binary, ['--version']).trim()).toBe(`Velmora Desktop ${VERSION}`);
    const info = await app.session.run<{ title: string; visible: boolean }>(`return window.__VELMORA__.window.info();`);
    expect(info).toMatchObject({ title: `🧭 Velmora Desktop v${VERSION}`, visible: true });
    mkdirSync(testOutput, { recursive: true });
    writeFileSync(path.join(testOutput, 'package-deb-window.png'), await app.session.screenshot());
  });

  it('opens a track that the file manager opens with it in the running window', async () => {
    // The desktop's view of the package: its menu entry and file types in a data folder of this test.
    const share = path.join(work, 'share');
    mkdirSync(share);
    for (const sub of ['applications', 'mime']) run('cp', ['-r', path.join(debRoot, 'usr/share', sub), share]);
    run('update-mime-database', [path.join(share, 'mime')]);
    run('update-desktop-database', [path.join(share, 'applications')]);
    const env = { ...app.env, XDG_DATA_HOME: share, XDG_DATA_DIRS: '/usr/share', PATH: `${path.dirname(binary)}:${process.env.PATH}` };
    const gio = (...args: string[]) => execFileSync('gio', args, { env, encoding: 'utf8' });
    const track = path.join(work, 'Заезд.plt');
    writeFileSync(track, ['OziExplorer Track Point File Version 2.1', 'WGS 84', 'Altitude is in Feet', 'Reserved 3',
      '0,2,255,Заезд,0,0,2,8421376', '3', '55.70,37.50,0,-777,45444.5,,', '55.71,37.52,0,-777,45444.5,,',
      '55.72,37.55,0,-777,45444.5,,', ''].join('\r\n'));
    expect(gio('info', '-a', 'standard::content-type', track)).toContain('standard::content-type: application/x-ozi-plt');
    expect(gio('mime', 'application/x-ozi-plt')).toContain(`Default application for “application/x-ozi-plt”: ${ID}.desktop`);

    gio('open', track);
    const tracks = await waitFor('the double-clicked track', () =>
      app.session.run<string[]>(`const t = app.collectState().tracks; return t.length ? t.map((x) => x.name) : null;`));
    expect(tracks).toEqual(['Заезд']);
  });
});

describe('the .rpm', () => {
  it('is the same build with the same files', () => {
    expect(run('rpm', ['-qp', '--nosignature', '--qf', '%{NAME} %{VERSION} %{ARCH}', rpm])).toBe(`velmora-desktop ${VERSION} x86_64`);
    const requires = run('rpm', ['-qpR', '--nosignature', rpm]);
    expect(requires).toContain('libwebkit2gtk-4.1.so.0()(64bit)');
    const rpmFiles = run('rpm', ['-qpl', '--nosignature', rpm]).trim().split('\n').sort();
    const debFiles = run('sh', ['-c', `dpkg-deb --fsys-tarfile '${deb}' | tar -t | grep -v '/$' | sed 's|^\\./|/|'`]).trim().split('\n').sort();
    // Debian's changelog is the .deb's own.
    expect(rpmFiles).toEqual(debFiles.filter((f) => !f.endsWith('/changelog.gz')));
    const root = path.join(work, 'rpm');
    mkdirSync(root);
    run('sh', ['-c', `rpm2archive - < '${rpm}' | tar -xz -C '${root}'`]);
    expect(run(path.join(root, 'usr/bin/velmora-desktop'), ['--version']).trim()).toBe(`Velmora Desktop ${VERSION}`);
  });
});

describe('the server archive', () => {
  it('starts from its example configuration and has a unit systemd accepts', async () => {
    run('tar', ['-xzf', serverArchive, '-C', work]);
    const dir = path.join(work, `velmora-server-${VERSION}`);
    const binary = path.join(dir, 'bin/velmora-server');
    // The example as a user adapts it: free ports, a data folder of this test.
    const config = { ...JSON.parse(readFileSync(path.join(dir, 'config.example.json'), 'utf8')), 'web-port': 0, 'live-port': 0, 'data-dir': path.join(work, 'data') };
    writeFileSync(path.join(work, 'config.json'), JSON.stringify(config));
    const server = spawn(binary, ['--config', path.join(work, 'config.json')], { stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    await new Promise<void>((resolve, reject) => {
      server.stderr.on('data', (d) => {
        log += d;
        if (/web on (https?:\/\/)?127\.0\.0\.1:\d+, live on (http:\/\/)?127\.0\.0\.1:\d+/.test(log)) resolve();
      });
      server.on('exit', (code) => reject(new Error(`the server ended with ${code}: ${log}`)));
    });
    const ended = new Promise<number | null>((resolve) => server.on('exit', (code) => resolve(code)));
    server.kill('SIGTERM');
    expect(await ended).toBe(0);

    const unit = readFileSync(path.join(dir, 'velmora-server.service'), 'utf8')
      .split('/usr/local/bin/velmora-server').join(binary)
      .split('/etc/velmora-server/config.json').join(path.join(work, 'config.json'));
    mkdirSync(path.join(work, 'unit'));
    writeFileSync(path.join(work, 'unit', 'velmora-server.service'), unit);
    run('systemd-analyze', ['verify', path.join(work, 'unit', 'velmora-server.service')]);
    expect(run('sh', ['-c', `grep -c . '${path.join(dir, 'debian-packages.txt')}'`]).trim()).not.toBe('0');
  });
});
