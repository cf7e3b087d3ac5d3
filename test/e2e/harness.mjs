// Drives the test build `brindlow-e2e` over its control channel: JSON lines
// out, "<id> <verb> [args]" lines in.
import { execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor } from './desktop.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const E2E_BINARY = process.env.BRINDLOW_E2E_BINARY
  ?? resolve(ROOT, 'build/release/host/platform/linux/brindlow-e2e');

export class Harness {
  constructor(desktop) {
    this.desktop = desktop;
    this.lines = [];
    this.pending = new Map();
    this.nextId = 1;
    this.exit = null;
    this.stderr = '';
  }

  // `ready: false` returns as soon as the process is spawned; `binary` runs a copy of the program.
  static async start(desktop, { env = {}, ready = true, binary = E2E_BINARY, args = [] } = {}) {
    if (!existsSync(binary)) throw new Error(`missing ${binary}: build the release preset first`);
    const h = new Harness(desktop);
    h.proc = spawn(binary, args, { env: desktop.env(env), stdio: ['pipe', 'pipe', 'pipe'] });
    let buf = '';
    h.proc.stdout.on('data', (chunk) => {
      buf += chunk;
      let nl;
      while ((nl = buf.indexOf('\n')) >= 0) {
        const text = buf.slice(0, nl);
        buf = buf.slice(nl + 1);
        let line;
        try { line = JSON.parse(text); } catch { continue; }
        line.at = Date.now();
        h.lines.push(line);
        if (line.type === 'reply' && h.pending.has(String(line.id))) {
          const { resolve: res, reject } = h.pending.get(String(line.id));
          h.pending.delete(String(line.id));
          if (line.ok) res(line.value); else reject(new Error(line.error));
        }
      }
    });
    h.proc.stderr.on('data', (c) => { h.stderr += c; });
    h.exited = new Promise((res) => h.proc.on('exit', (code, signal) => {
      h.exit = { code, signal };
      h.exitAt = Date.now();
      res(h.exit);
    }));
    if (!ready) return h;
    await waitFor('the program to be ready', () => h.lines.some((l) => l.type === 'ready') || (h.exit && Promise.reject(
      new Error(`exited early ${JSON.stringify(h.exit)}: ${h.stderr}`))), { timeout: 20000 });
    return h;
  }

  send(verb, ...args) {
    const id = this.nextId++;
    return new Promise((res, reject) => {
      this.pending.set(String(id), { resolve: res, reject });
      this.proc.stdin.write(`${id} ${verb}${args.length ? ' ' + args.join(' ') : ''}\n`);
      setTimeout(() => {
        if (this.pending.delete(String(id))) reject(new Error(`no reply to ${verb} ${args.join(' ')}`));
      }, 15000);
    });
  }

  // Evaluates an expression in a page; promises are awaited by the program.
  eval(label, expression) {
    return this.send('eval', label, expression.replace(/\n/g, ' '));
  }

  windows() { return this.send('windows'); }

  // Lines seen since `from` (an index into this.lines) that match `pred`.
  seen(pred, from = 0) { return this.lines.slice(from).filter(pred); }

  mark() { return this.lines.length; }

  async expectLine(what, pred, { from = 0, timeout = 5000 } = {}) {
    return waitFor(what, () => this.lines.slice(from).find(pred), { timeout });
  }

  // Waits until a page has finished its start-up (it asked for its role).
  async pageReady(label) {
    await waitFor(`page ${label}`, async () => {
      // about:blank is "complete" too: wait for our own page.
      try { return (await this.eval(label, "location.protocol + document.readyState")) === 'brindlow:complete'; } catch { return false; }
    }, { timeout: 20000, interval: 200 });
  }

  // The tray icon's primary action, as a tray host would send it.
  trayActivate() {
    return new Promise((res, reject) => {
      execFile('gdbus', ['call', '--session', '--dest', `org.kde.StatusNotifierItem-${this.proc.pid}-1`,
        '--object-path', '/StatusNotifierItem', '--method', 'org.kde.StatusNotifierItem.Activate', '0', '0'],
      { env: this.desktop.env() }, (err, stdout, stderr) => (err ? reject(new Error(`${err.message}\n${stderr}`)) : res(stdout)));
    });
  }

  async stop() {
    if (!this.exit) {
      try { this.proc.stdin.write(`${this.nextId++} quit 0\n`); } catch { /* closed */ }
      const t = setTimeout(() => this.proc.kill('SIGKILL'), 5000);
      await this.exited;
      clearTimeout(t);
    }
    return this.exit;
  }
}

/**
 * Gives a data folder a team on the rail, written by the program itself: the
 * test build's satellite writes the save (only the home window writes the
 * scene's save, and on its way out it would write its own empty team).
 * `extra` adds fields of the save, such as a setting.
 */
export async function seedTeam(desktop, env = {}, extra = {}) {
  const seed = await Harness.start(desktop, { env });
  await seed.send('mute', 'cursor');
  const team = JSON.stringify({ owned: { archer: true, mage: true, wizard: true, rogue: true }, ...extra });
  await seed.pageReady('main');
  if (!(await seed.windows()).some((w) => w.label === 'overlay-1')) {
    // No satellite: the home window writes the save, then drops every later write.
    await seed.eval('main', `(localStorage.setItem('avatarPlayer.v2', ${JSON.stringify(team)}),
      Storage.prototype.setItem = () => {}, true)`);
    await seed.stop();
    return;
  }
  await seed.pageReady('overlay-1');
  await seed.eval('main', '(Storage.prototype.setItem = () => {}, true)');
  await seed.eval('overlay-1', `(localStorage.setItem('avatarPlayer.v2', ${JSON.stringify(team)}), true)`);
  await seed.send('close', 'overlay-1');
  await seed.exited;
}
