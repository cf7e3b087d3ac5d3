// The real program in a headless sway session with two outputs side by side,
// driven as a user would: a fresh install, the summon, a champion hovered,
// clicked and dragged over the seam and back, an output unplugged and plugged
// back, the toggle by command, a full-screen window, the team asleep and woken,
// and quitting. A plain native window (foot) holds the user's focus throughout.
// Screenshots of every state go to build/screenshots/wayland/sway/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor } from '../e2e/desktop.mjs';
import { Harness, seedTeam } from '../e2e/harness.mjs';
import { SwaySession } from '../e2e/sway.mjs';
import {
  allAsleep, armInPage, box, boxesOn, changed, command, count, isBright, hitBoxes, lastCursor, noneAsleep, on, pixels, recordCursor, trayClick,
} from '../e2e/wayland-checks.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = resolve(ROOT, 'build/screenshots/wayland/sway');
const HOME = { x: 0, w: 1280, h: 720 };
const SIDE = { x: 1280, w: 1024, h: 600 };
const CLIENT = 'brindlow-e2e-client';
const USER_WIN = { x: SIDE.x + 640, y: 340 };
const DESKTOP = [0x35, 0x54, 0x6b];
const isDesktop = (p) => p.every((c, k) => Math.abs(c - DESKTOP[k]) <= 6);

let sway;
let app;
let desktop; // the outputs before the program first started
const shot = (name, output = null) => sway.screenshot(resolve(SHOTS, `${name}.png`), { output }).then(() => pixels(resolve(SHOTS, `${name}.png`)));

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  sway = await SwaySession.start({ outputs: [HOME, SIDE] });
  // The user's window, floating on the other output clear of where champions
  // are dropped, so the home output shows the bare desktop under the overlay.
  await sway.startClient(CLIENT);
  await sway.msg(`[app_id=${CLIENT}] floating enable, resize set 320 200, move position ${USER_WIN.x} ${USER_WIN.y}`);
  let placed;
  await waitFor('the user\'s window in place', async () => {
    placed = (await sway.windows()).find((c) => c.app_id === CLIENT);
    const w = placed;
    // The rect sway reports includes the title bar and border.
    return w?.floating && w.output === sway.outputs[1] && Math.abs(w.rect.x - USER_WIN.x) <= 4 && Math.abs(w.rect.y - USER_WIN.y) <= 30 && w;
  }).catch((e) => assert.fail(`${e.message}: ${JSON.stringify(placed)}`));
  await sway.move(USER_WIN.x + 100, USER_WIN.y + 100);
  // The output is drawn anew a moment after the window has left it.
  await waitFor('the home output bare', async () => {
    const pic = await shot('0-desktop-home', 0);
    return changed(pic, pic).n > 0 && count(pic, { x: 0, y: 0, w: HOME.w, h: HOME.h }, 40, (q) => !isDesktop(q)) === 0;
  });
});

after(async () => {
  await app?.stop();
  await sway?.stop();
});

async function start(env = {}) {
  const a = await Harness.start(sway, { env });
  await a.send('mute', 'cursor');
  await a.pageReady('main');
  return a;
}

const focusedIsClient = async () => (await sway.focused())?.app_id === CLIENT;

// Where the overlays are, as the compositor and the toolkit see them: no
// window of the compositor's tiling or floating layers (they are layer
// surfaces), each the size of its output and on it.
async function placement() {
  const managed = (await sway.windows()).filter((w) => w.app_id !== CLIENT).map((w) => ({ name: w.name, class: w.class, shell: w.shell, output: w.output, rect: w.rect, floating: w.floating }));
  const wins = Object.fromEntries((await app.windows()).map((w) => [w.label, w]));
  return { managed, wins };
}

function covers(w, m) {
  if (!w?.mapped) return false;
  if (w.backend === 'x11') return w.x === m.x && w.y === 0 && w.width === m.w && w.height === m.h;
  // A layer surface: the output asked for, the size the compositor gave it, the output it entered.
  return w.x === m.x && w.width === m.w && w.height === m.h && w.surface?.width === m.w && w.surface?.height === m.h
    && w.entered?.x === m.x;
}

/** Moves the pointer onto (x, y) of the page of `label` and waits until the page hears it there. */
async function hover(label, x, y) {
  const ox = label === 'main' ? HOME.x : SIDE.x;
  await sway.move(ox + x + 3, y + 3);
  await sway.move(ox + x, y);
  await waitFor(`${label} to hear the pointer at ${x},${y}`, async () => {
    const c = await lastCursor(app, label);
    return c && Math.abs(c[0] - x) <= 1 && Math.abs(c[1] - y) <= 1 && c[2] === label;
  }, { timeout: 8000 });
}

/** Clicks the element `sel` of the home page until `done` holds (a click may land before the capture). */
async function clickUntil(sel, done, what) {
  for (let attempt = 1; ; attempt++) {
    const b = await waitFor(`${sel} laid out`, () => box(app, 'main', sel), { timeout: 30000, interval: 200 });
    await hover('main', b.cx, b.cy);
    await sway.click();
    try {
      await waitFor(what, done, { timeout: 5000, interval: 100 });
      return;
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
}

test('a fresh install shows the shade and card on the home output only; the user keeps the focus', async () => {
  const home0 = await shot('0-desktop-home', 0);
  const side0 = await shot('0-desktop-side', 1);
  desktop = { home0, side0 };
  app = await start();
  await recordCursor(app, 'main');
  await waitFor('the card laid out', () => box(app, 'main', '.cm-onboard-card'), { timeout: 30000, interval: 200 });
  const card = await box(app, 'main', '.cm-onboard-card');
  let seen;
  await waitFor('the shade and card on screen', async () => {
    const home = await shot('1-onboarding-home', 0);
    const side = await shot('1-onboarding-side', 1);
    const shade = changed(home0, home, { step: 24 });
    const inCard = count(home, card, 2, isBright);
    const untouched = changed(side0, side, { step: 24 });
    seen = { shade, untouched, card, inCard };
    return shade.hits >= shade.n * 0.95 && untouched.hits === 0 && inCard > 20;
  }, { timeout: 20000, interval: 500 }).catch((e) => assert.fail(`${e.message}: ${JSON.stringify(seen)}`));
  await shot('1-onboarding');
  const p = await placement();
  assert.ok(covers(p.wins.main, HOME), `the home overlay covers the home output: ${JSON.stringify(p)}`);
  assert.ok(covers(p.wins['overlay-1'], SIDE), `the satellite covers the other output: ${JSON.stringify(p)}`);
  assert.deepEqual(p.managed, [], 'no overlay is a window the compositor tiles or floats');
  assert.ok(await focusedIsClient(), `the user's window keeps the focus: ${JSON.stringify(await sway.focused())}`);
});

test('summoning and confirming put a champion on the rail; the user keeps the focus', async () => {
  await clickUntil('.cm-gilt-btn', () => on(app, '.cm-onboard-portrait'), 'the drawn champion');
  await shot('2-summoned');
  await clickUntil('.cm-gilt-btn', async () => !(await on(app, '.cm-onboard')), 'the onboarding gone');
  const [champion] = await boxesOn(app, 'main', 1);
  await sway.move(USER_WIN.x + 100, USER_WIN.y + 100);
  let drawn;
  await waitFor('the champion drawn', async () => (drawn = count(await shot('3-on-the-rail'), champion, 3, (p) => !isDesktop(p))) > 10,
    { timeout: 10000, interval: 300 }).catch((e) => assert.fail(`${e.message}: ${drawn} points of ${JSON.stringify(champion)} not the desktop`));
  assert.ok(await focusedIsClient(), `focus: ${JSON.stringify(await sway.focused())}`);
});

test('a champion hovered hears the pointer, a click opens its menu; closed, the focus is the user\'s', async () => {
  const [b] = await boxesOn(app, 'main', 1);
  await hover('main', b.cx, b.cy);
  await clickUntil('.hit', () => on(app, '.cm-panel'), 'the menu open');
  const panel = await box(app, 'main', '.cm-panel');
  let seen;
  await waitFor('the menu drawn', async () => {
    const pic = await shot('4-menu');
    seen = { desktop: count(pic, panel, 8, isDesktop), text: count(pic, panel, 2, isBright) };
    return seen.desktop === 0 && seen.text > 30;
  }, { timeout: 10000, interval: 300 }).catch((e) => assert.fail(`${e.message}: ${JSON.stringify({ panel, seen })}`));
  await clickUntil('.cm-close', async () => !(await on(app, '.cm-panel')), 'the menu closed');
  await waitFor('the user\'s window focused', focusedIsClient, { timeout: 5000 }).catch(async () =>
    assert.fail(`focus: ${JSON.stringify(await sway.focused())}`));
});

test('a champion dragged over the seam follows the pointer onto the other output, and back', async (t) => {
  await app.stop();
  app = null;
  await seedTeam(sway);
  app = await start();
  await app.pageReady('overlay-1');
  await recordCursor(app, 'main');
  await recordCursor(app, 'overlay-1');
  const team = await boxesOn(app, 'main', 4);
  const b = team.reduce((a, c) => (c.cx > a.cx ? c : a));
  const dropY = 300;
  let from = app.mark();
  await hover('main', b.cx, b.cy);
  await sway.press();
  // A failed crossing must not leave the button held for the tests after it.
  t.after(() => sway.release().catch(() => {}));
  for (let x = b.cx; x < HOME.w - 4; x += 15) await sway.move(x, b.cy + ((dropY - b.cy) * (x - b.cx)) / (HOME.w - b.cx));
  await sway.move(HOME.w - 1, dropY);
  const crossings = () => JSON.stringify(app.seen((l) => l.type === 'command' && /cross/.test(l.command ?? ''), from));
  const adopt = await app.expectLine('the champion handed to the satellite', (l) => l.type === 'event' && l.event === 'adopt', { from, timeout: 10000 })
    .catch(async (e) => assert.fail(`${e.message}; crossing calls: ${crossings()}; main last heard ${JSON.stringify(await lastCursor(app, 'main'))}`));
  assert.equal(adopt.to, 'overlay-1');
  // The page mounts the champion first; moves before that have nothing to carry.
  await sway.move(SIDE.x + 12, dropY);
  await boxesOn(app, 'overlay-1', 1);
  for (let x = 32; x <= 320; x += 20) await sway.move(SIDE.x + x, dropY);
  await waitFor('the champion under the pointer on the satellite', async () =>
    (await hitBoxes(app, 'overlay-1'))?.find((s) => Math.abs(s.cx - 320) < 14), { timeout: 15000, interval: 100 });
  await shot('5-dragged-across');
  await sway.release();
  await app.expectLine('the crossing ended', (l) => l.type === 'command' && l.label === 'overlay-1' && l.command === 'end_cross_drag', { from });
  await boxesOn(app, 'main', 3);

  // And back, from the satellite to the home output.
  const [s] = await boxesOn(app, 'overlay-1', 1);
  from = app.mark();
  await hover('overlay-1', s.cx, s.cy);
  await sway.press();
  for (let x = s.cx; x > 4; x -= 15) await sway.move(SIDE.x + x, dropY);
  await sway.move(SIDE.x, dropY);
  const back = await app.expectLine('the champion handed home', (l) => l.type === 'event' && l.event === 'adopt' && l.to === 'main', { from, timeout: 10000 });
  assert.ok(back);
  for (let x = HOME.w - 12; x >= HOME.w - 300; x -= 20) await sway.move(x, dropY);
  await sway.release();
  await boxesOn(app, 'main', 4);
  await boxesOn(app, 'overlay-1', 0);
  await shot('6-dragged-back');
  assert.ok(await focusedIsClient(), `focus: ${JSON.stringify(await sway.focused())}`);
});

test('a monitor plugged gets an overlay that covers it; unplugged, the overlay retires; plugged back, a new one', async (t) => {
  const NEW = { x: SIDE.x + SIDE.w, w: 800, h: 480 };
  const name = await sway.plugNew(NEW);
  let p;
  await waitFor('overlay-2 covering the new output', async () => covers((p = await placement()).wins['overlay-2'], NEW), { timeout: 20000 })
    .catch(async (e) => assert.fail(`${e.message}: ${JSON.stringify(p)}; the program's monitors ${JSON.stringify(await app.send('monitors'))}; sway's ${JSON.stringify(await sway.monitors())}`));
  await app.pageReady('overlay-2');
  await shot('7-three-outputs');
  assert.ok(await focusedIsClient(), `focus: ${JSON.stringify(await sway.focused())}`);

  let from = app.mark();
  if (!(await sway.unplug(name))) {
    t.skip('this sway cannot turn a headless output off (it fails to commit the change), so the unplug is made in a nested session (sway-unplug.test.mjs)');
    return;
  }
  await app.expectLine('reconfigure after the unplug', (l) => l.type === 'event' && l.event === 'reconfigure', { from, timeout: 10000 })
    .catch(async (e) => assert.fail(`${e.message}: the program's monitors ${JSON.stringify(await app.send('monitors'))}`));
  await waitFor('overlay-2 gone', async () => !(await app.windows()).some((w) => w.label === 'overlay-2'), { timeout: 10000 });
  assert.equal(app.exit, null, 'the program keeps running');
  from = app.mark();
  await sway.replug(name);
  await app.expectLine('reconfigure after plugging back', (l) => l.type === 'event' && l.event === 'reconfigure', { from, timeout: 10000 });
  await waitFor('overlay-2 covering the output again', async () => covers((p = await placement()).wins['overlay-2'], NEW), { timeout: 20000 })
    .catch((e) => assert.fail(`${e.message}: ${JSON.stringify(p)}`));
  await sway.unplug(name);
});

test('`brindlow --toggle-world` hides the world on every page and shows it again', async () => {
  await app.pageReady('overlay-1');
  for (const round of [1, 2]) {
    const waits = [await armInPage(app, 'main', 'toggle-peek'), await armInPage(app, 'overlay-1', 'toggle-peek')];
    const r = await command(sway, ['--toggle-world']);
    assert.equal(r.code, 0, `exit: ${r.stderr}`);
    assert.deepEqual(await Promise.all(waits.map((w) => w())), [null, null], `round ${round}`);
    if (round === 1) await shot('8-toggled-away');
  }
  assert.equal(await on(app, '.cm-panel'), false, 'the toggle opens no menu');
});

test('a full-screen window sends its output\'s overlay aside until it leaves full-screen', async (t) => {
  const shown = (label) => app.seen((l) => l.type === 'shown' && l.label === label).at(-1)?.shown;
  t.after(() => sway.msg(`[app_id=${CLIENT}]`, 'fullscreen', 'disable').catch(() => {}));
  await sway.msg(`[app_id=${CLIENT}]`, 'fullscreen', 'enable');
  await waitFor('the client full-screen', async () => (await sway.windows()).find((w) => w.app_id === CLIENT)?.fullscreen);
  await waitFor('the satellite stepped aside', () => shown('overlay-1') === false, { timeout: 10000 });
  await shot('9-fullscreen', 1);
  assert.notEqual(shown('main'), false, 'the home output keeps its overlay');
  await sway.msg(`[app_id=${CLIENT}]`, 'fullscreen', 'disable');
  await waitFor('the satellite back', () => shown('overlay-1') === true, { timeout: 10000 });
});

test('the team falls asleep when the user is away and wakes when they move the pointer over their own window', async () => {
  await sway.move(USER_WIN.x + 100, USER_WIN.y + 100); // over the user's window, still
  await waitFor('the team asleep', () => allAsleep(app), { timeout: 90000, interval: 1000 });
  await shot('10-asleep');
  // Over a native window only: the program must hear of it without the pointer over its own surfaces.
  for (let i = 0; i < 6; i++) await sway.move(USER_WIN.x + 40 + i * 20, USER_WIN.y + 60 + (i % 2) * 20);
  await waitFor('the team awake', () => noneAsleep(app), { timeout: 10000, interval: 200 });
  await shot('11-awake');
});

test('"Quit Brindlow" in the tray ends the program with code 0 and leaves the desktop bare', async () => {
  await trayClick(sway, 'Quit Brindlow');
  await waitFor('the exit', () => app.exit, { timeout: 15000 }).catch(() => {});
  const exit = app.exit ?? (await app.stop(), 'still running');
  app = null;
  assert.deepEqual(exit, { code: 0, signal: null });
  let seen;
  await waitFor('both outputs as before the start', async () => {
    seen = { home: changed(desktop.home0, await shot('12-after-quit-home', 0)), side: changed(desktop.side0, await shot('12-after-quit-side', 1)) };
    return seen.home.hits === 0 && seen.side.hits <= seen.side.n * 0.02;
  }, { timeout: 10000, interval: 300 }).catch((e) => assert.fail(`${e.message}: ${JSON.stringify(seen)}`));
  assert.deepEqual((await sway.windows()).filter((w) => w.app_id !== CLIENT), [], 'no window of the program is left');
});
