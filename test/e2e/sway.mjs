// A headless sway session for real-window tests: outputs made and moved with
// swaymsg, a pointer moved by the compositor's own cursor commands, grim
// screenshots, a private D-Bus session bus, XWayland on demand. sway refuses to
// run as root, so it runs as an unprivileged user made for the tests; the
// program under test may stay root and reaches the compositor by the socket's
// absolute path.
import { spawn, execFile, execFileSync } from 'node:child_process';
import { chownSync, closeSync, openSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, chmodSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { waitFor, sleep } from './desktop.mjs';
import { addVirtualPointer } from './wl-pointer.mjs';

const run = promisify(execFile);
export const SWAY_USER = 'brindlow-e2e';

/** The test user's uid and gid, made on first use (as root; CI runs as root). */
export function testUser(name = SWAY_USER) {
  const ids = () => {
    try {
      return { uid: Number(execFileSync('id', ['-u', name]).toString()), gid: Number(execFileSync('id', ['-g', name]).toString()) };
    } catch {
      return null;
    }
  };
  let u = ids();
  if (u) return u;
  try {
    execFileSync('useradd', ['--system', '--user-group', '--no-create-home', '--shell', '/usr/sbin/nologin', name], { stdio: 'ignore' });
  } catch {
    // Another suite may have made it a moment ago.
  }
  u = ids();
  if (!u) throw new Error(`cannot make the user ${name} that runs the compositor (run as root)`);
  return u;
}

/** A private session bus, its address once it listens. */
export async function sessionBus(spawnFn) {
  const bus = spawnFn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdout: 'pipe' });
  return new Promise((resolve, reject) => {
    let out = '';
    bus.stdout.on('data', (b) => {
      out += b;
      const nl = out.indexOf('\n');
      if (nl >= 0) resolve(out.slice(0, nl).trim());
    });
    bus.on('exit', () => reject(new Error('dbus-daemon exited')));
  });
}

export class SwaySession {
  constructor() {
    this.procs = [];
    this.outputs = []; // index -> sway output name, as laid out
  }

  /**
   * `outputs`: [{w, h}] left to right. `nested` runs the session's sway inside
   * another headless one, each output a window there: closing that window is
   * an unplug, which sway 1.7's headless outputs cannot do (they fail to
   * commit a disable).
   */
  static async start({ outputs = [{ w: 1280, h: 720 }], config = '', nested = false } = {}) {
    const s = new SwaySession();
    s.user = testUser();
    s.dir = mkdtempSync('/tmp/brindlow-sway-');
    chmodSync(s.dir, 0o755);
    s.runtime = join(s.dir, 'run');
    s.home = join(s.dir, 'home');
    s.userHome = join(s.dir, 'user');
    mkdirSync(s.runtime, { mode: 0o700 });
    mkdirSync(s.userHome, { mode: 0o700 });
    for (const p of [s.runtime, s.userHome]) chownSync(p, s.user.uid, s.user.gid);
    for (const sub of ['.local/share', '.config', '.cache']) mkdirSync(join(s.home, sub), { recursive: true });
    // The program's own runtime folder: GTK and WebKit keep sockets there.
    s.programRuntime = join(s.dir, 'program-run');
    mkdirSync(s.programRuntime, { mode: 0o700 });
    const conf = join(s.dir, 'sway.conf');
    // A plain grey desktop, no bar, XWayland started when an X client comes.
    writeFileSync(conf, `output * bg #35546b solid_color\nxwayland enable\nfocus_follows_mouse no\n${config}\n`);
    try {
      if (nested) {
        // The host compositor: one output wide enough for every window, which
        // float at the size their outputs ask for.
        const host = join(s.dir, 'host.conf');
        const w = outputs.reduce((a, m) => a + m.w, 0) + 800;
        const h = Math.max(...outputs.map((m) => m.h)) + 200;
        writeFileSync(host, `output * bg #000000 solid_color resolution ${w}x${h}\nxwayland disable\nfor_window [app_id="wlroots"] floating enable, border none\n`);
        s.host = await s.startSway(host, {});
        s.sway = null;
        s.hostSocket = s.host.wl;
        s.hostIpc = s.host.ipc;
      }
      const own = await s.startSway(conf, nested ? { WLR_BACKENDS: 'wayland', WAYLAND_DISPLAY: s.hostSocket, WLR_WL_OUTPUTS: '1' } : {});
      s.wayland = own.wl;
      s.swaysock = own.ipc;
      await waitFor('sway to answer', async () => (await s.msg('-t', 'get_version'), true));
      // Without an input device the seat has no pointer; this gives it one.
      s.pointer = await addVirtualPointer(s.wayland);
      await waitFor('a pointer on seat0', async () => (await s.msgJson('-t', 'get_seats'))[0]?.capabilities & 1);
      s.display = await s.sessionEnv('DISPLAY');
      // XWayland lets in only the session's user; the program under test is root.
      if (s.display) await s.inSession('xhost +si:localuser:root');
      s.busAddress = await sessionBus((...a) => s.spawn(...a));
      await s.layout(outputs);
    } catch (e) {
      await s.stop();
      throw e;
    }
    return s;
  }

  /** Starts a sway as the test user; resolves to its Wayland and IPC sockets. */
  async startSway(conf, env) {
    const before = new Set(readdirSync(this.runtime));
    const p = this.spawnAsUser('sway', ['-c', conf], env);
    let exit = null;
    p.once('exit', (code, signal) => { exit = { code, signal }; });
    if (!this.sway) this.sway = p;
    const sockets = await waitFor('sway sockets', () => {
      if (exit) throw new Error(`sway exited ${JSON.stringify(exit)}: ${this.log()}`);
      const names = readdirSync(this.runtime).filter((n) => !before.has(n));
      const wl = names.find((n) => /^wayland-\d+$/.test(n));
      const ipc = names.find((n) => n === `sway-ipc.${this.user.uid}.${p.pid}.sock`);
      return wl && ipc && { wl: join(this.runtime, wl), ipc: join(this.runtime, ipc) };
    }, { timeout: 15000 });
    return { ...sockets, proc: p };
  }

  log() {
    try { return readFileSync(join(this.dir, 'sway.log'), 'utf8').slice(-2000); } catch { return ''; }
  }

  spawnAsUser(cmd, args, extraEnv = {}) {
    // Opened here, as root: the user may not write in the session folder.
    const log = openSync(join(this.dir, 'sway.log'), 'a');
    const env = {
      PATH: process.env.PATH, HOME: this.userHome, XDG_RUNTIME_DIR: this.runtime, XDG_CONFIG_HOME: join(this.userHome, '.config'),
      WLR_BACKENDS: 'headless', WLR_RENDERER: 'pixman', WLR_LIBINPUT_NO_DEVICES: '1', LANG: 'C.UTF-8', ...extraEnv,
    };
    const p = spawn('setpriv', ['--reuid', String(this.user.uid), '--regid', String(this.user.gid), '--clear-groups', '--',
      cmd, ...args], { stdio: ['ignore', log, log], env, detached: true });
    p.ownGroup = true;
    closeSync(log);
    this.procs.push(p);
    return p;
  }

  spawn(cmd, args, { stdout = 'ignore', env = {} } = {}) {
    const p = spawn(cmd, args, { stdio: ['ignore', stdout, 'ignore'], env: { ...this.env(), ...env } });
    this.procs.push(p);
    return p;
  }

  /** A variable of sway's own environment (its children's), or null. */
  async sessionEnv(name) {
    const file = join(this.runtime, `env-${name}`);
    await this.msg('exec', `printenv ${name} > ${file}.tmp && mv ${file}.tmp ${file}`);
    return waitFor(`sway's ${name}`, () => existsSync(file) && (readFileSync(file, 'utf8').trim() || null), { timeout: 5000 })
      .catch(() => null);
  }

  /** Runs a shell command as the session's user, with sway's environment; resolves once it has finished. */
  async inSession(command) {
    const done = join(this.runtime, `done-${this.nextDone = (this.nextDone ?? 0) + 1}`);
    await this.msg('exec', `${command} && touch ${done}`);
    await waitFor(`"${command}" in the session`, () => existsSync(done), { timeout: 10000 });
  }

  /** Environment for a program in this session: its own home so local storage is fresh. */
  env(extra = {}) {
    const env = {
      ...process.env, HOME: this.home, XDG_DATA_HOME: join(this.home, '.local/share'), XDG_CONFIG_HOME: join(this.home, '.config'),
      XDG_CACHE_HOME: join(this.home, '.cache'), XDG_RUNTIME_DIR: this.programRuntime, WAYLAND_DISPLAY: this.wayland,
      XDG_SESSION_TYPE: 'wayland', XDG_CURRENT_DESKTOP: 'sway', SWAYSOCK: this.swaysock, ...extra,
    };
    if (this.display) env.DISPLAY = this.display;
    else delete env.DISPLAY;
    if (this.busAddress) env.DBUS_SESSION_BUS_ADDRESS = this.busAddress;
    else delete env.DBUS_SESSION_BUS_ADDRESS;
    return env;
  }

  async msg(...args) {
    const { stdout } = await run('swaymsg', ['-s', this.swaysock, ...args]);
    return stdout;
  }

  async msgJson(...args) {
    return JSON.parse(await this.msg('-r', ...args));
  }

  /** Runs a command and returns its output, with this session's environment (DISPLAY for X tools). */
  async x(cmd, args = []) {
    const { stdout } = await run(cmd, args, { env: this.env() });
    return stdout;
  }

  async allOutputs() {
    return this.msgJson('-t', 'get_outputs');
  }

  /** Lays out outputs left to right: [{w, h}]; makes the ones missing, turns off the rest. */
  async layout(monitors) {
    let known = (await this.allOutputs()).map((o) => o.name);
    while (known.length < monitors.length) {
      await this.msg('create_output');
      const now = (await this.allOutputs()).map((o) => o.name);
      known = [...known, ...now.filter((n) => !known.includes(n))];
    }
    let x = 0;
    this.outputs = [];
    for (let i = 0; i < known.length; i++) {
      const m = monitors[i];
      if (!m) {
        await this.msg('output', known[i], 'disable');
        continue;
      }
      await this.msg('output', known[i], 'enable', 'resolution', `${m.w}x${m.h}`, 'position', String(x), '0');
      this.outputs.push(known[i]);
      x += m.w;
    }
    await waitFor('the layout', async () => {
      const on = await this.monitors();
      return on.length === monitors.length && on.every((o, i) => o.w === monitors[i].w && o.h === monitors[i].h);
    });
  }

  /**
   * Unplugs the output at `index` (or named so). Resolves to whether it went:
   * a nested session's output goes with its window; sway 1.7's headless
   * outputs fail to commit a disable ("Failed to commit output" in its log)
   * and stay on.
   */
  async unplug(index) {
    const name = typeof index === 'number' ? this.outputs[index] : index;
    if (this.host) {
      this.unplugged = { ...this.unplugged, [name]: (await this.monitors()).find((m) => m.name === name) };
      await run('swaymsg', ['-s', this.hostIpc, `[title="wlroots - ${name}"] kill`]);
      return waitFor(`${name} gone`, async () => !(await this.allOutputs()).some((o) => o.name === name), { timeout: 10000 });
    }
    await this.msg('output', name, 'disable');
    return !(await this.allOutputs()).find((o) => o.name === name)?.active;
  }

  /** Plugs back an output unplugged; resolves to its name (a nested one comes back under a new one). */
  async replug(index) {
    const name = typeof index === 'number' ? this.outputs[index] : index;
    const was = this.unplugged?.[name];
    if (this.host && was) return this.plugNew(was);
    await this.msg('output', name, 'enable');
    return name;
  }

  /** Plugs a monitor the compositor has never seen, right of the others; returns its name. */
  async plugNew({ w, h }) {
    const before = (await this.allOutputs()).map((o) => o.name);
    const right = Math.max(0, ...(await this.monitors()).map((m) => m.x + m.w));
    await this.msg('create_output');
    const name = await waitFor('the new output', async () => (await this.allOutputs()).map((o) => o.name).find((n) => !before.includes(n)));
    await this.msg('output', name, 'resolution', `${w}x${h}`, 'position', String(right), '0');
    return name;
  }

  /** The active outputs, left to right, in layout pixels. */
  async monitors() {
    return (await this.allOutputs()).filter((o) => o.active)
      .map((o) => ({ name: o.name, x: o.rect.x, y: o.rect.y, w: o.rect.width, h: o.rect.height, focused: o.focused }))
      .sort((a, b) => a.x - b.x);
  }

  // The pointer, in layout coordinates. While a button is held, sway's cursor
  // commands reach no surface (a jump re-targets, a relative "cursor move" is
  // not delivered): a held pointer moves as a mouse does, by the device's own
  // relative motion, which follows the implicit grab.
  async move(x, y) {
    x = Math.round(x);
    y = Math.round(y);
    if (this.held && this.at) {
      this.pointer.motion(x - this.at.x, y - this.at.y);
      // Answered once sway has read the motion: its IPC is served by the same loop.
      await this.msg('-t', 'get_version');
    } else {
      await this.msg('seat', 'seat0', 'cursor', 'set', String(x), String(y));
    }
    this.at = { x, y };
  }

  async press(button = 1) {
    await this.msg('seat', 'seat0', 'cursor', 'press', `button${button}`);
    this.held = true;
  }

  async release(button = 1) {
    await this.msg('seat', 'seat0', 'cursor', 'release', `button${button}`);
    this.held = false;
  }

  async click(button = 1) {
    await this.press(button);
    await this.release(button);
  }

  /** The whole layout, or one output (by index) with `output`. */
  async screenshot(file, { output = null } = {}) {
    const args = output === null ? [file] : ['-o', this.outputs[output], file];
    await run('grim', args, { env: this.env() });
  }

  /** Every window sway manages (layer surfaces are not among them). */
  async windows() {
    const out = [];
    const walk = (n, output) => {
      if (n.type === 'output') output = n.name;
      if ((n.type === 'con' || n.type === 'floating_con') && n.pid) {
        out.push({ id: n.id, name: n.name, app_id: n.app_id, shell: n.shell, pid: n.pid, focused: n.focused, output,
          rect: n.rect, fullscreen: n.fullscreen_mode > 0, floating: n.type === 'floating_con', visible: n.visible,
          class: n.window_properties?.class ?? null });
      }
      for (const c of [...(n.nodes ?? []), ...(n.floating_nodes ?? [])]) walk(c, output);
    };
    walk(await this.msgJson('-t', 'get_tree'), null);
    return out;
  }

  async focused() {
    return (await this.windows()).find((w) => w.focused) ?? null;
  }

  /**
   * A plain native client (foot) to hold the focus and go full-screen; started
   * by sway itself, as the user's own program. Resolves once it is mapped.
   */
  async startClient(appId = 'brindlow-e2e-client') {
    await this.msg('exec', `foot --app-id ${appId} --title ${appId} sleep infinity`);
    return waitFor(`${appId} mapped`, async () => (await this.windows()).find((w) => w.app_id === appId), { timeout: 15000 });
  }

  async stop() {
    this.pointer?.close();
    // sway first: its clients and XWayland go with it.
    for (const p of [...this.procs].reverse()) {
      if (p.exitCode !== null || p.signalCode !== null) continue;
      const gone = new Promise((r) => p.once('exit', r));
      try {
        p.kill('SIGTERM');
      } catch { /* already gone */ }
      await Promise.race([gone, sleep(3000)]);
      try { if (p.ownGroup) process.kill(-p.pid, 'SIGKILL'); else p.kill('SIGKILL'); } catch { /* gone */ }
    }
    try {
      rmSync(this.dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch {
      // A leftover temporary folder is not a test failure.
    }
  }
}
