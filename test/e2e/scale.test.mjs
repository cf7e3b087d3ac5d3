// Monitors with scale factor 2: each overlay still covers its monitor in
// physical pixels while its page works in CSS pixels, and a champion crosses
// the seam where the pointer does. Screenshots of the crossing go to
// build/screenshots/scale/.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, waitFor } from './desktop.mjs';
import { Harness, seedTeam } from './harness.mjs';
import { seamDriver } from './seam-driver.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = resolve(ROOT, 'build/screenshots/scale');
const SCALE = 2;
const ENV = { GDK_SCALE: String(SCALE) };

describe('one monitor', () => {
  let desk;
  let app;

  before(async () => {
    desk = await VirtualDesktop.start();
    await desk.layout([{ w: 800, h: 480 }]);
    // An owned champion, so no first-summon modal holds the whole window: the
    // save is written, then every later write of this run is dropped.
    const seed = await Harness.start(desk, { env: { GDK_SCALE: '2' } });
    await seed.pageReady('main');
    await seed.eval('main', `(localStorage.setItem('avatarPlayer.v2', '{"owned":{"archer":true}}'),
      Storage.prototype.setItem = () => {}, true)`);
    await seed.stop();
    app = await Harness.start(desk, { env: { GDK_SCALE: '2' } });
    await app.pageReady('main');
    await waitFor('the champion on the rail', async () => (await app.eval('main', `document.querySelectorAll('.hit').length`)) === 1,
      { timeout: 30000, interval: 200 });
  });

  after(async () => {
    await app?.stop();
    await desk?.stop();
  });

  test('the page gets the cursor and reports regions in CSS pixels', async () => {
    const win = await waitFor('the overlay', async () => (await app.windows()).find((w) => w.label === 'main' && w.mapped));
    assert.deepEqual([win.x, win.y, win.width, win.height], [0, 0, 800, 480]);
    assert.deepEqual(await app.eval('main', '[innerWidth, innerHeight, devicePixelRatio]'), [400, 240, 2]);

    // The host sends the cursor only when it changes: record what the page hears.
    await app.eval('main', "(window.brindlowBridge.listen('cursor', (p) => { window.e2eCursor = p; }), true)");
    await desk.x('xdotool', ['mousemove', '301', '101']);
    await desk.x('xdotool', ['mousemove', '300', '100']);
    await waitFor('the page to hear the cursor', async () =>
      JSON.stringify(await app.eval('main', 'window.e2eCursor ?? null')) === JSON.stringify([150, 50, 'main']));

    // A region at CSS (140, 40) 20 x 20 covers physical (280..320, 80..120). The
    // page reports its own set whenever its champion's box moves, which replaces
    // this one: report it again until the host has seen it under the cursor.
    const from = app.mark();
    const captured = () => app.seen((l) => l.type === 'ignore-mouse' && l.label === 'main' && l.ignore === false, from).length > 0;
    await waitFor('capture over the region', async () => {
      await app.eval('main', "window.brindlowBridge.invoke('update_hit_regions', { regions: [{ x: 140, y: 40, w: 20, h: 20 }] }).then(() => true)");
      return captured();
    }, { timeout: 15000, interval: 50 });
    // The page's own report may already have set it passing through before the
    // move: wait for the state, not for a fresh line.
    await desk.x('xdotool', ['mousemove', '340', '100']);
    await waitFor('pass-through beside it', () =>
      app.seen((l) => l.type === 'ignore-mouse' && l.label === 'main', from).at(-1)?.ignore === true);
  });

  test('the champion takes the pointer where it is drawn, and a right click on it opens its menu', async () => {
    const b = await app.eval('main', `(() => { const r = document.querySelector('.hit').getBoundingClientRect();
      return { cx: r.x + r.width / 2, cy: r.y + r.height / 2 }; })()`);
    // CSS pixels to the desktop's physical ones.
    const [x, y] = [Math.round(b.cx * 2), Math.round(b.cy * 2)];
    await desk.x('xdotool', ['mousemove', String(x + 3), String(y + 3)]);
    await desk.x('xdotool', ['mousemove', String(x), String(y)]);
    await waitFor('capture over the champion', () =>
      app.seen((l) => l.type === 'ignore-mouse' && l.label === 'main').at(-1)?.ignore === false, { timeout: 10000 });
    await desk.x('xdotool', ['click', '3']);
    await waitFor('its menu', () => app.eval('main', "!!document.querySelector('.cm-panel')"), { timeout: 10000, interval: 100 });
  });
});

describe('two monitors side by side', () => {
  const HOME = { w: 1600, h: 900 };
  const SIDE = { w: 1280, h: 720 };
  let desk;
  let app;
  const seam = seamDriver(() => desk, () => app, { homeW: HOME.w, scale: SCALE, shot: (name) => resolve(SHOTS, name) });
  const { hitBoxes, boxesOn, move, moveIn, untilCaptures, lastRegions, release, drawn, onScreen } = seam;
  /** The part of a champion's hit box its figure fills, above the stat bars. */
  const figureOf = (box) => ({ x: box.x, y: box.y, w: box.w, h: box.h * 0.6 });

  before(async () => {
    mkdirSync(SHOTS, { recursive: true });
    desk = await VirtualDesktop.start();
    await desk.x('xsetroot', ['-solid', '#35546b']).catch(() => {});
    await desk.layout([HOME, SIDE]);
    await seedTeam(desk, ENV, { owned: { archer: true } });
    app = await Harness.start(desk, { env: ENV });
    await app.send('mute', 'cursor');
    await app.pageReady('main');
    await app.pageReady('overlay-1');
    await boxesOn('main', 1);
  });

  after(async () => {
    await app?.stop();
    await desk?.stop();
  });

  /**
   * Has `label`'s page note the clientX of every pointer move before its drag
   * sees it, and the one a crossing was asked at: the bridge object is frozen,
   * so the note is taken where its command leaves the page.
   */
  const watchCrossing = (label) => app.eval(label, `(() => {
    window.e2eLastX = null;
    window.e2eCrossAt = null;
    addEventListener('mousemove', (e) => { window.e2eLastX = e.clientX; }, true);
    const channel = Object.getPrototypeOf(window.webkit.messageHandlers.brindlow);
    const post = channel.postMessage;
    channel.postMessage = function (m) {
      if (window.e2eCrossAt === null && JSON.parse(m).command === 'cross_drag') window.e2eCrossAt = window.e2eLastX;
      return post.call(this, m);
    };
    return true;
  })()`);

  /**
   * Steps the held pointer one CSS px (SCALE physical px) at a time along
   * physical `xs` at CSS height `y` of `label`'s page, each step once the page
   * has seen the one before, until the page asks to cross. Returns the
   * physical x of that step and the clientX the page asked at.
   */
  async function stepUntilCross(label, xs, y) {
    const ox = label === 'main' ? 0 : HOME.w;
    for (const x of xs) {
      await move(x, y * SCALE);
      const seen = await waitFor(`${label} to see the pointer at ${x}`, async () => {
        const s = await app.eval(label, '({ last: window.e2eLastX, at: window.e2eCrossAt })');
        return (s.at !== null || s.last === (x - ox) / SCALE) && s;
      }, { timeout: 10000 });
      if (seen.at !== null) return { physical: x, css: seen.at };
    }
    return assert.fail(`${label} never asked to cross along ${xs[0]}..${xs.at(-1)}`);
  }

  /**
   * Presses on the one champion of `label`'s page, its crossing watched.
   * Returns its box and where the lines of the drag start.
   */
  async function grabTheChampion(label) {
    const [b] = await boxesOn(label, 1);
    await watchCrossing(label);
    const from = app.mark();
    await moveIn(label, b.cx, b.cy);
    await untilCaptures(label, true);
    await desk.x('xdotool', ['mousedown', '1']);
    return { b, from };
  }

  const range = (from, to, step) => Array.from({ length: Math.floor((to - from) / step) + 1 }, (_, i) => from + i * step);

  test('each overlay covers its own monitor in physical pixels, its page works in CSS pixels', async () => {
    const wins = await waitFor('both overlays', async () => {
      const all = await app.windows();
      const main = all.find((w) => w.label === 'main' && w.mapped);
      const side = all.find((w) => w.label === 'overlay-1' && w.mapped);
      return main && side && { main, side };
    });
    assert.deepEqual([wins.main.x, wins.main.y, wins.main.width, wins.main.height], [0, 0, HOME.w, HOME.h]);
    assert.deepEqual([wins.side.x, wins.side.y, wins.side.width, wins.side.height], [HOME.w, 0, SIDE.w, SIDE.h]);
    assert.deepEqual(await app.eval('main', '[innerWidth, innerHeight, devicePixelRatio]'), [HOME.w / SCALE, HOME.h / SCALE, SCALE]);
    assert.deepEqual(await app.eval('overlay-1', '[innerWidth, innerHeight, devicePixelRatio]'), [SIDE.w / SCALE, SIDE.h / SCALE, SCALE]);
  });

  let landed;

  test('a champion dragged over the seam crosses at its last pixels and lands under the pointer', async (t) => {
    const { b, from } = await grabTheChampion('main');
    // Briskly to 40 px short of the seam, then one CSS px at a time.
    for (const x of range(Math.round(b.cx * SCALE), HOME.w - 40, 30)) await move(x, b.cy * SCALE);
    const crossed = await stepUntilCross('main', [...range(HOME.w - 40, HOME.w - SCALE, SCALE), HOME.w - 1], b.cy);
    t.diagnostic(`home ${HOME.w}x${HOME.h}, satellite ${SIDE.w}x${SIDE.h} at scale ${SCALE}: crossed with the pointer at `
      + `x ${crossed.physical} physical, clientX ${crossed.css} CSS (seam at ${HOME.w} / ${HOME.w / SCALE})`);
    // The drag hands over within a few world hundredths of the edge: a few CSS px.
    assert.ok(HOME.w - crossed.physical <= 8 * SCALE, `crossed ${HOME.w - crossed.physical} physical px short of the seam`);
    assert.equal(crossed.css, Math.floor(crossed.physical / SCALE), 'the page saw the pointer in CSS px');
    const asked = await app.expectLine('cross_drag answered', (l) => l.type === 'command' && l.label === 'main'
      && l.command === 'cross_drag', { from });
    assert.equal(asked.reply, true, 'the host took the champion');
    await app.expectLine('the satellite captures for the crossing',
      (l) => l.type === 'ignore-mouse' && l.label === 'overlay-1' && l.ignore === false, { from });

    // On over the satellite, still held: it follows the pointer.
    const drop = { x: 400, y: b.cy };
    await moveIn('overlay-1', 12, drop.y);
    await boxesOn('overlay-1', 1);
    for (let x = 12; x <= drop.x; x += 20) await moveIn('overlay-1', x, drop.y);
    await moveIn('overlay-1', drop.x, drop.y);
    const held = await waitFor('the champion under the pointer on the satellite', async () => {
      const [s] = await hitBoxes('overlay-1');
      return s && Math.abs(s.cx - drop.x) <= 3 && s;
    }, { timeout: 15000, interval: 100 }).catch(async () => assert.fail(`pointer at ${drop.x}: ${JSON.stringify(await hitBoxes('overlay-1'))}`));
    t.diagnostic(`held at CSS ${drop.x}: box centre ${held.cx.toFixed(1)}, ${(held.cx - drop.x).toFixed(1)} CSS px off`);
    await drawn('overlay-1');
    await onScreen('the champion under the pointer', 'overlay-1', figureOf(held));
    await desk.screenshot(resolve(SHOTS, '1-mid-drag-on-satellite.png'));

    await release(from);
    assert.deepEqual(await boxesOn('main', 0), []);
    const [side] = await boxesOn('overlay-1', 1);
    assert.ok(Math.abs(side.cx - held.cx) < 3, `put down where it was let go: ${JSON.stringify(side)} vs ${JSON.stringify(held)}`);
    landed = side;
  });

  test('the satellite reports its regions in CSS pixels and takes the mouse over the champion only', async () => {
    // Away from everything: the satellite goes back to its regions.
    await moveIn('overlay-1', 30, 30);
    await untilCaptures('overlay-1', false);
    const regions = lastRegions('overlay-1');
    assert.ok(regions.every((r) => r.x >= 0 && r.y >= 0 && r.x + r.w <= SIDE.w / SCALE && r.y + r.h <= SIDE.h / SCALE),
      `inside the page's CSS size: ${JSON.stringify(regions)}`);
    assert.ok(regions.some((r) => Math.abs(r.x + r.w / 2 - landed.cx) < 2 && Math.abs(r.y + r.h / 2 - landed.cy) < 2),
      `the champion's hit box is a region: ${JSON.stringify(regions)} vs ${JSON.stringify(landed)}`);
    await moveIn('overlay-1', landed.cx, landed.cy);
    await untilCaptures('overlay-1', true);
    // Where the box would be with its CSS px taken as physical ones: nothing there.
    await move(HOME.w + landed.cx, landed.cy);
    await untilCaptures('overlay-1', false);
  });

  test('dragged back over the seam, the champion crosses at the satellite\'s first pixels and lands home', async (t) => {
    const { b, from } = await grabTheChampion('overlay-1');
    for (let x = Math.round(HOME.w + b.cx * SCALE); x > HOME.w + 40; x -= 30) await move(x, b.cy * SCALE);
    const crossed = await stepUntilCross('overlay-1', range(-40, 0, SCALE).map((d) => HOME.w - d), b.cy);
    t.diagnostic(`crossed back with the pointer at x ${crossed.physical} physical, clientX ${crossed.css} CSS of the satellite`);
    assert.ok(crossed.physical - HOME.w < 8 * SCALE, `crossed ${crossed.physical - HOME.w} physical px past the seam`);
    const asked = await app.expectLine('cross_drag answered', (l) => l.type === 'command' && l.label === 'overlay-1'
      && l.command === 'cross_drag', { from });
    assert.equal(asked.reply, true, 'the host took the champion');
    assert.equal(asked.args.dir, 'left');

    const drop = { x: 560, y: b.cy };
    await moveIn('main', HOME.w / SCALE - 12, drop.y);
    await boxesOn('main', 1);
    for (let x = HOME.w / SCALE - 12; x >= drop.x; x -= 20) await moveIn('main', x, drop.y);
    await moveIn('main', drop.x, drop.y);
    const held = await waitFor('the champion under the pointer at home', async () => {
      const [h] = await hitBoxes('main');
      return h && Math.abs(h.cx - drop.x) <= 3 && h;
    }, { timeout: 15000, interval: 100 }).catch(async () => assert.fail(`pointer at ${drop.x}: ${JSON.stringify(await hitBoxes('main'))}`));
    t.diagnostic(`held at CSS ${drop.x} at home: box centre ${held.cx.toFixed(1)}, ${(held.cx - drop.x).toFixed(1)} CSS px off`);
    await desk.x('xdotool', ['mouseup', '1']);
    await app.expectLine('the home window ends the crossing', (l) => l.type === 'command' && l.label === 'main'
      && l.command === 'end_cross_drag', { from });
    await boxesOn('overlay-1', 0);
    const [home] = await boxesOn('main', 1);
    assert.ok(Math.abs(home.cx - held.cx) < 3, `put down where it was let go: ${JSON.stringify(home)}`);
    await moveIn('main', home.cx + 60, 40);
    await drawn('main');
    await onScreen('the champion back home', 'main', figureOf(home));
    await desk.screenshot(resolve(SHOTS, '2-after-return.png'));
  });
});
