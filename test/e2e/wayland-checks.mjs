// What a Wayland session's tests share: reading grim's pictures, the page's
// boxes, the real program's command line, and driving the pointer through
// whatever the compositor offers.
import { execFile } from 'node:child_process';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { waitFor } from './desktop.mjs';

const run = promisify(execFile);
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const PROGRAM = process.env.BRINDLOW_BINARY ?? resolve(ROOT, 'build/release/host/platform/linux/brindlow');

/** A picture as RGB bytes with its size. */
export async function pixels(file) {
  const { stdout: size } = await run('identify', ['-format', '%w %h', file]);
  const [w, h] = size.split(' ').map(Number);
  const { stdout } = await run('convert', [file, '-depth', '8', 'rgb:-'], { encoding: 'buffer', maxBuffer: 64 << 20 });
  const px = (x, y) => {
    const i = (Math.round(y) * w + Math.round(x)) * 3;
    return [stdout[i], stdout[i + 1], stdout[i + 2]];
  };
  return { w, h, px, file };
}

const near = (a, b, tol = 6) => a.every((c, k) => Math.abs(c - b[k]) <= tol);

/**
 * Compares two pictures of one output on a grid: how many points changed.
 * `skip` boxes (in the picture's pixels) are left out.
 */
export function changed(before, after, { step = 16, skip = [] } = {}) {
  let n = 0;
  let hits = 0;
  for (let y = step / 2; y < before.h; y += step) {
    for (let x = step / 2; x < before.w; x += step) {
      if (skip.some((b) => x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h)) continue;
      n++;
      if (!near(before.px(x, y), after.px(x, y))) hits++;
    }
  }
  return { n, hits };
}

/** How many points of `b` (every `step` px) in the picture pass `pred`. */
export function count(pic, b, step, pred) {
  let hits = 0;
  for (let y = b.y; y < b.y + b.h; y += step) for (let x = b.x; x < b.x + b.w; x += step) if (pred(pic.px(x, y))) hits++;
  return hits;
}
export const isBright = (p) => p[0] > 150 && p[1] > 120;

/** The box of the `nth` element matching `sel` in the page of `label`, or null. */
export const box = (app, label, sel, nth = 0) => app.eval(label, `(() => {
  const e = document.querySelectorAll(${JSON.stringify(sel)})[${nth}];
  if (!e) return null;
  const r = e.getBoundingClientRect();
  return r.width > 0 ? { x: r.x, y: r.y, w: r.width, h: r.height, cx: Math.round(r.x + r.width / 2), cy: Math.round(r.y + r.height / 2) } : null;
})()`).catch(() => null);

export const hitBoxes = (app, label) => app.eval(label, `[...document.querySelectorAll('.hit')].map((el) => {
  const r = el.getBoundingClientRect();
  return { x: r.x, y: r.y, w: r.width, h: r.height, cx: Math.round(r.x + r.width / 2), cy: Math.round(r.y + r.height / 2) };
})`).catch(() => null);

export const boxesOn = (app, label, n, timeout = 60000) => waitFor(`${n} champions on ${label}`, async () => {
  const b = await hitBoxes(app, label);
  return b?.length === n && b;
}, { timeout, interval: 200 });

export const on = (app, sel, label = 'main') => app.eval(label, `!!document.querySelector(${JSON.stringify(sel)})`).catch(() => false);

/** Keeps the last cursor the host sent each page, to tell whether hover reaches it. */
export async function recordCursor(app, label) {
  await app.eval(label, `(window.e2eCursor = null, window.brindlowBridge.listen('cursor', (p) => { window.e2eCursor = p; }), true)`);
}
export const lastCursor = (app, label) => app.eval(label, 'window.e2eCursor ?? null');

export const allAsleep = (app, label = 'main') => app.eval(label, `(() => {
  const bars = [...document.querySelectorAll('.statbars')];
  return bars.length > 0 && bars.every((e) => e.classList.contains('asleep'));
})()`).catch(() => false);
export const noneAsleep = (app, label = 'main') => app.eval(label,
  `[...document.querySelectorAll('.statbars')].every((e) => !e.classList.contains('asleep'))`).catch(() => false);

/** Runs the real program's command line in the session; resolves to its exit and output. */
export function command(session, args) {
  return new Promise((res) => {
    execFile(PROGRAM, args, { env: session.env(), timeout: 20000 }, (err, stdout, stderr) =>
      res({ code: err ? (err.code ?? 1) : 0, stdout, stderr }));
  });
}

/**
 * Listens for the next `event` in a page; returns once the listener is in
 * place, with a function that waits for the payload (or rejects).
 */
export async function armInPage(app, label, event, timeoutMs = 8000) {
  const slot = JSON.stringify(`__next_${event}`);
  await app.eval(label, `(window[${slot}] = new Promise((resolve, reject) => {
    const off = window.brindlowBridge.listen(${JSON.stringify(event)}, (p) => { off(); resolve(p ?? null); });
    setTimeout(() => { off(); reject(new Error('no ${event} in ${label}')); }, ${timeoutMs});
  }), true)`);
  return () => app.eval(label, `window[${slot}]`);
}

function gdbus(session, args) {
  return run('gdbus', [args[0], '--session', ...args.slice(1)], { env: session.env() }).then((r) => r.stdout);
}

/** Clicks the tray menu's item `text`, as a tray host would. */
export async function trayClick(session, text) {
  const name = await waitFor('the tray on the session bus', async () => /'(org\.kde\.StatusNotifierItem-[^']+)'/.exec(
    await gdbus(session, ['call', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.ListNames']))?.[1]);
  const menuPath = (await gdbus(session, ['call', '--dest', name, '--object-path', '/StatusNotifierItem', '--method',
    'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Menu'])).match(/objectpath '([^']+)'/)[1];
  const layout = await gdbus(session, ['call', '--dest', name, '--object-path', menuPath, '--method', 'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '[]']);
  const id = new RegExp(`\\((\\d+), \\{[^}]*'label': <'${text}'>`).exec(layout)?.[1];
  if (!id) throw new Error(`no tray item "${text}" in ${layout}`);
  await gdbus(session, ['call', '--dest', name, '--object-path', menuPath, '--method', 'com.canonical.dbusmenu.Event', id, 'clicked', '<0>', '0']);
}
