// Without a compositing manager the overlays cannot be see-through: each is
// cut down to what its page draws, and the desktop shows everywhere else. A
// compositor started or stopped while the program runs switches the mode.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, waitFor } from './desktop.mjs';
import { Harness, seedTeam } from './harness.mjs';

const run = promisify(execFile);
const SHOTS = resolve(dirname(fileURLToPath(import.meta.url)), '../../build/screenshots/shape');
const DESKTOP = [0x2e, 0x8b, 0x57];
const MONITORS = [{ x: 0, w: 800, h: 450 }, { x: 800, w: 640, h: 400 }];
let desk;
let app;

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  desk = await VirtualDesktop.start({ compositor: false });
  await desk.layout(MONITORS.map(({ w, h }) => ({ w, h })));
  await desk.x('xsetroot', ['-solid', '#2e8b57']);
  await seedTeam(desk);
  app = await Harness.start(desk);
  await app.send('mute', 'cursor');
  await app.pageReady('main');
  await app.pageReady('overlay-1');
});

after(async () => {
  await app?.stop();
  await desk?.stop();
});

// One monitor of a screenshot of the whole desktop, as RGB bytes; `file` names one already taken.
async function shot(m, file = null) {
  if (!file) {
    file = join(desk.dir, 'shot.png');
    await desk.screenshot(file);
  }
  const { stdout } = await run('convert', [file, '-crop', `${m.w}x${m.h}+${m.x}+0`, '+repage', '-depth', '8', 'rgb:-'],
    { encoding: 'buffer', maxBuffer: 64 << 20 });
  const isDesktop = (x, y) => {
    const i = (y * m.w + x) * 3;
    return DESKTOP.every((c, k) => Math.abs(stdout[i + k] - c) <= 2);
  };
  return { isDesktop };
}

// Champions' hit boxes and the HUD's ribbons, grown by `pad` CSS px (scale 1 here).
const drawnBoxes = (pad) => app.eval('main', `[...document.querySelectorAll('.hit, .ribbon')].map((el) => {
  const r = el.getBoundingClientRect();
  return r.width > 0 ? { x: r.x - ${pad}, y: r.y - ${pad}, w: r.width + ${2 * pad}, h: r.height + ${2 * pad} } : null;
}).filter(Boolean)`);

const inside = (boxes, x, y) => boxes.some((b) => x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h);

// Share of a monitor's pixels outside `boxes` that show the desktop (every 4th pixel each way).
function desktopShare(picture, m, boxes) {
  let outside = 0;
  let desktop = 0;
  for (let y = 0; y < m.h; y += 4) {
    for (let x = 0; x < m.w; x += 4) {
      if (inside(boxes, x, y)) continue;
      outside++;
      if (picture.isDesktop(x, y)) desktop++;
    }
  }
  return desktop / outside;
}

// Falling targets and their bursts may show anywhere: most of the sky must be desktop.
async function showsOnlyTheTeam() {
  const hits = await app.eval('main', `[...document.querySelectorAll('.hit')].map((el) => {
    const r = el.getBoundingClientRect();
    return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };
  })`);
  if (hits.length !== 4) return false;
  const boxes = await drawnBoxes(24);
  const home = await shot(MONITORS[0]);
  const satellite = await shot(MONITORS[1]);
  const sky = desktopShare(home, MONITORS[0], boxes);
  const other = desktopShare(satellite, MONITORS[1], []);
  const champions = hits.every((h) => !home.isDesktop(h.x, h.y));
  return sky > 0.9 && other > 0.9 && champions && { sky, other };
}

const windowShape = async (label) => {
  const win = (await app.windows()).find((w) => w.label === label);
  const info = await desk.x('xwininfo', ['-shape', '-id', String(win.xid)]);
  if (/No window shape defined/.test(info)) return 'whole';
  const m = /Window shape extents:\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/.exec(info);
  return m ? { w: +m[1], h: +m[2], x: +m[3], y: +m[4] } : info;
};

test('without a compositor the desktop shows everywhere but around the champions and the HUD', async () => {
  await waitFor('the line on standard error', () => /no compositing manager/.test(app.stderr));
  assert.equal(app.stderr.split('\n').filter((l) => /compositing manager/.test(l)).length, 1, app.stderr);
  await waitFor('only the team and the HUD to show', showsOnlyTheTeam, { timeout: 40000, interval: 500 });
  const home = await windowShape('main');
  assert.ok(home !== 'whole' && home.w < 800, `main is cut down: ${JSON.stringify(home)}`);
});

test('a champion dragged out over the desktop still follows the mouse', async () => {
  const box = async () => (await app.eval('main', `[...document.querySelectorAll('.hit')].map((el) => {
    const r = el.getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height };
  })`))[0];
  const b = await box();
  const x = Math.round(b.x + b.w / 2);
  const y = Math.round(b.y + b.h / 2);
  const from = app.mark();
  await desk.x('xdotool', ['mousemove', String(x), String(y)]);
  await app.expectLine('capture over the champion', (l) => l.type === 'ignore-mouse' && l.label === 'main' && l.ignore === false, { from });
  await desk.x('xdotool', ['mousedown', '1']);
  // Out over the sky, where the window shows nothing and the pointer's grab alone keeps the drag.
  for (let step = 1; step <= 10; step++) {
    await desk.x('xdotool', ['mousemove', String(x - step * 15), String(y - step * 12)]);
  }
  await desk.x('xdotool', ['mouseup', '1']);
  await waitFor('the champion to have moved with the mouse', async () => (await box()).x < b.x - 100);
});

// What a page draws besides the sky on `label`: its champions' hit boxes, the ribbons and the
// adventure note, grown by `pad` CSS px (scale 1 here).
const drawnOn = (label, pad) => app.eval(label, `[...document.querySelectorAll('.hit, .ribbon, .adventure-modal')].map((el) => {
  const r = el.getBoundingClientRect();
  return r.width > 0 ? { x: r.x - ${pad}, y: r.y - ${pad}, w: r.width + ${2 * pad}, h: r.height + ${2 * pad} } : null;
}).filter(Boolean)`);

const hitsOn = (label) => app.eval(label, `[...document.querySelectorAll('.hit')].map((el) => {
  const r = el.getBoundingClientRect();
  return { x: r.x, y: r.y, w: r.width, h: r.height, cx: r.x + r.width / 2, cy: r.y + r.height / 2 };
})`).catch(() => []);

test('a champion carried across the seam keeps the desktop showing on both monitors while the button is held', async (t) => {
  const [home, side] = MONITORS;
  const move = (x, y) => desk.x('xdotool', ['mousemove', String(Math.round(x)), String(Math.round(y))]);
  await waitFor('only the team and the HUD to show', showsOnlyTheTeam, { timeout: 40000, interval: 500 });
  const b = (await hitsOn('main')).reduce((a, c) => (c.cx > a.cx ? c : a));
  const y = Math.round(b.cy);
  const from = app.mark();
  await move(b.cx, y);
  await app.expectLine('capture over the champion', (l) => l.type === 'ignore-mouse' && l.label === 'main' && l.ignore === false, { from });
  await desk.x('xdotool', ['mousedown', '1']);
  for (let x = b.cx; x < home.w - 4; x += 15) await move(x, y);
  await move(home.w - 1, y);
  const crossed = await app.expectLine('cross_drag answered', (l) => l.type === 'command' && l.command === 'cross_drag', { from });
  assert.equal(crossed.reply, true);
  const hold = await app.expectLine('the satellite takes the pointer', (l) => l.type === 'hold-pointer', { from });
  assert.deepEqual([hold.label, hold.ok], ['overlay-1', true]);

  // On over the satellite's empty sky, where it shows nothing, the button still held.
  const dropX = 320;
  const dropY = 300;
  for (let x = 12; x <= dropX; x += 20) await move(side.x + x, y + ((dropY - y) * x) / dropX);
  await move(side.x + dropX, dropY);
  const carried = await waitFor('the champion under the pointer on the satellite', async () =>
    (await hitsOn('overlay-1')).find((h) => Math.abs(h.cx - dropX) < 12 && Math.abs(h.cy - dropY) < 60),
  { timeout: 15000, interval: 100 });

  const neverWhole = async () => {
    for (const [label, m] of [['main', home], ['overlay-1', side]]) {
      const shape = await windowShape(label);
      assert.ok(shape !== 'whole' && (shape.w < m.w || shape.h < m.h), `${label} never shown whole: ${JSON.stringify(shape)}`);
    }
  };
  await neverWhole();
  // Its model may still be loading on a satellite that never drew one: wait for it to be drawn.
  const file = join(SHOTS, 'crossing-held.png');
  const picture = await waitFor('the carried champion to show on the satellite', async () => {
    await desk.screenshot(file);
    const p = await shot(side, file);
    let drawn = 0;
    for (let yy = Math.round(carried.y); yy < carried.y + carried.h; yy += 2) {
      for (let xx = Math.round(carried.x); xx < carried.x + carried.w; xx += 2) if (!p.isDesktop(xx, yy)) drawn++;
    }
    return drawn > 10 && p;
  }, { timeout: 30000, interval: 500 });
  await neverWhole();
  const sky = desktopShare(picture, side, await drawnOn('overlay-1', 24));
  assert.ok(sky > 0.9, `the satellite shows the desktop, not black: ${sky}`);
  const homeSky = desktopShare(await shot(home, file), home, await drawnOn('main', 24));
  assert.ok(homeSky > 0.9, `the home monitor shows the desktop: ${homeSky}`);
  t.diagnostic(`desktop shown while held: satellite ${sky.toFixed(3)}, home ${homeSky.toFixed(3)}`);
  assert.equal(app.seen((l) => l.type === 'command' && l.command === 'end_cross_drag', from).length, 0, 'still held');

  const dropped = app.mark();
  await desk.x('xdotool', ['mouseup', '1']);
  await app.expectLine('the satellite ends the crossing', (l) => l.type === 'command' && l.label === 'overlay-1'
    && l.command === 'end_cross_drag', { from: dropped });
  await app.expectLine('the pointer let go', (l) => l.type === 'release-pointer', { from: dropped });
  await waitFor('the champion put down on the satellite', async () => (await hitsOn('overlay-1')).length === 1);

  // The note that greets an arrival closed, and the team home again, for the tests after this one.
  // Clicked where the user sees it: the note moves beside the champion put down, and the
  // window shows it there from its next picture on.
  const ok = await waitFor('the note\'s button on screen', async () => {
    const r = await app.eval('overlay-1', `(() => {
      const b = document.querySelector('.adv-ok')?.getBoundingClientRect();
      return b && { x: Math.round(b.x + b.width / 2), y: Math.round(b.y + b.height / 2) };
    })()`);
    return r && !(await shot(side)).isDesktop(r.x, r.y) && r;
  }, { timeout: 10000, interval: 200 });
  await move(side.x + ok.x, ok.y);
  await waitFor('the satellite takes the click', () => app.seen((l) => l.type === 'ignore-mouse'
    && l.label === 'overlay-1').at(-1)?.ignore === false);
  await desk.x('xdotool', ['click', '1']);
  await waitFor('the note closed', async () => !(await app.eval('overlay-1', "!!document.querySelector('.adventure-modal')")));
  await app.eval('main', "window.brindlowBridge.invoke('recall').then(() => true)");
  await waitFor('the team home again', async () => (await hitsOn('main')).length === 4, { timeout: 20000, interval: 200 });
});

test('a compositor started and stopped while running switches every overlay, and the pages go on', async () => {
  await app.eval('main', '(window.e2eKept = 42, true)');

  let from = app.mark();
  desk.startCompositor();
  await app.expectLine('the switch to a compositor', (l) => l.type === 'compositing' && l.composited === true, { from, timeout: 10000 });
  for (const label of ['main', 'overlay-1']) {
    await waitFor(`${label} shown whole`, async () => (await windowShape(label)) === 'whole');
  }

  from = app.mark();
  await desk.stopCompositor();
  await app.expectLine('the switch back', (l) => l.type === 'compositing' && l.composited === false, { from, timeout: 10000 });
  await waitFor('main cut down again', async () => (await windowShape('main')) !== 'whole');
  await waitFor('only the team and the HUD to show again', showsOnlyTheTeam, { timeout: 20000, interval: 500 });
  assert.equal(await app.eval('main', 'window.e2eKept'), 42, 'the page was not reloaded');
  assert.equal(app.stderr.split('\n').filter((l) => /compositing manager/.test(l)).length, 2, 'one line each time');
});
