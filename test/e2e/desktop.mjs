// A virtual desktop for real-window tests: Xorg with the dummy driver (real
// RandR outputs DUMMY0..DUMMY15), a compositor for transparency, and a private
// D-Bus session bus.
import { spawn, execFile } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const XORG_CONF = `
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "mon"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "mon"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2048
  EndSubSection
EndSection
`;

function freeDisplay() {
  for (let n = 50; n < 200; n++) {
    if (!existsSync(`/tmp/.X11-unix/X${n}`) && !existsSync(`/tmp/.X${n}-lock`)) return n;
  }
  throw new Error('no free X display number');
}

export async function waitFor(what, fn, { timeout = 10000, interval = 50 } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
    await sleep(interval);
  }
}

export class VirtualDesktop {
  constructor() {
    this.procs = [];
    this.modes = new Set();
  }

  static async start({ compositor = true, dbus = true } = {}) {
    const d = new VirtualDesktop();
    d.dir = mkdtempSync(join(tmpdir(), 'brindlow-desk-'));
    d.display = `:${freeDisplay()}`;
    writeFileSync(join(d.dir, 'xorg.conf'), XORG_CONF);
    d.spawn('Xorg', [d.display, '-noreset', '-nolisten', 'tcp', '-config', join(d.dir, 'xorg.conf'),
      '-configdir', d.dir, '-logfile', join(d.dir, 'xorg.log')]);
    await waitFor('Xorg', async () => (await d.x('xdpyinfo'), true));
    if (compositor) d.startCompositor();
    if (dbus) {
      const bus = d.spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdout: 'pipe' });
      d.busAddress = await new Promise((resolve, reject) => {
        let out = '';
        bus.stdout.on('data', (b) => {
          out += b;
          const nl = out.indexOf('\n');
          if (nl >= 0) resolve(out.slice(0, nl).trim());
        });
        bus.on('exit', () => reject(new Error('dbus-daemon exited')));
      });
    }
    d.home = join(d.dir, 'home');
    for (const sub of ['.local/share', '.config', '.cache']) mkdirSync(join(d.home, sub), { recursive: true });
    return d;
  }

  // The compositing manager, started or stopped while programs run.
  startCompositor() {
    if (!this.compositor) this.compositor = this.spawn('xcompmgr', ['-n']);
    return this.compositor;
  }

  async stopCompositor() {
    const p = this.compositor;
    if (!p) return;
    this.compositor = null;
    this.procs = this.procs.filter((q) => q !== p);
    if (p.exitCode === null && p.signalCode === null) {
      const gone = new Promise((r) => p.once('exit', r));
      p.kill('SIGTERM');
      await gone;
    }
  }

  spawn(cmd, args, { stdout = 'ignore', env = {} } = {}) {
    const p = spawn(cmd, args, { stdio: ['ignore', stdout, 'ignore'], env: { ...process.env, DISPLAY: this.display, ...env } });
    this.procs.push(p);
    return p;
  }

  // Environment for a program on this desktop: its own home so local storage is fresh.
  env(extra = {}) {
    const env = { ...process.env, DISPLAY: this.display, HOME: this.home, XDG_DATA_HOME: join(this.home, '.local/share'),
      XDG_CONFIG_HOME: join(this.home, '.config'), XDG_CACHE_HOME: join(this.home, '.cache'), ...extra };
    delete env.WAYLAND_DISPLAY;
    // An X11 session, even when the tests run from a Wayland one.
    env.XDG_SESSION_TYPE = extra.XDG_SESSION_TYPE ?? 'x11';
    if (this.busAddress) env.DBUS_SESSION_BUS_ADDRESS = this.busAddress;
    else delete env.DBUS_SESSION_BUS_ADDRESS;
    return env;
  }

  async x(cmd, args = []) {
    const { stdout } = await run(cmd, args, { env: { ...process.env, DISPLAY: this.display } });
    return stdout;
  }

  async mode(w, h) {
    const name = `${w}x${h}_b`;
    if (!this.modes.has(name)) {
      // A plain modeline; the dummy driver accepts any timings inside the monitor's ranges.
      await this.x('xrandr', ['--newmode', name, '20', String(w), String(w + 16), String(w + 80), String(w + 160),
        String(h), String(h + 1), String(h + 4), String(h + 16), '-hsync', '+vsync']);
      this.modes.add(name);
    }
    return name;
  }

  // Lays out monitors left to right: [{w, h, primary}], the first one primary unless said otherwise.
  async layout(monitors) {
    const args = [];
    for (let i = 0; i < monitors.length; i++) {
      const m = monitors[i];
      const name = await this.mode(m.w, m.h);
      await this.x('xrandr', ['--addmode', `DUMMY${i}`, name]).catch(() => {});
      args.push('--output', `DUMMY${i}`, '--mode', name);
      if (i > 0) args.push('--right-of', `DUMMY${i - 1}`);
      if (m.primary ?? i === 0) args.push('--primary');
    }
    await this.x('xrandr', args);
  }

  async unplug(index) {
    await this.x('xrandr', ['--output', `DUMMY${index}`, '--off']);
  }

  async monitors() {
    const out = await this.x('xrandr', ['--listmonitors']);
    return out.split('\n').slice(1).filter(Boolean).map((l) => {
      const m = /(\d+)\/\d+x(\d+)\/\d+\+(-?\d+)\+(-?\d+)\s+(\S+)/.exec(l);
      return m && { w: +m[1], h: +m[2], x: +m[3], y: +m[4], name: m[5], primary: l.includes('*') };
    }).filter(Boolean);
  }

  async screenshot(file) {
    await this.x('import', ['-window', 'root', file]);
  }

  async stop() {
    // Each one gone before its folder goes; one that ignores SIGTERM is killed.
    await Promise.all(this.procs.reverse().map(async (p) => {
      if (p.exitCode !== null || p.signalCode !== null) return;
      const gone = new Promise((r) => p.once('exit', r));
      try { p.kill('SIGTERM'); } catch { /* already gone */ }
      const late = setTimeout(() => p.kill('SIGKILL'), 5000);
      await gone;
      clearTimeout(late);
    }));
    // Web processes of the program may still be writing their shader cache as they go.
    try {
      rmSync(this.dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch {
      // A leftover temporary folder is not a test failure.
    }
  }
}
