// The program beside the user's own windows, under real window managers: it
// never takes the keyboard by appearing, stays above and out of the window
// lists, steps aside for a full-screen window, runs once per session and
// writes its login entry.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { VirtualDesktop, waitFor } from './desktop.mjs';
import { Harness, E2E_BINARY } from './harness.mjs';

const MAIN = { w: 640, h: 400 };
const SIDE = { w: 480, h: 360 };

const WINDOW_MANAGERS = [
  ['openbox', ['--sm-disable']],
  ['xfwm4', ['--compositor=off', '--sm-client-disable']],
];

// One property of a window (or the root) as xprop prints it after its name
// ("NAME(TYPE) = value", or "NAME(WINDOW): window id # 0x..."); null when unset.
async function prop(desk, name, id) {
  const args = id ? ['-id', String(id), name] : ['-root', name];
  const out = (await desk.x('xprop', args)).trim();
  const m = /^[^(]*\([^)]*\)(?: = |: )(.*)$/s.exec(out);
  return m ? m[1].replace(/window id # /g, '').trim() : null;
}

const ids = (text) => (text ?? '').split(',').map((s) => parseInt(s.trim(), 16)).filter((n) => !Number.isNaN(n));
const active = async (desk) => ids(await prop(desk, '_NET_ACTIVE_WINDOW'))[0] ?? 0;

async function startWindowManager(desk, [cmd, args]) {
  desk.spawn(cmd, args, { env: { DBUS_SESSION_BUS_ADDRESS: desk.busAddress, HOME: desk.home } });
  await waitFor(`${cmd} to manage the screen`, async () => (await prop(desk, '_NET_SUPPORTING_WM_CHECK')) !== null, {
    timeout: 20000,
  });
}

// A client the user is typing in: managed, active, its id known. A window
// manager that has only just started may miss a window mapped while it was
// still taking over the screen: such a client is started again.
async function startClient(desk, title, x = 60) {
  for (let attempt = 1; ; attempt++) {
    const proc = desk.spawn('xmessage', ['-geometry', `+${x}+60`, '-name', title, '-title', title, 'typing here']);
    const id = await waitFor(`client ${title}`, async () => {
      const out = await desk.x('xdotool', ['search', '--name', `^${title}$`]).catch(() => '');
      return parseInt(out.trim().split('\n')[0], 10) || null;
    });
    const managed = await waitFor(`client ${title} managed`, async () => ids(await prop(desk, '_NET_CLIENT_LIST')).includes(id),
      { timeout: 10000 }).then(() => true, (e) => {
      if (attempt >= 3) throw e;
      return false;
    });
    if (!managed) {
      proc.kill();
      await waitFor(`client ${title} gone`, async () => !(await desk.x('xdotool', ['search', '--name', `^${title}$`]).catch(() => '')).trim());
      continue;
    }
    await desk.x('wmctrl', ['-i', '-a', String(id)]);
    await waitFor(`client ${title} active`, async () => (await active(desk)) === id);
    return id;
  }
}

async function overlayIds(app) {
  return Object.fromEntries((await app.windows()).map((w) => [w.label, w.xid]));
}

// Every overlay managed by the window manager, mapped, and its page started.
async function overlaysManaged(desk, app, labels) {
  return waitFor(`${labels.join(', ')} managed`, async () => {
    const wins = await app.windows();
    const clients = ids(await prop(desk, '_NET_CLIENT_LIST'));
    const ours = labels.map((l) => wins.find((w) => w.label === l));
    return ours.every((w) => w?.mapped && clients.includes(w.xid)) && Object.fromEntries(ours.map((w) => [w.label, w.xid]));
  }, { timeout: 20000 });
}

for (const wm of WINDOW_MANAGERS) {
  test(`under ${wm[0]}`, async (t) => {
    const desk = await VirtualDesktop.start();
    let app;
    t.after(async () => {
      await app?.stop();
      await desk.stop();
    });
    await desk.layout([MAIN, SIDE]);
    await startWindowManager(desk, wm);
    const client = await startClient(desk, `typing-${wm[0]}`);

    app = await Harness.start(desk);
    await app.send('mute', 'cursor');
    await app.pageReady('main');
    await app.pageReady('overlay-1');
    let xids = await overlaysManaged(desk, app, ['main', 'overlay-1']);

    await t.test('starting leaves the focus with the client', async () => {
      assert.equal(await active(desk), client);
    });

    await t.test('the overlays stay above, on every workspace, out of the task bar and the normal windows', async () => {
      const stacking = ids(await prop(desk, '_NET_CLIENT_LIST_STACKING'));
      for (const [label, xid] of Object.entries(xids)) {
        assert.ok(stacking.indexOf(xid) > stacking.indexOf(client), `${label} stacked above the client`);
        const type = await prop(desk, '_NET_WM_WINDOW_TYPE', xid);
        assert.doesNotMatch(type, /_NET_WM_WINDOW_TYPE_NORMAL/, `${label}: ${type}`);
        const state = await prop(desk, '_NET_WM_STATE', xid);
        for (const s of ['ABOVE', 'SKIP_TASKBAR', 'SKIP_PAGER']) assert.match(state, new RegExp(`_NET_WM_STATE_${s}`), `${label}: ${state}`);
        assert.equal(await prop(desk, '_NET_WM_DESKTOP', xid), '4294967295', `${label} on every workspace`);
      }
    });

    await t.test('unplugging and replugging a monitor leaves the focus with the client', async () => {
      const from = app.mark();
      await desk.unplug(1);
      await app.expectLine('the satellite retired', (l) => l.type === 'destroy' && l.label === 'overlay-1', { from, timeout: 15000 });
      await desk.layout([MAIN, SIDE]);
      await app.pageReady('overlay-1');
      xids = await overlaysManaged(desk, app, ['main', 'overlay-1']);
      assert.equal(await active(desk), client);
    });

    await t.test('a click into a region takes the focus; releasing it gives the focus back', async () => {
      // The host logs a switch only when the state changes (and only once it is in
      // place): the latest line tells whether the overlay takes the click now.
      const capturing = () => app.seen((l) => l.type === 'ignore-mouse' && l.label === 'main').at(-1)?.ignore === false;
      // The page reports its own regions again whenever its layout moves, which
      // replaces the box set here: a click that the window let through for that
      // reason is tried again with the box back; one it took must focus it.
      for (let attempt = 1; ; attempt++) {
        await app.eval('main', "window.brindlowBridge.invoke('update_hit_regions', { regions: [{ x: 0, y: 0, w: 200, h: 100 }] }).then(() => true)");
        await app.send('unmute', 'cursor');
        await desk.x('xdotool', ['mousemove', '300', '50']);
        await desk.x('xdotool', ['mousemove', '100', '50']);
        await waitFor('main capturing', capturing, { timeout: 10000 });
        await app.send('mute', 'cursor');
        await desk.x('xdotool', ['click', '1']);
        try {
          await waitFor('the overlay active after the click', async () => (await active(desk)) === xids.main);
          break;
        } catch (err) {
          if (attempt === 3 || capturing()) throw err;
        }
      }
      await app.eval('main', "window.brindlowBridge.invoke('release_focus').then(() => true)");
      await waitFor('the client active again', async () => (await active(desk)) === client);
      await app.eval('main', "window.brindlowBridge.invoke('update_hit_regions', { regions: [] }).then(() => true)");
    });

    await t.test('a full-screen client sends its monitor\'s overlay away until it leaves full-screen', async () => {
      // A second client, asked for on the satellite's monitor (openbox puts it there; xfwm4 keeps new
      // windows on the first monitor of this virtual desktop): its overlay is the one that goes.
      const player = await startClient(desk, `player-${wm[0]}`, MAIN.w + 60);
      const from = app.mark();
      await desk.x('wmctrl', ['-i', '-r', String(player), '-b', 'add,fullscreen']);
      const full = await app.expectLine('the full-screen bounds', (l) => l.type === 'fullscreen' && l.rect, { from, timeout: 10000 });
      const [gone, stays] = full.rect.x >= MAIN.w ? ['overlay-1', 'main'] : ['main', 'overlay-1'];
      if (wm[0] === 'openbox') assert.equal(gone, 'overlay-1');
      await app.expectLine(`${gone} hidden`, (l) => l.type === 'shown' && l.label === gone && !l.shown, { from, timeout: 10000 });
      await app.expectLine('the game paused', (l) => l.type === 'event' && l.event === 'step-aside' && l.to === 'main' && l.payload?.paused === true, { from });
      await waitFor(`${gone} unmapped`, async () => !(await app.windows()).find((w) => w.label === gone).mapped);
      assert.ok((await app.windows()).find((w) => w.label === stays).mapped, `${stays} stays`);

      const back = app.mark();
      await desk.x('wmctrl', ['-i', '-r', String(player), '-b', 'remove,fullscreen']);
      await app.expectLine(`${gone} shown`, (l) => l.type === 'shown' && l.label === gone && l.shown, { from: back, timeout: 10000 });
      await app.expectLine('the game goes on', (l) => l.type === 'event' && l.event === 'step-aside' && l.payload?.paused === false, { from: back });
      await waitFor(`${gone} mapped`, async () => (await app.windows()).find((w) => w.label === gone).mapped);
      assert.equal(await active(desk), player, 'coming back takes no focus');
    });
  });
}

test('one running copy per session, and its login entry', async (t) => {
  const desk = await VirtualDesktop.start();
  let app;
  t.after(async () => {
    await app?.stop();
    await desk.stop();
  });
  await desk.layout([MAIN]);
  app = await Harness.start(desk);
  await app.send('mute', 'cursor');
  await app.pageReady('main');
  assert.ok(app.seen((l) => l.type === 'instance' && l.claim === 'first').length);

  await t.test('a second start exits 0 and the first opens its menu', async () => {
    const from = app.mark();
    const second = await Harness.start(desk, { ready: false });
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    assert.ok(second.seen((l) => l.type === 'instance' && l.claim === 'already-running').length);
    assert.equal(second.seen((l) => l.type === 'starting').length, 0, 'no second shell');
    await app.expectLine('ui-open-menu on the home window', (l) => l.type === 'event' && l.event === 'ui-open-menu' && l.to === 'main', { from });
    assert.deepEqual((await app.windows()).map((w) => w.label), ['main']);
  });

  await t.test('the login entry is written and removed', async () => {
    const entry = join(desk.home, '.config/autostart/brindlow.desktop');
    const invoke = (cmd, args) => app.eval('main', `window.brindlowBridge.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args ?? {})})`);
    assert.equal(await invoke('get_autostart'), false);
    assert.equal(await invoke('set_autostart', { enabled: true }), true);
    const text = readFileSync(entry, 'utf8');
    assert.match(text, new RegExp(`^Exec="${E2E_BINARY.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}"$`, 'm'));
    assert.equal(await invoke('get_autostart'), true);
    assert.equal(await invoke('set_autostart', { enabled: false }), false);
    assert.equal(existsSync(entry), false);
  });
});

test('without a session bus the program runs as before', async (t) => {
  const desk = await VirtualDesktop.start({ dbus: false });
  let app;
  t.after(async () => {
    await app?.stop();
    await desk.stop();
  });
  await desk.layout([MAIN]);
  // A session address that leads nowhere, so no bus is started on demand either.
  desk.busAddress = `unix:path=${join(desk.dir, 'no-bus')}`;
  app = await Harness.start(desk);
  await app.pageReady('main');
  assert.ok(app.seen((l) => l.type === 'instance' && l.claim === 'no-session-bus').length);
});
