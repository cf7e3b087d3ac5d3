// The real program in a headless mutter session (no layer-shell: the program
// runs through XWayland) with two virtual monitors, beside a native window
// the user works in, maximized on the first monitor: the overlays on the right
// monitors and out of the focus, champions heard and clicked with the pointer
// coming from the native window, the toggle by command, and the team asleep
// and woken while the pointer stays over native windows.
// XWayland's pictures (its windows only) go to build/screenshots/wayland/mutter/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor } from '../e2e/desktop.mjs';
import { Harness, seedTeam } from '../e2e/harness.mjs';
import { MutterSession } from '../e2e/mutter.mjs';
import { allAsleep, armInPage, boxesOn, command, hitBoxes, lastCursor, noneAsleep, on, recordCursor } from '../e2e/wayland-checks.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = resolve(ROOT, 'build/screenshots/wayland/mutter');
const HOME = { x: 0, w: 1280, h: 720 };
const SIDE = { x: 1280, w: 1024, h: 600 };
const DROP_Y = 300;

let mutter;
let app;
let client;

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  mutter = await MutterSession.start({ monitors: [HOME, SIDE] });
  client = await mutter.startClient();
  await seedTeam(mutter);
  app = await Harness.start(mutter);
  await app.send('mute', 'cursor');
  await app.pageReady('main');
  await app.pageReady('overlay-1');
  await recordCursor(app, 'main');
});

after(async () => {
  await app?.stop();
  await mutter?.stop();
});

/** The home overlay's own picture: what it draws over the user's window. */
async function shot(name) {
  const main = (await app.windows()).find((w) => w.label === 'main');
  await mutter.screenshot(resolve(SHOTS, `${name}.png`), main.xid);
}

const focusOuts = () => client.lines.filter((l) => l === 'focus-out').length;

test('each overlay covers its own monitor, and starting leaves the focus with the user\'s window', async () => {
  const want = { main: HOME, 'overlay-1': SIDE };
  let wins;
  await waitFor('both overlays on their monitors', async () => {
    wins = Object.fromEntries((await app.windows()).map((w) => [w.label, w]));
    return Object.entries(want).every(([label, m]) => {
      const w = wins[label];
      return w?.mapped && w.x === m.x && w.y === 0 && w.width === m.w && w.height === m.h;
    });
  }, { timeout: 15000 }).catch((e) => assert.fail(`${e.message}: ${JSON.stringify(wins)}`));
  await shot('1-started');
  assert.ok(client.focused(), `the user's window has the focus: ${client.lines}`);
  assert.equal(focusOuts(), 0, 'it never lost it');
});

/** Whether the home overlay's input shape (its own logical px; it sits at the origin) takes the point. */
const shapeHas = async (x, y) => ((await app.windows()).find((w) => w.label === 'main')?.input_shape ?? [])
  .some(([rx, ry, rw, rh]) => rx <= x && x < rx + rw && ry <= y && y < ry + rh);

test('with the pointer coming from the native window, a champion is heard under it and a click opens its menu', async () => {
  const team = await boxesOn(app, 'main', 4);
  const b = team[0];
  // Xwayland hears the pointer only over X11 windows: the overlay takes it at its hit regions.
  await waitFor('the overlay to take the mouse over the champion', () => shapeHas(b.cx, b.cy), { timeout: 8000 })
    .catch(async (e) => assert.fail(`${e.message}: ${JSON.stringify((await app.windows()).find((w) => w.label === 'main')?.input_shape)}`));
  await mutter.move(b.cx - 200, b.cy - 150); // over the native window, away from every champion
  await mutter.move(b.cx, b.cy);
  await waitFor('the page to hear the pointer over the champion', async () => {
    const c = await lastCursor(app, 'main');
    return c && Math.abs(c[0] - b.cx) <= 1 && Math.abs(c[1] - b.cy) <= 1;
  }, { timeout: 8000 }).catch(async (e) => assert.fail(`${e.message}: the page last heard ${JSON.stringify(await lastCursor(app, 'main'))}`));
  await mutter.press();
  await mutter.release();
  await waitFor('the menu open', () => on(app, '.cm-panel'), { timeout: 10000, interval: 100 });
  await shot('2-menu');
  assert.equal(client.presses().length, 0, 'the click did not reach the window underneath');
});

test('`brindlow --toggle-world` hides the world on every page and shows it again', async () => {
  for (const round of [1, 2]) {
    const waits = [await armInPage(app, 'main', 'toggle-peek'), await armInPage(app, 'overlay-1', 'toggle-peek')];
    const r = await command(mutter, ['--toggle-world']);
    assert.equal(r.code, 0, `exit: ${r.stderr}`);
    assert.deepEqual(await Promise.all(waits.map((w) => w())), [null, null], `round ${round}`);
  }
});

test('the team falls asleep while the user is away and wakes when they move over their own window', async () => {
  // Away from the menu and every champion: over the native window.
  await waitFor('no menu open', async () => {
    if (!(await on(app, '.cm-panel'))) return true;
    await app.eval('main', "(document.querySelector('.cm-close')?.click(), true)");
    return false;
  }, { timeout: 10000, interval: 500 });
  await mutter.move(300, 300);
  // Over the native window, not the overlay: the overlay lets the mouse through there.
  await waitFor('the home overlay letting the mouse through there', async () => !(await shapeHas(300, 300)),
    { timeout: 10000 });
  await waitFor('the team asleep', () => allAsleep(app), { timeout: 90000, interval: 1000 });
  await shot('3-asleep');
  for (let i = 0; i < 6; i++) await mutter.move(320 + i * 20, 320 + (i % 2) * 20);
  await waitFor('the team awake', () => noneAsleep(app), { timeout: 10000, interval: 200 });
  await shot('4-awake');
});

// Known gap: this passes in some runs only; in others the satellite does not hear the pointer over
// the champion that arrived, or mutter stalls a pointer move during the crossing. Still run, not counted.
test('a champion dragged onto the other monitor follows the pointer there, and back',
  { todo: 'intermittent under XWayland: the satellite may not hear the pointer over an arrived champion' }, async () => {
  const overlayShot = async (label, name) => {
    const w = (await app.windows()).find((o) => o.label === label);
    await mutter.screenshot(resolve(SHOTS, `${name}.png`), w.xid);
  };
  // Carries the champion at `b` of `from` over the seam at `edge` (desktop x) to `to`, dropped `dx` px inside.
  const carry = async (from, to, b, ox, edge, step) => {
    await recordCursor(app, from);
    await mutter.move(ox + b.cx - step * 8, b.cy - 100);
    await mutter.move(ox + b.cx, b.cy);
    await waitFor(`${from} to hear the pointer on the champion`, async () => {
      const c = await lastCursor(app, from);
      return c && Math.abs(c[0] - b.cx) <= 1 && Math.abs(c[1] - b.cy) <= 1;
    }, { timeout: 8000 });
    const mark = app.mark();
    await mutter.press();
    // Up to where both monitors are (the other one is shorter) on the way to the seam.
    const yAt = (x) => b.cy + ((DROP_Y - b.cy) * (x - ox - b.cx)) / (edge - ox - b.cx);
    for (let x = ox + b.cx; step > 0 ? x < edge - 4 : x > edge + 4; x += step) await mutter.move(x, yAt(x));
    await mutter.move(step > 0 ? edge : edge - 1, DROP_Y);
    await app.expectLine(`the champion handed to ${to}`, (l) => l.type === 'event' && l.event === 'adopt' && l.to === to, { from: mark, timeout: 10000 });
    await mutter.move(edge + Math.sign(step) * 12, DROP_Y);
    return mark;
  };
  const team = await boxesOn(app, 'main', 4);
  const b = team.reduce((a, c) => (c.cx > a.cx ? c : a));
  let mark = await carry('main', 'overlay-1', b, HOME.x, SIDE.x, 15);
  await boxesOn(app, 'overlay-1', 1);
  for (let x = 40; x <= 300; x += 20) await mutter.move(SIDE.x + x, DROP_Y);
  await waitFor('the champion under the pointer on the other monitor', async () =>
    (await hitBoxes(app, 'overlay-1'))?.find((s) => Math.abs(s.cx - 300) < 14), { timeout: 15000, interval: 100 });
  await mutter.release();
  await app.expectLine('the crossing ended', (l) => l.type === 'command' && l.command === 'end_cross_drag', { from: mark });
  await boxesOn(app, 'main', 3);
  await overlayShot('overlay-1', '5-dragged-across');

  // Dropped above the rail, it falls there first; the overlay hears the pointer only over it.
  let last = null;
  const s = await waitFor('the champion at rest on the other monitor', async () => {
    const [now] = (await hitBoxes(app, 'overlay-1')) ?? [];
    const still = now && last && now.cx === last.cx && now.cy === last.cy;
    last = now;
    return still && now;
  }, { timeout: 15000, interval: 300 });
  mark = await carry('overlay-1', 'main', s, SIDE.x, SIDE.x, -15);
  for (let x = HOME.w - 40; x >= HOME.w - 300; x -= 20) await mutter.move(x, DROP_Y);
  await mutter.release();
  await app.expectLine('the crossing home ended', (l) => l.type === 'command' && l.command === 'end_cross_drag', { from: mark });
  await boxesOn(app, 'main', 4);
  await boxesOn(app, 'overlay-1', 0);
  await shot('6-dragged-back');
  // Not asked of the focus here: Mutter may leave the keyboard with an overlay after a drag (see the README).
});
