// Champions across monitors on the real program: a champion dragged over the
// seam goes on following the held button on the satellite, the note greets its
// first arrival of a visit, the bell and an unplug bring champions home, and
// kills earned away survive a restart. Screenshots of one crossing go to
// build/screenshots/travel/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, waitFor } from './desktop.mjs';
import { Harness, seedTeam } from './harness.mjs';
import { menuDriver } from './menu-driver.mjs';
import { seamDriver } from './seam-driver.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = resolve(ROOT, 'build/screenshots/travel');
const MAIN = { w: 800, h: 450 };
const SIDE = { w: 640, h: 400 };
const SIDE_X = MAIN.w; // the satellite sits right of the home monitor
const TEAM = 4;

let desk;
let app;

async function start() {
  const a = await Harness.start(desk);
  await a.send('mute', 'cursor');
  await a.pageReady('main');
  await a.pageReady('overlay-1');
  return a;
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  desk = await VirtualDesktop.start();
  await desk.x('xsetroot', ['-solid', '#35546b']).catch(() => {});
  await desk.layout([MAIN, SIDE]);
  await seedTeam(desk);
  app = await start();
  await boxesOn('main', TEAM);
});

after(async () => {
  await app?.stop();
  await desk?.stop();
});

const { hitBoxes, boxesOn, move, untilCaptures, lastRegions, dragAcross, release, drawn, onScreen } = seamDriver(() => desk, () => app,
  { homeW: MAIN.w, shot: (name) => resolve(SHOTS, name) });

const rectOf = (label, selector) => app.eval(label, `(() => {
  const el = document.querySelector(${JSON.stringify(selector)});
  if (!el) return null;
  const r = el.getBoundingClientRect();
  return { x: r.x, y: r.y, w: r.width, h: r.height, cx: r.x + r.width / 2, cy: r.y + r.height / 2 };
})()`);

const stored = async (label, key) => JSON.parse((await app.eval(label, `localStorage.getItem(${JSON.stringify(key)})`)) ?? 'null');
const awayScore = async (id) => (await stored('overlay-1', `avatarPlayer.v2.away.${id}`))?.score ?? -1;

async function clickAt(label, x, y) {
  await move(label === 'main' ? x : SIDE_X + x, y);
  await untilCaptures(label, true);
  await desk.x('xdotool', ['click', '1']);
}

/** Keeps the satellite's user awake (its champions fight only then) until `done`. */
async function wiggleUntil(what, done, timeout = 90000) {
  let i = 0;
  await waitFor(what, async () => {
    await move(SIDE_X + 40 + (i++ % 2) * 30, 40);
    return done();
  }, { timeout, interval: 400 });
}

test('a champion dragged across the seam lands on the satellite under the pointer', async () => {
  await move(400, 40);
  await desk.screenshot(resolve(SHOTS, '1-before.png'));
  const { id, from, dropped } = await dragAcross({ midShot: '2-mid-drag.png' });
  await release(from);
  assert.equal((await boxesOn('main', TEAM - 1)).length, TEAM - 1, 'one champion fewer at home');
  const [side] = await boxesOn('overlay-1', 1);
  assert.ok(Math.abs(side.cx - dropped.cx) < 12, `put down where it was dropped: ${JSON.stringify(side)}`);
  assert.ok(await rectOf('overlay-1', '.adventure-modal'), 'the note greets the first arrival');
  assert.equal(await rectOf('main', '.adventure-modal'), null, 'no note on the home window');
  await desk.screenshot(resolve(SHOTS, '3-after-release.png'));

  // Away from everything: both windows go back to their hit boxes.
  await move(SIDE_X + 30, 30);
  await untilCaptures('main', false);
  await untilCaptures('overlay-1', false);
  const regions = lastRegions('overlay-1', from);
  assert.ok(regions.every((r) => r.w < SIDE.w && r.h < SIDE.h), `no whole-window region: ${JSON.stringify(regions)}`);
  assert.ok(regions.some((r) => Math.abs(r.x + r.w / 2 - side.cx) < 2), 'the champion\'s hit box is a region');
  assert.ok((await stored('overlay-1', `avatarPlayer.v2.away.${id}`)) !== null, 'the satellite records its progress');
});

test('"Got it" closes the note and its region; a second arrival in the same visit shows none', async () => {
  const ok = await rectOf('overlay-1', '.adv-ok');
  assert.ok(ok, 'the note is open');
  const from = app.mark();
  await clickAt('overlay-1', ok.cx, ok.cy);
  await waitFor('the note closed', async () => (await rectOf('overlay-1', '.adventure-modal')) === null);
  await waitFor('its region cleared', () => {
    const r = lastRegions('overlay-1', from);
    return r && r.length === 1;
  });

  const second = await dragAcross({ dropX: 480 });
  await release(second.from);
  await boxesOn('overlay-1', 2);
  await boxesOn('main', TEAM - 2);
  // An arrival's note is shown before its drag starts, and the drag has carried it here.
  assert.equal(await rectOf('overlay-1', '.adventure-modal'), null, 'no note on a second arrival');
});

test('the bell brings every champion home onto its nameplate with the kills it earned away', async () => {
  const ids = app.seen((l) => l.type === 'event' && l.event === 'adopt').map((l) => l.payload.state.id);
  assert.equal(ids.length, 2);
  await wiggleUntil('a kill on the satellite', async () => (await awayScore(ids[0])) >= 1 || (await awayScore(ids[1])) >= 1);
  const earned = { [ids[0]]: await awayScore(ids[0]), [ids[1]]: await awayScore(ids[1]) };

  const bell = await rectOf('main', '.rib-bell');
  const from = app.mark();
  await clickAt('main', bell.cx, bell.cy);
  await app.expectLine('recall sent to the satellite', (l) => l.type === 'event' && l.event === 'recall'
    && l.to === 'overlay-1', { from });
  const home = await boxesOn('main', TEAM);
  await boxesOn('overlay-1', 0);
  const cells = await app.eval('main', `[...document.querySelectorAll('.rib-cell')].map((el) => {
    const r = el.getBoundingClientRect();
    return r.x + r.width / 2;
  })`);
  await waitFor('every champion on its nameplate', async () => {
    const now = await hitBoxes('main');
    return now.every((b) => cells.some((c) => Math.abs(c - b.cx) < 3));
  }, { timeout: 10000, interval: 200 }).catch(() => assert.fail(`boxes ${JSON.stringify(home)} vs cells ${cells}`));
  const save = await stored('main', 'avatarPlayer.v2');
  for (const id of ids) assert.ok(save.score[id] >= earned[id], `${id} kept ${earned[id]} kills: ${save.score[id]}`);
});

test('after the satellite has emptied, the next arrival shows the note again', async () => {
  const { from } = await dragAcross();
  await release(from);
  await boxesOn('overlay-1', 1);
  assert.ok(await rectOf('overlay-1', '.adventure-modal'), 'a new visit, a new note');
});

test('kills earned on the satellite survive a quit and a restart', async () => {
  const id = app.seen((l) => l.type === 'event' && l.event === 'adopt').at(-1).payload.state.id;
  const base = await awayScore(id);
  await wiggleUntil('a kill on the satellite', async () => (await awayScore(id)) > base);
  const earned = await awayScore(id);
  await app.stop();
  app = await start();
  // It stands on the satellite again, the others at home.
  await boxesOn('main', TEAM - 1);
  await boxesOn('overlay-1', 1);
  // The bell brings it home with what it earned, and the home window saves that.
  const bell = await rectOf('main', '.rib-bell');
  await clickAt('main', bell.cx, bell.cy);
  await boxesOn('main', TEAM);
  await waitFor('the home save with the kills earned away', async () =>
    (await stored('main', 'avatarPlayer.v2'))?.score?.[id] >= earned, { timeout: 10000, interval: 200 });
});

test('unplugging the satellite while it holds a champion brings the champion home', async () => {
  const { id, from } = await dragAcross();
  await release(from);
  await boxesOn('main', TEAM - 1);
  const mark = app.mark();
  await desk.unplug(1);
  const sent = await app.expectLine('the satellite sends the champion home', (l) => l.type === 'command'
    && l.label === 'overlay-1' && l.command === 'send_home' && l.args.payload.id === id, { from: mark, timeout: 15000 });
  await boxesOn('main', TEAM);
  await waitFor('the home save with its kills', async () =>
    (await stored('main', 'avatarPlayer.v2'))?.score?.[id] >= sent.args.payload.score);
  const gone = await app.expectLine('the satellite closed after its grace', (l) => l.type === 'destroy'
    && l.label === 'overlay-1', { from: mark, timeout: 15000 });
  assert.ok(gone.at >= sent.at, 'closed only after the champion was sent home');
  assert.equal(app.exit, null, 'the program goes on');
});

/** Drags the champion whose hit box is `b` (in `label`'s page) by dx px to the right, step by step, holding the button. */
async function dragRight(label, b, dx) {
  const ox = label === 'main' ? 0 : SIDE_X;
  await move(ox + b.cx, b.cy);
  await untilCaptures(label, true);
  await desk.x('xdotool', ['mousedown', '1']);
  for (let x = 0; x <= dx; x += 10) await move(ox + b.cx + x, b.cy);
}

/** Where the crown of the champion whose hit box is `b` is drawn on the satellite, from the screen's own pixels. */
async function drawnHeight(b, file) {
  await desk.screenshot(file);
  // Above the box's centre only: the stat bars sit at the feet. The box is centred between feet and crown.
  const cropX = Math.round(SIDE_X + b.cx - 22);
  const cropY = Math.max(0, Math.round(b.cy - 160));
  const h = Math.round(b.cy) - cropY;
  const out = await desk.x('convert', [file, '-crop', `44x${h}+${cropX}+${cropY}`, '+repage', '-fuzz', '6%',
    '-trim', '-format', '%h %Y', 'info:']);
  const [, top] = out.trim().split(/\s+/).map(Number);
  return 2 * (h - top);
}

const nameplateCentres = () => app.eval('main', `[...document.querySelectorAll('.rib-cell')].map((el) => {
  const r = el.getBoundingClientRect();
  return r.x + r.width / 2;
})`);

// --- Crossings that race a page that can't take the champion yet ---

/** Champions on a window; none while its page is missing or loading. */
const countOn = async (label) => (await hitBoxes(label).catch(() => null))?.length ?? 0;

/** Every champion stands in exactly one window again (an unconfirmed arrival comes home within seconds). */
const wholeTeam = (what) => waitFor(what, async () => (await countOn('main')) + (await countOn('overlay-1')) === TEAM,
  { timeout: 30000, interval: 300 });

/** The part of a champion's hit box its figure fills, above the stat bars. */
const figureOf = (box) => ({ x: box.x, y: box.y, w: box.w, h: box.h * 0.6 });

/**
 * Presses on the rightmost home champion that does not already stand at the
 * seam and carries it to just short of it, button held.
 */
async function holdNearSeam() {
  const b = (await hitBoxes('main')).filter((c) => c.cx < MAIN.w - 100).reduce((a, c) => (c.cx > a.cx ? c : a));
  await move(b.cx, b.cy);
  await untilCaptures('main', true);
  await desk.x('xdotool', ['mousedown', '1']);
  for (let x = b.cx; x < MAIN.w - 40; x += 15) await move(x, b.cy);
  return b.cy;
}

/**
 * Pushes the held champion against the seam until the home page asks the host
 * to take it across, then either carries it on over the satellite (taken) or
 * lets go at home (refused). Returns the answer.
 */
async function pushAcrossAndRelease(y, from) {
  let i = 0;
  const asked = await waitFor('the home page asks to cross', async () => {
    // On past the seam, as a user does: a champion grabbed right of its middle reaches its
    // window's edge only with the pointer beyond it (the home window keeps the held pointer).
    await move(MAIN.w - 1 + (i++ % 2) * 24, y);
    return app.seen((l) => l.type === 'command' && l.label === 'main' && l.command === 'cross_drag', from)[0];
  }, { timeout: 20000, interval: 100 });
  if (asked.reply === true) {
    for (let x = 12; x <= 200; x += 20) await move(SIDE_X + x, y);
  } else {
    // Put down away from the edge: a release where it was held would count as a click and open the menu.
    for (let x = MAIN.w - 20; x >= MAIN.w - 160; x -= 20) await move(x, y);
  }
  await desk.x('xdotool', ['mouseup', '1']);
  return asked.reply;
}

/**
 * The race's outcome, one of three: refused while the satellite's page was
 * not listening (the champion stayed home); handed over before its page
 * stopped (the host sends it home at once); handed over once the page
 * listened (it arrived).
 */
async function checkRace(t, from, taken) {
  const first = (pred, after = from) => app.seen(pred, after)[0];
  const crossed = first((l) => l.type === 'command' && l.label === 'main' && l.command === 'cross_drag');
  const after = app.lines.indexOf(crossed);
  const asked = first((l) => l.type === 'command' && l.label === 'overlay-1' && l.command === 'get_window_config');
  const stopped = first((l) => l.type === 'page-stopped' && l.label === 'overlay-1', after);
  const order = (l) => (l ? app.lines.indexOf(l) : Infinity);
  if (!taken) {
    t.diagnostic('refused: the satellite was not listening yet');
    assert.ok(order(asked) > after, 'refused only while the page was not listening');
    assert.equal(await countOn('main'), TEAM, 'refused: the champion stayed home');
  } else if (stopped) {
    t.diagnostic('taken, then its page stopped: sent home');
    const id = first((l) => l.type === 'event' && l.event === 'adopt', after).payload.state.id;
    await app.expectLine('the champion sent home', (l) => l.type === 'event' && l.event === 'incoming-home'
      && l.payload.state?.id === id, { from: after });
    await boxesOn('main', TEAM);
  } else {
    t.diagnostic('taken: the satellite listened in time');
    assert.ok(order(asked) < after, 'handed over only once the page listened');
    assert.equal(await countOn('overlay-1'), 1, 'it arrived');
  }
}

/** The whole team on the home rail, the satellite's page ready: the bell brings back any left there. */
async function teamAtHome() {
  await app.pageReady('overlay-1');
  await wholeTeam('a settled team');
  if ((await countOn('overlay-1')) > 0) {
    const bell = await rectOf('main', '.rib-bell');
    await clickAt('main', bell.cx, bell.cy);
    await boxesOn('main', TEAM);
  }
}

async function replugSatellite() {
  const from = app.mark();
  await desk.layout([MAIN, SIDE]);
  await app.expectLine('the new satellite is built', (l) => l.type === 'event' && l.event === 'reconfigure',
    { from, timeout: 15000 });
  await app.expectLine('the home page knows its new neighbour', (l) => l.type === 'command' && l.label === 'main'
    && l.command === 'get_window_config' && l.reply?.neighbors?.right === 'overlay-1', { from, timeout: 15000 });
  return from;
}

async function unplugSatellite() {
  if (!(await app.windows()).some((w) => w.label === 'overlay-1')) return;
  const from = app.mark();
  await desk.unplug(1);
  await app.expectLine('the satellite is gone', (l) => l.type === 'destroy' && l.label === 'overlay-1',
    { from, timeout: 15000 });
}

test('a drag onto a monitor plugged in a moment ago: the champion stays home or arrives, never vanishes', async (t) => {
  await unplugSatellite();
  await boxesOn('main', TEAM);
  const y = await holdNearSeam();
  // The home page learns of its new neighbour while the satellite's page is still starting.
  const from = await replugSatellite();
  const taken = await pushAcrossAndRelease(y, from);
  await wholeTeam('the whole team in one window or the other');
  await app.pageReady('overlay-1');
  if (taken) await onScreen('the champion on the new satellite', 'overlay-1', figureOf((await boxesOn('overlay-1', 1))[0]));
  await desk.screenshot(resolve(SHOTS, `7-replugged-${taken ? 'arrived' : 'stayed'}.png`));
  await checkRace(t, from, taken);
});

test('a champion left at the edge steps inside when a monitor appears beside it, so a click does not send it across', async () => {
  await teamAtHome();
  await unplugSatellite();
  // Carried to the very edge while there is nothing beside it, and put down there.
  const b = (await hitBoxes('main')).reduce((a, c) => (c.cx > a.cx ? c : a));
  await move(b.cx, b.cy);
  await untilCaptures('main', true);
  await desk.x('xdotool', ['mousedown', '1']);
  for (let x = b.cx; x <= MAIN.w + 40; x += 15) await move(x, b.cy);
  await move(MAIN.w - 1, b.cy);
  await desk.x('xdotool', ['mouseup', '1']);
  const atEdge = await waitFor('the champion at the edge', async () =>
    (await hitBoxes('main')).find((c) => c.cx > MAIN.w - 40), { timeout: 10000, interval: 200 });
  await replugSatellite();
  const stepped = await waitFor('the champion inside the seam', async () => {
    const near = (await hitBoxes('main')).find((c) => Math.abs(c.cy - atEdge.cy) < 40 && c.cx > MAIN.w - 200);
    return near && near.cx < atEdge.cx - 10 ? near : null;
  }, { timeout: 15000, interval: 200 });
  // A click on it now opens its menu at home instead of handing it over.
  const from = app.mark();
  await clickAt('main', stepped.cx, stepped.cy);
  await waitFor('the menu open', () => app.eval('main', "!!document.querySelector('.cm-panel')"), { timeout: 10000 });
  assert.equal(app.seen((l) => l.type === 'command' && l.command === 'cross_drag', from).length, 0);
  assert.equal(await countOn('main'), TEAM);
  await onScreen('the menu', 'main', await rectOf('main', '.cm-panel'));
  await desk.screenshot(resolve(SHOTS, '7b-stepped-inside-seam.png'));
  const close = await rectOf('main', '.cm-close');
  await clickAt('main', close.cx, close.cy);
  await waitFor('the menu closed', async () => !(await app.eval('main', "!!document.querySelector('.cm-panel')")), { timeout: 10000 });
});

test('a drag onto a satellite whose page is reloading: the champion stays home or arrives, never vanishes', async (t) => {
  await teamAtHome();
  const y = await holdNearSeam();
  const from = app.mark();
  // The push races the reload: refused, taken before the page stops, or after it listens again.
  await app.eval('overlay-1', '(setTimeout(() => location.reload(), 0), true)');
  const taken = await pushAcrossAndRelease(y, from);
  await app.expectLine('the satellite\'s page reloads', (l) => l.type === 'page-stopped' && l.label === 'overlay-1',
    { from });
  await wholeTeam('the whole team in one window or the other');
  if (taken) await onScreen('the champion on the reloaded satellite', 'overlay-1', figureOf((await boxesOn('overlay-1', 1))[0]));
  await desk.screenshot(resolve(SHOTS, `8-reloading-${taken ? 'arrived' : 'stayed'}.png`));
  await checkRace(t, from, taken);
});

test('unplugging the satellite while a champion arrives on it: the champion is home afterwards', async () => {
  await teamAtHome();
  const y = await holdNearSeam();
  const from = app.mark();
  await move(MAIN.w - 1, y);
  const adopt = await app.expectLine('adopt sent', (l) => l.type === 'event' && l.event === 'adopt', { from });
  await desk.unplug(1);
  await move(MAIN.w - 20, y);
  await app.expectLine('the satellite closed', (l) => l.type === 'destroy' && l.label === 'overlay-1',
    { from, timeout: 15000 });
  await desk.x('xdotool', ['mouseup', '1']);
  await boxesOn('main', TEAM, 20000);
  await desk.screenshot(resolve(SHOTS, '9-unplugged-mid-arrival.png'));
  const home = app.seen((l) => l.type === 'event' && l.event === 'incoming-home', from);
  assert.ok(home.some((l) => l.payload.state.id === adopt.payload.state.id), 'sent home with its progress');
  assert.equal(app.exit, null, 'the program goes on');
});

test('peek pressed during a drag onto the satellite: no note on the hidden world, beside its champion after', async () => {
  await unplugSatellite();
  await boxesOn('main', TEAM);
  const from = await replugSatellite();
  await app.pageReady('overlay-1');
  await app.expectLine('the new satellite listens', (l) => l.type === 'command' && l.label === 'overlay-1'
    && l.command === 'get_window_config', { from, timeout: 20000 });
  const y = await holdNearSeam();
  const peekFrom = app.mark();
  await move(MAIN.w - 1, y);
  await app.expectLine('adopt sent', (l) => l.type === 'event' && l.event === 'adopt', { from: peekFrom });
  // Peek while the champion is on its way in: its model is most likely still loading.
  await desk.x('xdotool', ['key', 'ctrl+grave']);
  await app.expectLine('peek reaches the satellite', (l) => l.type === 'event' && l.event === 'toggle-peek', { from: peekFrom });
  for (let x = 12; x <= 200; x += 20) await move(SIDE_X + x, y);
  await desk.x('xdotool', ['mouseup', '1']);
  await app.expectLine('the arrival is confirmed', (l) => l.type === 'command' && l.label === 'overlay-1'
    && l.command === 'arrived', { from: peekFrom, timeout: 15000 });
  const shownNote = () => app.eval('overlay-1', `(() => {
    const el = document.querySelector('.adventure-modal');
    if (!el || getComputedStyle(el).display === 'none') return null;
    const r = el.getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height };
  })()`);
  assert.equal(await shownNote(), null, 'nothing of the note while the world is hidden');
  await desk.screenshot(resolve(SHOTS, '10-arrived-during-peek.png'));

  await desk.x('xdotool', ['key', 'ctrl+grave']);
  const note = await waitFor('the note once the world shows', shownNote);
  const [champ] = await boxesOn('overlay-1', 1);
  const gap = Math.min(Math.abs(note.x - (champ.x + champ.w)), Math.abs(champ.x - (note.x + note.w)));
  assert.ok(gap <= 20, `beside its champion: note ${JSON.stringify(note)}, champion ${JSON.stringify(champ)}`);
  await onScreen('the note', 'overlay-1', note);
  await desk.screenshot(resolve(SHOTS, '11-after-peek.png'));
});

test('a champion left on the satellite and one being dragged there at SIGTERM stand there after the restart', async () => {
  await unplugSatellite();
  await boxesOn('main', TEAM);
  await desk.layout([MAIN, SIDE]);
  await app.pageReady('overlay-1');
  await boxesOn('main', TEAM);
  const left = await dragAcross({ dropX: 200 });
  await release(left.from);
  await boxesOn('overlay-1', 1);
  // The second is still under the held button, at the far side of the satellite.
  const held = await dragAcross({ dropX: 460 });
  // Recorded as it goes: wait until the record has caught up with the pointer (it stops changing).
  let last = null;
  await waitFor('its spot on record', async () => {
    const at = (await stored('overlay-1', `avatarPlayer.v2.away.${held.id}`))?.at;
    const settled = at?.label === 'overlay-1' && last !== null && at.x === last;
    last = at?.x ?? null;
    return settled;
  }, { timeout: 10000, interval: 400 });
  app.proc.kill('SIGTERM');
  assert.equal((await app.exited).code, 0);
  await desk.x('xdotool', ['mouseup', '1']);

  app = await start();
  const side = (await boxesOn('overlay-1', 2)).sort((a, b) => a.cx - b.cx);
  await boxesOn('main', TEAM - 2);
  await move(SIDE_X + 30, 30);
  await drawn('overlay-1');
  await desk.screenshot(resolve(SHOTS, '4-after-sigterm-restart.png'));
  assert.ok(Math.abs(side[0].cx - left.dropped.cx) < 12, `put down at ${left.dropped.cx}, stands at ${side[0].cx}`);
  assert.ok(Math.abs(side[1].cx - 460) < 40, `dragged to 460, stands at ${side[1].cx}`);

  // Picked up by a drag to the right, and it follows.
  for (const b of side) {
    await dragRight('overlay-1', b, 80);
    await waitFor('the champion under the pointer', async () =>
      (await hitBoxes('overlay-1')).some((n) => Math.abs(n.cx - (b.cx + 80)) < 12), { timeout: 10000, interval: 100 })
      .catch(async () => assert.fail(`dragged ${b.cx} by 80: ${JSON.stringify(await hitBoxes('overlay-1'))}`));
    await desk.x('xdotool', ['mouseup', '1']);
  }
  await move(SIDE_X + 30, 30);
});

test('Idle size changed on the home window reaches a champion on the satellite at once', async () => {
  const [b] = (await boxesOn('overlay-1', 2)).sort((x, y) => x.cx - y.cx);
  const menu = menuDriver(desk, () => app, SHOTS);
  // From a home window letting the mouse through, so the click waits for it to take the mouse.
  await move(400, 40);
  await untilCaptures('main', false);
  // The home icon toggles the team page: a click the overlay did not take yet is made again.
  const teamPage = () => app.eval('main', `!!document.querySelector('.cm-teamstrip')`);
  for (let tries = 0; tries < 3 && !(await teamPage()); tries++) {
    await menu.click('.rib-home');
    await waitFor('the team page', teamPage, { timeout: 4000, interval: 100 }).catch(() => {});
  }
  assert.ok(await teamPage(), 'the team page is open');
  await menu.settled();
  // This monitor is short: the panel scrolls to its last row.
  await app.eval('main', `(document.querySelector('.cm-action[data-action="settings"]').scrollIntoView({ block: 'center' }), true)`);
  await menu.click('.cm-action[data-action="settings"]');
  const slider = '[data-setting="idleSize"] input[type=range]';
  await menu.box(slider);
  // The slider's own input event, as a drag of its thumb sends it.
  const setIdle = (v) => app.eval('main', `(() => {
    const el = document.querySelector('${slider}');
    el.value = '${v}';
    el.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  })()`);
  // Measured awake (a sleeping champion's "z" drifts above it), once the size has stopped easing.
  let i = 0;
  let prev = null;
  const settledHeight = (what, file, ok) => waitFor(what, async () => {
    await move(SIDE_X + 30 + (i++ % 2) * 20, 30);
    // The box's centre moves with the size: read it again.
    const now = (await hitBoxes('overlay-1')).reduce((a, c) => (Math.abs(c.cx - b.cx) < Math.abs(a.cx - b.cx) ? c : a));
    const h = await drawnHeight(now, resolve(SHOTS, file));
    const steady = prev !== null && Math.abs(h - prev) <= 4;
    prev = h;
    return steady && ok(h) && h;
  }, { timeout: 15000, interval: 300 });
  await setIdle(70);
  const at70 = await settledHeight('the champion on the satellite at 70 %', '5-satellite-idle-70.png', (h) => h > 40);
  await setIdle(17);
  const at17 = await settledHeight('the champion on the satellite at 17 %', '6-satellite-idle-17.png', (h) => h < at70 * 0.4)
    .catch(() => assert.fail(`still ${prev} px tall after ${at70} px at 70 %`));
  // In proportion, give or take a raised bow or staff and the pixel edge.
  assert.ok(Math.abs(at17 - (at70 * 17) / 70) < 8, `70 %: ${at70} px, 17 %: ${at17} px`);
  await setIdle(28);
});

test('with the satellite gone at the next start, champions left there stand on their nameplates at home', async () => {
  await app.stop();
  await desk.unplug(1);
  app = await Harness.start(desk);
  await app.send('mute', 'cursor');
  await app.pageReady('main');
  await boxesOn('main', TEAM);
  // Each on a nameplate of its own: none piled, none at the edge it left from.
  let seen = null;
  await waitFor('every champion on its own nameplate', async () => {
    const cells = await nameplateCentres();
    const now = await hitBoxes('main');
    seen = { cells, boxes: now.map((b) => b.cx) };
    const taken = new Set(now.map((b) => cells.findIndex((c) => Math.abs(c - b.cx) < 4)));
    return cells.length === TEAM && !taken.has(-1) && taken.size === TEAM;
  }, { timeout: 10000, interval: 200 }).catch(() => assert.fail(JSON.stringify(seen)));
  await drawn('main');
  await desk.screenshot(resolve(SHOTS, '7-satellite-gone-restart.png'));
  const rightmost = (await hitBoxes('main')).reduce((a, c) => (c.cx > a.cx ? c : a));
  await dragRight('main', rightmost, 40);
  await waitFor('the rightmost champion follows to the right', async () =>
    (await hitBoxes('main')).some((n) => Math.abs(n.cx - (rightmost.cx + 40)) < 12), { timeout: 10000, interval: 100 });
  await desk.x('xdotool', ['mouseup', '1']);
});

// Last: it leaves a fresh account behind.
test('a developer reset on the home window empties the satellite too, and nothing it held comes back', async () => {
  // From the whole team at home: an unplug brings back whatever the tests before left away.
  await unplugSatellite();
  await boxesOn('main', TEAM);
  await desk.layout([MAIN, SIDE]);
  await app.pageReady('overlay-1');
  const { id, from } = await dragAcross();
  await release(from);
  await boxesOn('overlay-1', 1);
  await app.eval('main', `(localStorage.setItem('brindlow.admin', '1'), true)`);
  await app.stop();
  app = await start();
  await boxesOn('overlay-1', 1);
  await boxesOn('main', TEAM - 1);
  await app.eval('overlay-1', '(window.e2eBefore = true)');
  const menu = menuDriver(desk, () => app, SHOTS);
  await menu.click('.ab-reset');
  await waitFor('armed', () => app.eval('main', `document.querySelector('.ab-reset').textContent === 'Sure?'`));
  await menu.click('.ab-reset');
  await waitFor('the satellite loaded again', async () => {
    try {
      return (await app.eval('overlay-1', "typeof window.e2eBefore === 'undefined' && document.readyState === 'complete'")) === true;
    } catch {
      return false;
    }
  }, { timeout: 20000, interval: 200 });
  await app.pageReady('main');
  await boxesOn('overlay-1', 0);
  await boxesOn('main', 0);
  for (const c of ['archer', 'mage', 'wizard', 'rogue']) {
    assert.equal(await stored('main', `avatarPlayer.v2.away.${c}`), null, `${c}'s record is gone (${id} was away)`);
  }
  await drawn('main');
  await desk.screenshot(resolve(SHOTS, '8-after-reset.png'));
});
