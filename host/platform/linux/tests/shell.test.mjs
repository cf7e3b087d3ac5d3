// The Linux shell's own real-window checks, beside the program-wide ones in
// test/e2e: tray registration with a tray host, and a hotkey another program
// already holds, the desktop portal's global shortcuts in a Wayland session.
// Run: node --test host/platform/linux/tests/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, waitFor } from '../../../../test/e2e/desktop.mjs';
import { Harness, E2E_BINARY } from '../../../../test/e2e/harness.mjs';

const WATCHER = resolve(dirname(E2E_BINARY), 'brindlow-fake-sni-watcher');
const PORTAL = resolve(dirname(E2E_BINARY), 'brindlow-fake-portal');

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

// A portal offering GlobalShortcuts on the desktop's bus; `send` types a line
// on its stdin (activate/deactivate <id>).
async function startPortal() {
  const proc = spawn(PORTAL, [], { stdio: ['pipe', 'pipe', 'inherit'],
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: desk.busAddress } });
  const p = { proc, out: '', send: (line) => proc.stdin.write(`${line}\n`) };
  proc.stdout.on('data', (c) => { p.out += c; });
  await waitFor('the portal on the bus', () => p.out.includes('portal\n'));
  return p;
}

test('in a Wayland session the hide hotkey goes through the portal where it offers global shortcuts', async (t) => {
  // XWayland: an X11 display, but the session is Wayland's and a grab would
  // hear only keys typed into X11 windows.
  const wayland = { XDG_SESSION_TYPE: 'wayland' };
  const reach = (app) => app.eval('main', "window.brindlowBridge.invoke('get_window_config').then((r) => r.hotkey)");

  await t.test('without the portal the page is told the hotkey is the bound command', async () => {
    const app = await Harness.start(desk, { env: wayland });
    try {
      await app.pageReady('main');
      assert.equal(await reach(app), 'command');
    } finally {
      await app.stop();
    }
  });

  await t.test('the portal binds the chord, its presses toggle the world once each, a rebinding reaches it', async () => {
    const portal = await startPortal();
    const app = await Harness.start(desk, { env: wayland });
    try {
      await app.send('mute', 'cursor');
      await app.pageReady('main');
      assert.equal(await reach(app), 'portal');
      await waitFor('the default chord bound', () => portal.out.includes('bound toggle-world CTRL+grave\n'));
      assert.doesNotMatch(portal.out, /unknown session/);

      const from = app.mark();
      portal.send('activate toggle-world');
      portal.send('activate toggle-world');  // a key held down repeats
      portal.send('deactivate toggle-world');
      await app.expectLine('the release', (l) => l.type === 'shortcut' && l.state === 'released', { from });
      assert.deepEqual(app.seen((l) => l.type === 'shortcut', from).map((l) => l.state), ['pressed', 'released']);
      assert.equal(app.seen((l) => l.type === 'event' && l.event === 'toggle-peek' && l.to === '*', from).length, 1);

      assert.equal(await app.eval('main',
        "window.brindlowBridge.invoke('set_hide_shortcut', { accelerator: 'CommandOrControl+Alt+K' })"), true);
      await waitFor('the new chord bound', () => portal.out.includes('bound toggle-world CTRL+ALT+k\n'));
      // The X11 grab is not taken beside it: the chord would toggle twice.
      const before = app.mark();
      await desk.x('xdotool', ['key', 'ctrl+alt+k']);
      portal.send('activate toggle-world');
      portal.send('deactivate toggle-world');
      await app.expectLine('the release', (l) => l.type === 'shortcut' && l.state === 'released', { from: before });
      assert.equal(app.seen((l) => l.type === 'event' && l.event === 'toggle-peek', before).length, 1);
    } finally {
      await app.stop();
      portal.proc.kill();
    }
  });
});
