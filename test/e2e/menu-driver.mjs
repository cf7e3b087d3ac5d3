// Drives the home window's page like a user for the menu's real-window tests:
// boxes of page elements, pointer moves that wait for the overlay to take the
// mouse, clicks, and screenshots taken once the overlay has drawn.
import { resolve } from 'node:path';
import { waitFor } from './desktop.mjs';

/** `app()` gives the running Harness (tests restart it); `shots` is the screenshot folder. */
export function menuDriver(desk, app, shots) {
  /** The box and centre of the `nth` element matching `sel` in the home window (at the desktop's origin). */
  const box = (sel, nth = 0) => waitFor(`${sel} on main`, () => app().eval('main', `(() => {
    const e = document.querySelectorAll(${JSON.stringify(sel)})[${nth}];
    if (!e) return null;
    const r = e.getBoundingClientRect();
    return r.width > 0 ? { x: r.x, y: r.y, w: r.width, h: r.height,
      cx: Math.round(r.x + r.width / 2), cy: Math.round(r.y + r.height / 2) } : null;
  })()`), { timeout: 30000, interval: 200 });

  /** Moves the pointer and waits for `label` to be capturing (false) or click-through (true). */
  async function pointerMakes(x, y, label, ignore) {
    // The host logs a switch only when the state changes: read the latest one.
    await desk.x('xdotool', ['mousemove', String(x + 3), String(y + 3)]);
    await desk.x('xdotool', ['mousemove', String(x), String(y)]);
    const last = () => app().seen((l) => l.type === 'ignore-mouse' && l.label === label).at(-1);
    await waitFor(`${label} ${ignore ? 'click-through' : 'capturing'} at ${x},${y}`,
      () => last()?.ignore === ignore, { timeout: 10000 });
  }

  // The overlay lets the mouse through until the watch loop sees the pointer
  // over a region: move, wait for the capture, then click.
  async function click(sel, { button = 1, nth = 0 } = {}) {
    const b = await box(sel, nth);
    await pointerMakes(b.cx, b.cy, 'main', false);
    await desk.x('xdotool', ['click', String(button)]);
  }

  /** Entry animations over, so a screenshot shows the resting state. */
  const settled = (label = 'main') => app().eval(label, `Promise.all(document.getAnimations()
    .filter((a) => a.effect && a.effect.getTiming().iterations !== Infinity)
    .map((a) => a.finished.catch(() => 0))).then(() => true)`);

  // The overlay's first composited frame can come a while after the page has
  // laid out: take the picture once the desktop's grey is covered at `sel`.
  async function shot(name, sel) {
    await settled();
    const at = await box(sel);
    // A few display frames, so the compositor has put the new content on screen.
    await app().eval('main', `new Promise((r) => { let n = 4; const f = () => (--n ? requestAnimationFrame(f) : r(true)); requestAnimationFrame(f); })`);
    await waitFor(`a drawn ${name}`, async () => {
      const file = resolve(shots, `${name}.png`);
      await desk.screenshot(file);
      const px = await desk.x('convert', [file, '-format', `%[pixel:p{${at.cx},${at.cy}}]`, 'info:']);
      return !/gray\(128\)|srgb\(128,128,128\)/.test(px);
    }, { timeout: 20000, interval: 300 });
  }

  return { box, pointerMakes, click, settled, shot };
}
