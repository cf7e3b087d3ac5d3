// A monitor unplugged and plugged back under sway. Debian's sway 1.7 cannot
// turn a headless output off, so this session's sway runs nested in another,
// each output a window there: closing that window unplugs the output, as
// pulling a cable does. Screenshots go to build/screenshots/wayland/sway-unplug/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor } from '../e2e/desktop.mjs';
import { Harness, seedTeam } from '../e2e/harness.mjs';
import { SwaySession } from '../e2e/sway.mjs';
import { boxesOn } from '../e2e/wayland-checks.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = resolve(ROOT, 'build/screenshots/wayland/sway-unplug');
const HOME = { w: 1280, h: 720 };
const SIDE = { x: 1280, w: 1024, h: 600 };

let sway;
let app;

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  sway = await SwaySession.start({ outputs: [HOME, SIDE], nested: true });
  await seedTeam(sway);
  app = await Harness.start(sway, {});
  await app.send('mute', 'cursor');
  await app.pageReady('main');
  await app.pageReady('overlay-1');
});

after(async () => {
  await app?.stop();
  await sway?.stop();
});

const overlays = async () => (await app.windows()).map((w) => w.label).sort();

test('an output unplugged takes its overlay away and the team stays; plugged back, an overlay covers it', async () => {
  await boxesOn(app, 'main', 4);
  await sway.screenshot(resolve(SHOTS, '1-two-outputs.png'));

  let from = app.mark();
  assert.ok(await sway.unplug(1), 'the nested output went');
  await app.expectLine('recall to the satellite', (l) => l.type === 'event' && l.event === 'recall' && l.to === 'overlay-1', { from, timeout: 15000 })
    .catch((e) => assert.fail(`${e.message}: exit ${JSON.stringify(app.exit)}`));
  await waitFor('overlay-1 retired', async () => !(await overlays()).includes('overlay-1'), { timeout: 15000 });
  await boxesOn(app, 'main', 4);
  assert.equal(app.exit, null, 'the program keeps running');
  await sway.screenshot(resolve(SHOTS, '2-unplugged-team-home.png'));

  from = app.mark();
  const name = await sway.replug(1);
  await app.expectLine('reconfigure after plugging back', (l) => l.type === 'event' && l.event === 'reconfigure', { from, timeout: 15000 });
  let w;
  await waitFor('an overlay covering the output again', async () => {
    w = (await app.windows()).find((o) => o.label !== 'main');
    return w?.mapped && w.x === SIDE.x && w.width === SIDE.w && w.height === SIDE.h && w.surface?.width === SIDE.w && w.entered?.x === SIDE.x;
  }, { timeout: 20000 }).catch((e) => assert.fail(`${e.message}: ${JSON.stringify(w)}; outputs ${JSON.stringify(sway.outputs)} + ${name}`));
  await app.pageReady(w.label);
  await sway.screenshot(resolve(SHOTS, '3-plugged-back.png'));
  await boxesOn(app, 'main', 4);
});
