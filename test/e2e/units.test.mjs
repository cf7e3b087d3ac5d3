// Champions on the real program's rail: a seeded team stands on the primary
// monitor and the overlay takes the mouse only over them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { VirtualDesktop, waitFor } from './desktop.mjs';
import { Harness, seedTeam } from './harness.mjs';

const TEAM = ['archer', 'mage', 'wizard', 'rogue'];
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
  desk = await VirtualDesktop.start();
  await desk.layout([{ w: 800, h: 450 }, { w: 640, h: 400 }]);
  // Seed the save, then start again so the home window deploys the team.
  await seedTeam(desk);
  app = await start();
});

after(async () => {
  await app?.stop();
  await desk?.stop();
});

const hitBoxes = (label) => app.eval(label, `[...document.querySelectorAll('.hit')].map((el) => {
  const r = el.getBoundingClientRect();
  return { x: r.x, y: r.y, w: r.width, h: r.height };
})`);

test('the seeded team stands on the home rail and nowhere else', async () => {
  const boxes = await waitFor('four champions on main', async () => {
    const b = await hitBoxes('main');
    return b.length === TEAM.length && b;
  }, { timeout: 30000, interval: 250 });
  for (const b of boxes) {
    assert.ok(b.w > 0 && b.h > 0, 'a hit box with area');
    assert.ok(b.y + b.h <= 450 && b.y + b.h > 450 * 0.6, `standing near the bottom: ${JSON.stringify(b)}`);
  }
  assert.deepEqual(await hitBoxes('overlay-1'), []);
  const report = app.seen((l) => l.type === 'command' && l.label === 'main' && l.command === 'update_hit_regions').at(-1);
  assert.ok(report.args.regions.length >= TEAM.length, 'their regions reached the host');
});

test('the overlay takes the mouse only over a champion', async () => {
  const [b] = await hitBoxes('main');
  const from = app.mark();
  await desk.x('xdotool', ['mousemove', String(Math.round(b.x + b.w / 2)), String(Math.round(b.y + b.h / 2))]);
  await app.expectLine('capture over the champion', (l) => l.type === 'ignore-mouse' && l.label === 'main' && l.ignore === false, { from });
  const from2 = app.mark();
  await desk.x('xdotool', ['mousemove', '400', '40']);
  await app.expectLine('pass-through over the sky', (l) => l.type === 'ignore-mouse' && l.label === 'main' && l.ignore === true, { from: from2 });
});
