// Starting, stopping and what survives a restart.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { VirtualDesktop } from './desktop.mjs';
import { Harness } from './harness.mjs';

let desk;

before(async () => {
  desk = await VirtualDesktop.start();
  await desk.layout([{ w: 480, h: 320 }, { w: 480, h: 320 }]);
});

after(async () => {
  await desk?.stop();
});

async function started() {
  const app = await Harness.start(desk);
  await app.send('mute', 'cursor');
  await app.pageReady('main');
  await app.pageReady('overlay-1');
  return app;
}

test('closing any overlay ends the program with exit code 0', async (t) => {
  const cases = [
    ['the window manager closes the satellite', (app) => app.send('close', 'overlay-1')],
    ['the window manager closes the home window', (app) => app.send('close', 'main')],
    ['the page closes its own window', (app) => app.eval('overlay-1', '(setTimeout(() => window.close(), 0), true)')],
  ];
  for (const [name, close] of cases) {
    await t.test(name, async () => {
      const app = await started();
      await close(app);
      const exit = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r('still running'), 15000))]);
      if (exit === 'still running') await app.stop();
      assert.deepEqual(exit, { code: 0, signal: null });
    });
  }
});

test('local storage survives a restart', async () => {
  let app = await started();
  await app.eval('main', "(localStorage.setItem('e2e.persist', 'kept'), true)");
  await app.send('close', 'main');
  await app.exited;
  app = await started();
  try {
    assert.equal(await app.eval('overlay-1', "localStorage.getItem('e2e.persist')"), 'kept');
  } finally {
    await app.stop();
  }
});
