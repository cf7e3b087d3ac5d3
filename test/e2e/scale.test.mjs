// A monitor with scale factor 2: the overlay still covers it in physical
// pixels while its page works in CSS pixels.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { VirtualDesktop, waitFor } from './desktop.mjs';
import { Harness } from './harness.mjs';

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
