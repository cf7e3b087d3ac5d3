// Drives champions across the seam between the home monitor and a satellite
// right of it, on the real program. Pages report boxes in CSS pixels; the
// pointer moves in the desktop's physical pixels, `scale` of them to a CSS px.
import assert from 'node:assert/strict';
import { waitFor } from './desktop.mjs';

/**
 * `desk()` and `app()` give the desktop and the running Harness (tests start
 * them in their hooks and restart the program); `homeW` is the home
 * monitor's width in physical px (the satellite starts there); `shot(name)`
 * gives a screenshot's path.
 */
export function seamDriver(desk, app, { homeW, scale = 1, shot = (name) => name }) {
  const hitBoxes = (label) => app().eval(label, `[...document.querySelectorAll('.hit')].map((el) => {
    const r = el.getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height, cx: r.x + r.width / 2, cy: r.y + r.height / 2 };
  })`);

  // A page still loading (both share one web process, and load one after the
  // other) may fail an evaluation: that counts as not there yet.
  const boxesOn = (label, n, timeout = 60000) => waitFor(`${n} champions on ${label}`, async () => {
    const b = await hitBoxes(label).catch(() => null);
    return b?.length === n && b;
  }, { timeout, interval: 200 });

  /** Moves the pointer to physical (x, y) of the desktop. */
  const move = (x, y) => desk().x('xdotool', ['mousemove', String(Math.round(x)), String(Math.round(y))]);
  /** Moves the pointer to CSS (x, y) of `label`'s page. */
  const moveIn = (label, x, y) => move((label === 'main' ? 0 : homeW) + x * scale, y * scale);

  // Whether the host last set the window to take the mouse (true) or let it through.
  const captures = (label) => app().seen((l) => l.type === 'ignore-mouse' && l.label === label).at(-1)?.ignore === false;
  const untilCaptures = (label, want) => waitFor(`${label} ${want ? 'takes the mouse' : 'lets the mouse through'}`,
    () => captures(label) === want);

  const lastRegions = (label, from) => app().seen((l) => l.type === 'command' && l.label === label
    && l.command === 'update_hit_regions', from).at(-1)?.args.regions ?? null;

  /**
   * Presses on the rightmost champion of the home window, drags it across the
   * seam and on to CSS (dropX, dropY) in the satellite's page, still holding
   * the button. Returns the champion's id and where the satellite's lines start.
   */
  async function dragAcross({ dropX = 320, dropY = 330, midShot = null } = {}) {
    const before = await hitBoxes('main');
    const onSide = (await hitBoxes('overlay-1')).length;
    const b = before.reduce((a, c) => (c.cx > a.cx ? c : a));
    const from = app().mark();
    const seam = homeW / scale;
    await moveIn('main', b.cx, b.cy);
    await untilCaptures('main', true);
    await desk().x('xdotool', ['mousedown', '1']);
    // Step by step to the seam, as a hand would.
    for (let x = b.cx; x < seam - 4; x += 15) await moveIn('main', x, b.cy + ((dropY - b.cy) * (x - b.cx)) / (seam - b.cx));
    await move(homeW - 1, dropY * scale);
    const crossed = await app().expectLine('cross_drag answered', (l) => l.type === 'command' && l.label === 'main'
      && l.command === 'cross_drag', { from });
    assert.equal(crossed.reply, true, 'the host took the champion');
    const adopt = await app().expectLine('adopt sent', (l) => l.type === 'event' && l.event === 'adopt', { from });
    assert.equal(adopt.to, 'overlay-1');
    await app().expectLine('the satellite captures for the crossing',
      (l) => l.type === 'ignore-mouse' && l.label === 'overlay-1' && l.ignore === false, { from });
    await moveIn('overlay-1', 12, dropY);
    await boxesOn('overlay-1', onSide + 1);
    // The continued drag: the champion follows the pointer on the satellite.
    for (let x = 12; x <= dropX; x += 20) await moveIn('overlay-1', x, dropY);
    await moveIn('overlay-1', dropX, dropY);
    const dropped = await waitFor('the champion under the pointer on the satellite', async () => {
      const side = await hitBoxes('overlay-1');
      return side.find((s) => Math.abs(s.cx - dropX) < 12) ?? null;
    }, { timeout: 15000, interval: 100 });
    if (midShot) await desk().screenshot(shot(midShot));
    return { id: adopt.payload.state.id, from, dropped, before };
  }

  /** A few display frames of `label`, so what it drew is on screen. */
  const drawn = (label) => app().eval(label,
    'new Promise((r) => { let n = 4; const f = () => (--n ? requestAnimationFrame(f) : r(true)); requestAnimationFrame(f); })');

  /**
   * Waits for the screen itself (not the page) to show something over `r`, a
   * rectangle of `label`'s page: an overlay's picture can reach the screen a
   * while after its page has changed.
   */
  const onScreen = (what, label, r) => waitFor(`${what} on screen`, async () => {
    const x = Math.round((label === 'main' ? 0 : homeW) + r.x * scale);
    const geometry = `${Math.max(1, Math.round(r.w * scale))}x${Math.max(1, Math.round(r.h * scale))}`
      + `+${x}+${Math.round(r.y * scale)}`;
    const spread = await desk().x('import', ['-window', 'root', '-crop', geometry, '-format', '%[fx:standard_deviation]', 'info:']);
    return Number(spread) > 0.02;
  }, { timeout: 15000, interval: 250 });

  /** Lets go of a champion carried onto the satellite. */
  async function release(from) {
    await desk().x('xdotool', ['mouseup', '1']);
    await app().expectLine('the satellite ends the crossing', (l) => l.type === 'command' && l.label === 'overlay-1'
      && l.command === 'end_cross_drag', { from });
  }

  return { hitBoxes, boxesOn, move, moveIn, captures, untilCaptures, lastRegions, dragAcross, release, drawn, onScreen };
}
