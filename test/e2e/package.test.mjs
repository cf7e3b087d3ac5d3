// The Debian package as a user gets it: its files and metadata, then
// installed with dpkg, started from its installed place, and purged.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { VirtualDesktop, waitFor } from './desktop.mjs';

const run = promisify(execFile);
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const VERSION = /kVersion\[\] = "([^"]+)"/.exec(readFileSync(join(ROOT, 'host/app.h'), 'utf8'))[1];
const DEB = join(ROOT, `build/brindlow_${VERSION}_amd64.deb`);
const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];
const missing = !existsSync(DEB) && `no ${DEB}: run ./dev package first`;

test('the package holds the program, its desktop entry, metainfo, icons and man page', { skip: missing }, async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'brindlow-deb-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  await run('dpkg-deb', ['-x', DEB, dir]);
  const want = [
    'usr/games/brindlow',
    'usr/share/applications/app.brindlow.companion.desktop',
    'usr/share/metainfo/app.brindlow.companion.metainfo.xml',
    'usr/share/man/man6/brindlow.6.gz',
    'usr/share/doc/brindlow/copyright',
    'usr/share/icons/hicolor/scalable/apps/brindlow.svg',
    ...ICON_SIZES.map((n) => `usr/share/icons/hicolor/${n}x${n}/apps/brindlow.png`),
  ];
  for (const f of want) assert.ok(existsSync(join(dir, f)), f);
  for (const n of ICON_SIZES) {
    const png = readFileSync(join(dir, `usr/share/icons/hicolor/${n}x${n}/apps/brindlow.png`));
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [n, n], `${n} px icon`);
  }

  const field = async (name) => (await run('dpkg-deb', ['-f', DEB, name])).stdout.trim();
  assert.equal(await field('Package'), 'brindlow');
  assert.equal(await field('Version'), VERSION);
  assert.equal(await field('Architecture'), 'amd64');
  const depends = await field('Depends');
  for (const lib of ['libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libc6', 'libx11-6']) assert.match(depends, new RegExp(`\\b${lib}\\b`));

  const entry = readFileSync(join(dir, 'usr/share/applications/app.brindlow.companion.desktop'), 'utf8');
  assert.match(entry, /^Exec=brindlow$/m);
  assert.match(entry, /^Icon=brindlow$/m);
  await run('desktop-file-validate', [join(dir, 'usr/share/applications/app.brindlow.companion.desktop')]);
  await run('appstreamcli', ['validate', '--no-net', join(dir, 'usr/share/metainfo/app.brindlow.companion.metainfo.xml')]);
  const man = (await run('sh', ['-c', `zcat "${join(dir, 'usr/share/man/man6/brindlow.6.gz')}"`])).stdout;
  assert.match(man, /^\.TH BRINDLOW 6/m);
});

test('installed with dpkg it starts on the desktop, and a purge leaves nothing behind', { skip: missing || (process.getuid() !== 0 && 'installing needs root') }, async (t) => {
  const installed = await run('dpkg-query', ['-W', '-f=${Status}', 'brindlow']).then((r) => r.stdout, () => '');
  if (installed.includes('installed')) return t.skip('a brindlow package is already installed here');

  await run('dpkg', ['-i', DEB], { env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' } });
  const files = (await run('dpkg', ['-L', 'brindlow'])).stdout.split('\n').filter((f) => f.startsWith('/usr/'));
  const desk = await VirtualDesktop.start();
  t.after(async () => {
    await desk.stop();
    await run('dpkg', ['--purge', 'brindlow']).catch(() => {});
  });
  await desk.layout([{ w: 640, h: 400 }]);

  const proc = spawn('/usr/games/brindlow', [], { env: desk.env(), stdio: 'ignore' });
  const exited = new Promise((r) => proc.on('exit', (code, signal) => r({ code, signal })));
  await waitFor('the installed program\'s overlay', async () => {
    const out = await desk.x('xdotool', ['search', '--onlyvisible', '--name', '^Brindlow$']).catch(() => '');
    return out.trim().length > 0;
  }, { timeout: 30000 });
  proc.kill('SIGTERM');
  assert.deepEqual(await exited, { code: 0, signal: null });

  await run('dpkg', ['--purge', 'brindlow']);
  const status = await run('dpkg-query', ['-W', '-f=${Status}', 'brindlow']).then((r) => r.stdout, () => 'not known');
  assert.doesNotMatch(status, /installed/);
  // Shared folders such as /usr/share/icons stay; every file and the package's own folder go.
  const left = files.filter((f) => existsSync(f) && !statSync(f).isDirectory());
  assert.deepEqual(left, []);
  assert.equal(existsSync('/usr/share/doc/brindlow'), false);
});
