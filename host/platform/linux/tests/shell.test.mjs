// The Linux shell's own real-window checks, beside the program-wide ones in
// test/e2e: tray registration with a tray host, and a hotkey another program
// already holds. Run: node --test host/platform/linux/tests/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, waitFor } from '../../../../test/e2e/desktop.mjs';
import { Harness, E2E_BINARY } from '../../../../test/e2e/harness.mjs';

const WATCHER = resolve(dirname(E2E_BINARY), 'brindlow-fake-sni-watcher');

let desk;

before(async () => {
  desk = await VirtualDesktop.start();
  await desk.layout([{ w: 480, h: 320 }]);
});

after(async () => {
  await desk?.stop();
});

function startWatcher() {
  const proc = desk.spawn(WATCHER, [], { stdout: 'pipe', env: { DBUS_SESSION_BUS_ADDRESS: desk.busAddress } });
  const w = { proc, out: '' };
  proc.stdout.on('data', (c) => { w.out += c; });
  return w;
}

test('the tray item registers with the tray host, whether it is there first or comes later', async (t) => {
  for (const watcherFirst of [true, false]) {
    await t.test(watcherFirst ? 'host already running' : 'host started later', async () => {
      let watcher = watcherFirst ? startWatcher() : null;
      if (watcher) await waitFor('the watcher on the bus', () => watcher.out.includes('watching'));
      const app = await Harness.start(desk);
      try {
        await app.send('mute', 'cursor');
        if (!watcher) watcher = startWatcher();
        const line = await waitFor('a registration', () => /registered \S+ (org\.kde\.StatusNotifierItem-\S+)/.exec(watcher.out));
        assert.match(line[1], new RegExp(`^org\\.kde\\.StatusNotifierItem-${app.proc.pid}-`));
      } finally {
        await app.stop();
        watcher.proc.kill();
      }
    });
  }
});

test('the hotkey works with Num Lock and Caps Lock on, and reports press then release', async () => {
  const app = await Harness.start(desk);
  try {
    for (const lock of [[], ['Num_Lock'], ['Caps_Lock'], ['Num_Lock', 'Caps_Lock']]) {
      for (const key of lock) await desk.x('xdotool', ['key', key]);
      const from = app.mark();
      await desk.x('xdotool', ['key', 'ctrl+grave']);
      await app.expectLine(`a release with ${lock.join('+') || 'no lock'}`,
        (l) => l.type === 'shortcut' && l.state === 'released', { from });
      assert.deepEqual(app.seen((l) => l.type === 'shortcut', from).map((l) => l.state), ['pressed', 'released']);
      for (const key of lock) await desk.x('xdotool', ['key', key]);
    }
  } finally {
    await app.stop();
  }
});

test('a hotkey another program holds is refused with a clear error, and the program runs on', async () => {
  const first = await Harness.start(desk);
  try {
    // Another copy of the program stands in for the other program: outside this
    // session's bus, or it would hand over to the first and end.
    const elsewhere = Object.create(desk, {
      env: { value: (extra) => ({ ...desk.env(extra), DBUS_SESSION_BUS_ADDRESS: `unix:path=${resolve(desk.dir, 'no-bus')}` }) },
    });
    const second = await Harness.start(elsewhere, { env: { XDG_DATA_HOME: resolve(desk.dir, 'second') } });
    try {
      assert.match(second.stderr, /failed to register global hide hotkey: the key combination is already taken by another program/);
      // readyState alone can be the blank document before the page commits.
      await waitFor('the page with its bridge', async () =>
        (await second.eval('main', "location.protocol === 'brindlow:' && typeof window.brindlowBridge")) === 'object',
      { timeout: 20000, interval: 200 });
      assert.equal(await second.eval('main', "window.brindlowBridge.invoke('set_hide_shortcut', { accelerator: 'CommandOrControl+Backquote' })"), false);
      assert.equal(await second.eval('main', "window.brindlowBridge.invoke('set_hide_shortcut', { accelerator: 'Control+Shift+F7' })"), true);
      assert.equal(second.exit, null);
    } finally {
      await second.stop();
    }
  } finally {
    await first.stop();
  }
});
