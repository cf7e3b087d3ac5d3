// A headless mutter session (GNOME's compositor, which offers no layer-shell)
// for real-window tests: virtual monitors side by side, its own session bus,
// XWayland for X11 clients, the pointer moved through mutter's remote-desktop
// service (mutter-pointer.py). Runs as root, as CI does.
import { spawn, execFile } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { waitFor, sleep } from './desktop.mjs';

const run = promisify(execFile);
const HERE = dirname(fileURLToPath(import.meta.url));

export class MutterSession {
  constructor() {
    this.procs = [];
  }

  /** `monitors`: [{w, h}], laid out left to right by mutter itself. */
  static async start({ monitors = [{ w: 1280, h: 720 }, { w: 1024, h: 600 }] } = {}) {
    const s = new MutterSession();
    s.monitorsAsked = monitors;
    s.dir = mkdtempSync('/tmp/brindlow-mutter-');
    s.runtime = join(s.dir, 'run');
    s.home = join(s.dir, 'home');
    s.userHome = join(s.dir, 'user');
    mkdirSync(s.runtime, { mode: 0o700 });
    for (const sub of ['.local/share', '.config', '.cache']) mkdirSync(join(s.home, sub), { recursive: true });
    mkdirSync(s.userHome);
    const busFile = join(s.dir, 'bus');
    const log = openSync(join(s.dir, 'mutter.log'), 'a');
    const args = monitors.flatMap((m) => ['--virtual-monitor', `${m.w}x${m.h}`]);
    s.mutter = spawn('dbus-run-session', ['--', 'sh', '-c',
      `echo "$DBUS_SESSION_BUS_ADDRESS" > ${busFile}.tmp && mv ${busFile}.tmp ${busFile} && exec mutter --wayland --headless "$@"`,
      'mutter', ...args], {
      stdio: ['ignore', log, log], detached: true,
      env: { PATH: process.env.PATH, HOME: s.userHome, XDG_RUNTIME_DIR: s.runtime, XDG_CONFIG_HOME: join(s.userHome, '.config'), LANG: 'C.UTF-8' },
    });
    closeSync(log);
    s.mutter.once('exit', (code, signal) => { s.mutterExit = { code, signal }; });
    try {
      await waitFor('mutter and its bus', () => {
        if (s.mutterExit) throw new Error(`mutter exited ${JSON.stringify(s.mutterExit)}: ${s.log()}`);
        return existsSync(busFile) && existsSync(join(s.runtime, 'wayland-0'));
      }, { timeout: 20000 });
      s.busAddress = readFileSync(busFile, 'utf8').trim();
      s.wayland = join(s.runtime, 'wayland-0');
      // XWayland: the display mutter names, reachable with the cookie it keeps beside its socket.
      s.display = await waitFor('the XWayland display', () => /Using public X11 display (:\d+)/.exec(s.log())?.[1], { timeout: 20000 });
      s.xauthority = await waitFor('the XWayland cookie', () => {
        const f = readdirSync(s.runtime).find((n) => n.startsWith('.mutter-Xwaylandauth.'));
        return f && join(s.runtime, f);
      });
      await waitFor('XWayland to answer', async () => (await s.x('xdpyinfo'), true), { timeout: 20000 });
      await waitFor('the monitors', async () => (await s.monitors()).length === monitors.length);
      // The remote-desktop session gives the seat its pointer and keyboard.
      await s.move(Math.round(monitors[0].w / 2), 8);
    } catch (e) {
      await s.stop();
      throw e;
    }
    return s;
  }

  log() {
    try { return readFileSync(join(this.dir, 'mutter.log'), 'utf8'); } catch { return ''; }
  }

  env(extra = {}) {
    const env = {
      ...process.env, HOME: this.home, XDG_DATA_HOME: join(this.home, '.local/share'), XDG_CONFIG_HOME: join(this.home, '.config'),
      XDG_CACHE_HOME: join(this.home, '.cache'), XDG_RUNTIME_DIR: this.runtime, WAYLAND_DISPLAY: this.wayland,
      XDG_SESSION_TYPE: 'wayland', XDG_CURRENT_DESKTOP: 'GNOME', DBUS_SESSION_BUS_ADDRESS: this.busAddress, ...extra,
    };
    if (this.display) {
      env.DISPLAY = this.display;
      env.XAUTHORITY = this.xauthority;
    } else {
      delete env.DISPLAY;
    }
    return env;
  }

  spawn(cmd, args, { stdout = 'ignore', env = {} } = {}) {
    const p = spawn(cmd, args, { stdio: ['ignore', stdout, 'ignore'], env: this.env(env) });
    this.procs.push(p);
    return p;
  }

  /** Runs a command with this session's environment (DISPLAY for X tools) and returns its output. */
  async x(cmd, args = []) {
    const { stdout } = await run(cmd, args, { env: this.env() });
    return stdout;
  }

  /** The monitors as XWayland's RandR has them, left to right. */
  async monitors() {
    const out = await this.x('xrandr', ['--listmonitors']);
    return out.split('\n').slice(1).filter(Boolean).map((l) => {
      const m = /(\d+)\/\d+x(\d+)\/\d+\+(-?\d+)\+(-?\d+)\s+(\S+)/.exec(l);
      return m && { w: +m[1], h: +m[2], x: +m[3], y: +m[4], name: m[5] };
    }).filter(Boolean).sort((a, b) => a.x - b.x);
  }

  /** The X window mutter has made active (0 while a native Wayland window has the focus). */
  async activeX() {
    const out = await this.x('xprop', ['-root', '_NET_ACTIVE_WINDOW']);
    return Number.parseInt(/#\s*(0x[0-9a-f]+)/i.exec(out)?.[1] ?? '0', 16);
  }

  // The pointer, through the remote-desktop helper.
  async pointerCommand(line) {
    if (!this.pointer) {
      const p = spawn('/usr/bin/python3', [resolve(HERE, 'mutter-pointer.py')], { stdio: ['pipe', 'pipe', 'pipe'], env: this.env() });
      this.procs.push(p);
      p.answers = [];
      p.err = '';
      let buf = '';
      p.stdout.on('data', (c) => {
        buf += c;
        let nl;
        while ((nl = buf.indexOf('\n')) >= 0) {
          p.answers.push(buf.slice(0, nl));
          buf = buf.slice(nl + 1);
        }
      });
      p.stderr.on('data', (c) => { p.err += c; });
      await waitFor('the pointer helper', () => {
        if (p.exitCode !== null) throw new Error(`mutter-pointer.py exited: ${p.err}`);
        return p.answers.shift() === 'ready';
      });
      this.pointer = p;
    }
    const p = this.pointer;
    p.stdin.write(`${line}\n`);
    const answer = await waitFor(`the pointer to "${line}"`, () => p.answers.shift(), { timeout: 40000 });
    if (answer !== 'ok') throw new Error(`pointer ${line}: ${answer}`);
  }

  move(x, y) { return this.pointerCommand(`set ${Math.round(x)} ${Math.round(y)}`); }
  press(button = 1) { return this.pointerCommand(`press ${button}`); }
  release(button = 1) { return this.pointerCommand(`release ${button}`); }

  /**
   * The user's own native window (plain-client.py), maximized on the first
   * monitor unless told otherwise. Resolves once it is mapped and has the focus;
   * `lines` keeps what it reports (focus-in, focus-out, press X Y).
   */
  async startClient(title = 'brindlow-e2e-client', { maximize = true } = {}) {
    const p = this.spawn('/usr/bin/python3', [resolve(HERE, 'plain-client.py'), title, ...(maximize ? ['maximize'] : [])],
      { stdout: 'pipe', env: { GDK_BACKEND: 'wayland' } });
    const client = { proc: p, lines: [] };
    let buf = '';
    p.stdout.on('data', (c) => {
      buf += c;
      let nl;
      while ((nl = buf.indexOf('\n')) >= 0) {
        client.lines.push(buf.slice(0, nl));
        buf = buf.slice(nl + 1);
      }
    });
    client.focused = () => client.lines.filter((l) => l.startsWith('focus-')).at(-1) === 'focus-in';
    client.presses = () => client.lines.filter((l) => l.startsWith('press '));
    await waitFor(`${title} mapped and focused`, () => {
      if (p.exitCode !== null) throw new Error(`${title} exited`);
      return client.lines.includes('mapped') && client.focused();
    }, { timeout: 15000 });
    return client;
  }

  /** One X window's picture (a rootless XWayland has no picture of its root). */
  async screenshot(file, xid) {
    await this.x('import', ['-window', String(xid), file]);
  }

  async stop() {
    for (const p of [...this.procs].reverse()) {
      try { p.kill('SIGTERM'); } catch { /* gone */ }
    }
    if (this.mutter && this.mutter.exitCode === null && this.mutter.signalCode === null) {
      const gone = new Promise((r) => this.mutter.once('exit', r));
      try { process.kill(-this.mutter.pid, 'SIGTERM'); } catch { /* gone */ }
      await Promise.race([gone, sleep(5000)]);
      try { process.kill(-this.mutter.pid, 'SIGKILL'); } catch { /* gone */ }
    }
    try {
      rmSync(this.dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch {
      // A leftover temporary folder is not a test failure.
    }
  }
}
