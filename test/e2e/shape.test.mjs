// Without a compositing manager the overlays cannot be see-through: each is
// cut down to what its page draws, and the desktop shows everywhere else. A
// compositor started or stopped while the program runs switches the mode.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { join } from 'node:path';
import { VirtualDesktop, waitFor } from './desktop.mjs';
import { Harness, seedTeam } from './harness.mjs';

const run = promisify(execFile);
const DESKTOP = [0x2e, 0x8b, 0x57];
const MONITORS = [{ x: 0, w: 800, h: 450 }, { x: 800, w: 640, h: 400 }];
let desk;
let app;

before(async () => {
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

// One monitor of a screenshot of the whole desktop, as RGB bytes.
async function shot(m) {
  const file = join(desk.dir, 'shot.png');
  await desk.screenshot(file);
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
