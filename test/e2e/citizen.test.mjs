// The program beside the user's own windows, under real window managers: it
// takes the keyboard only while a page needs keys (never by appearing, never
// for a click or a drag), stays above and out of the window lists, steps aside
// for a full-screen window whether it is active or not, runs once per session
// and writes its login entry.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { execFile } from 'node:child_process';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, sleep, waitFor } from './desktop.mjs';
import { Harness, E2E_BINARY, seedTeam } from './harness.mjs';
import { menuDriver } from './menu-driver.mjs';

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

    // GTK 3 sees only the dummy driver's first output (every GDK program here reports one
    // 640 x 400 monitor and screen; RandR itself lists both), and xfwm4 takes its screen size
    // from GTK: it keeps every window inside that first monitor, ours included. Still run, not counted.
    const xfwm4 = wm[0] === 'xfwm4' && "xfwm4 sees only the dummy driver's first monitor on this desktop";
    await t.test('a monitor plugged back within 0.3 s gets an overlay that covers it exactly', { todo: xfwm4 }, async () => {
      // The overlays' geometry as the X server has it: outer corner and size.
      const geometry = async (label) => {
        const win = (await app.windows()).find((w) => w.label === label);
        if (!win) return null;
        const info = await desk.x('xwininfo', ['-id', String(win.xid)]);
        const n = (what) => parseInt(new RegExp(`${what}:\\s+(-?\\d+)`).exec(info)?.[1] ?? 'NaN', 10);
        return { x: n('Absolute upper-left X'), y: n('Absolute upper-left Y'), w: n('Width'), h: n('Height') };
      };
      const want = { main: { x: 0, y: 0, w: MAIN.w, h: MAIN.h }, 'overlay-1': { x: MAIN.w, y: 0, w: SIDE.w, h: SIDE.h } };
      const covered = async () => {
        for (const [label, g] of Object.entries(want)) {
          if (JSON.stringify(await geometry(label)) !== JSON.stringify(g)) return false;
        }
        return true;
      };
      for (const gap of [0, 150, 300]) {
        await desk.unplug(1);
        await sleep(gap); // how long the monitor is away is what is tested here
        await desk.layout([MAIN, SIDE]);
        // Right at once may only mean that nothing has happened yet: it must stay right past
        // the program's next looks at the layout and its settling after a rebuild.
        let from = null;
        await waitFor(`every overlay on its monitor through three layout checks after a ${gap} ms replug`, async () => {
          if (!(await covered())) {
            from = null;
            return false;
          }
          from ??= app.mark();
          return app.seen((l) => l.type === 'monitors-read', from).length >= 3;
        }, { timeout: 60000, interval: 100 }).catch(async (e) => {
          assert.fail(`${e.message}: ${JSON.stringify({ main: await geometry('main'), side: await geometry('overlay-1') })}`);
        });
      }
      await app.pageReady('overlay-1');
      xids = await overlaysManaged(desk, app, ['main', 'overlay-1']);
    });

    await t.test('a click into a region leaves the focus with the client', async () => {
      // The host logs a switch only when the state changes (and only once it is in
      // place): the latest line tells whether the overlay takes the click now.
      const capturing = () => app.seen((l) => l.type === 'ignore-mouse' && l.label === 'main').at(-1)?.ignore === false;
      await app.eval('main', "(window.__pressed = false, document.addEventListener('mousedown', () => { window.__pressed = true; }), true)");
      // The page reports its own regions again whenever its layout moves, which
      // replaces the box set here: a click that the window let through for that
      // reason (or while the switch was on its way) is tried again with the box back.
      for (let attempt = 1; ; attempt++) {
        await app.eval('main', "window.brindlowBridge.invoke('update_hit_regions', { regions: [{ x: 0, y: 0, w: 200, h: 100 }] }).then(() => true)");
        await app.send('unmute', 'cursor');
        await desk.x('xdotool', ['mousemove', '300', '50']);
        await desk.x('xdotool', ['mousemove', '100', '50']);
        await waitFor('main capturing', capturing, { timeout: 10000 });
        await app.send('mute', 'cursor');
        await desk.x('xdotool', ['click', '1']);
        try {
          await waitFor('the click in the page', () => app.eval('main', 'window.__pressed'), { timeout: 5000 });
          break;
        } catch (err) {
          if (attempt === 3) throw err;
        }
      }
      assert.equal(await active(desk), client);
      await app.eval('main', "window.brindlowBridge.invoke('update_hit_regions', { regions: [] }).then(() => true)");
    });

    await t.test('a page that needs keys takes the focus and gives it back', async () => {
      await app.eval('main', "window.brindlowBridge.invoke('set_keyboard', { wanted: true }).then(() => true)");
      await waitFor('the overlay active', async () => (await active(desk)) === xids.main);
      await app.eval('main', "window.brindlowBridge.invoke('set_keyboard', { wanted: false }).then(() => true)");
      await waitFor('the client active again', async () => (await active(desk)) === client);
    });

    await t.test('a full-screen window sends its monitor\'s overlay away, active or not, until it leaves or closes', async () => {
      const playerName = `player-${wm[0]}`;
      const player = await startClient(desk, playerName, MAIN.w + 60);
      const mapped = async (label) => (await app.windows()).find((w) => w.label === label).mapped;
      const fullscreen = (on) => desk.x('wmctrl', ['-i', '-r', String(player), '-b', `${on ? 'add' : 'remove'},fullscreen`]);
      const stepAside = (label, paused) => (l) => l.type === 'event' && l.event === 'step-aside' && l.to === label
        && l.payload?.paused === paused;
      // A plain configure request, as the client itself would move.
      const place = (x) => desk.x('xdotool', ['windowmove', String(player), String(x), '60']);
      // Where its centre is (xfwm4 may keep its left edge on the first monitor).
      const centreX = async () => {
        const out = await desk.x('xdotool', ['getwindowgeometry', String(player)]);
        return parseInt(/Position: (-?\d+)/.exec(out)?.[1] ?? 'NaN', 10) + parseInt(/Geometry: (\d+)/.exec(out)?.[1] ?? 'NaN', 10) / 2;
      };

      // Which overlay a full-screen player sends away, by the bounds the host was told.
      const goneFor = async (from) => {
        const full = await app.expectLine('the full-screen bounds', (l) => l.type === 'fullscreen' && l.rects.length > 0, { from, timeout: 10000 });
        return full.rects[0].x >= MAIN.w ? ['overlay-1', 'main'] : ['main', 'overlay-1'];
      };
      const covered = new Set();
      for (const [want, x] of [['overlay-1', MAIN.w + 100], ['main', 60]]) {
        await place(x);
        await waitFor(`${playerName} on ${want}'s monitor`, async () => ((await centreX()) >= MAIN.w) === (want !== 'main'));
        const from = app.mark();
        await fullscreen(true);
        const [gone, stays] = await goneFor(from);
        // xfwm4 keeps a window beside our overlays on the first monitor (its left edge there) and
        // makes it full-screen there.
        if (wm[0] === 'openbox') assert.equal(gone, want);
        covered.add(gone);
        await app.expectLine(`${gone} hidden`, (l) => l.type === 'shown' && l.label === gone && !l.shown, { from, timeout: 10000 });
        await app.expectLine(`${gone}'s game paused`, stepAside(gone, true), { from });
        await waitFor(`${gone} unmapped`, async () => !(await mapped(gone)));
        assert.ok(await mapped(stays), `${stays} stays`);
        const back = app.mark();
        await fullscreen(false);
        await app.expectLine(`${gone} shown`, (l) => l.type === 'shown' && l.label === gone && l.shown, { from: back, timeout: 10000 });
        await app.expectLine(`${gone}'s game goes on`, stepAside(gone, false), { from: back });
        await waitFor(`${gone} mapped`, () => mapped(gone));
        assert.equal(await active(desk), player, 'coming back takes no focus');
      }
      t.diagnostic(`${wm[0]}: full-screen on ${[...covered].join(' and ')}`);

      // Full-screen while the user clicks into another window: still aside, still paused, no crossing toward it.
      await place(MAIN.w + 100);
      await waitFor(`${playerName} on the satellite's monitor`, async () => (await centreX()) >= MAIN.w);
      let from = app.mark();
      await fullscreen(true);
      const [gone] = await goneFor(from);
      const cross = () => (gone === 'overlay-1'
        ? app.eval('main', "window.brindlowBridge.invoke('cross_drag', { dir: 'right', payload: { id: 'probe' }, entryFracY: 0.5 })")
        : app.eval('overlay-1', "window.brindlowBridge.invoke('cross_drag', { dir: 'left', payload: { id: 'probe' }, entryFracY: 0.5 })"));
      await app.expectLine(`${gone} hidden`, (l) => l.type === 'shown' && l.label === gone && !l.shown, { from, timeout: 10000 });
      await app.expectLine(`${gone}'s game paused`, stepAside(gone, true), { from });
      assert.equal(await cross(), false, 'no crossing toward the hidden overlay');
      const switched = app.mark();
      await desk.x('wmctrl', ['-i', '-a', String(client)]);
      await waitFor('the client active', async () => (await active(desk)) === client);
      // Two round trips through the program's loop, after the window manager's change.
      await app.windows();
      await app.windows();
      assert.equal(await mapped(gone), false, 'still aside for the full-screen window that lost the focus');
      assert.equal(app.seen((l) => l.type === 'shown' && l.label === gone, switched).length, 0);
      assert.equal(await cross(), false);

      // Closed while full-screen.
      from = app.mark();
      await desk.x('wmctrl', ['-i', '-c', String(player)]);
      await app.expectLine(`${gone} shown`, (l) => l.type === 'shown' && l.label === gone && l.shown, { from, timeout: 10000 });
      await app.expectLine(`${gone}'s game goes on`, stepAside(gone, false), { from });
      assert.equal(await cross(), true, 'crossings go again');
      await app.eval('main', "window.brindlowBridge.invoke('end_cross_drag').then(() => true)");
    });
  });
}

// A client that shows what is typed into it: xev prints each key press.
async function startTyper(desk, title) {
  const proc = desk.spawn('stdbuf', ['-oL', 'xev', '-name', title, '-geometry', '300x200+60+60', '-event', 'keyboard'], { stdout: 'pipe' });
  let out = '';
  proc.stdout.on('data', (b) => { out += b; });
  const id = await waitFor(`client ${title}`, async () => {
    const found = await desk.x('xdotool', ['search', '--name', `^${title}$`]).catch(() => '');
    return parseInt(found.trim().split('\n')[0], 10) || null;
  });
  await waitFor(`client ${title} managed`, async () => ids(await prop(desk, '_NET_CLIENT_LIST')).includes(id), { timeout: 10000 });
  await desk.x('wmctrl', ['-i', '-a', String(id)]);
  await waitFor(`client ${title} active`, async () => (await active(desk)) === id);
  // The characters of its key presses, in order.
  const text = () => out.split(/\n\s*\n/).filter((b) => b.startsWith('KeyPress'))
    .map((b) => /XLookupString gives 1 bytes: \([0-9a-f]+\) "(.)"/.exec(b)?.[1] ?? '').join('');
  return { id, text };
}

for (const wm of WINDOW_MANAGERS) {
  test(`under ${wm[0]}, pointer-only use leaves the keyboard with the user's window`, async (t) => {
    const desk = await VirtualDesktop.start();
    let app;
    t.after(async () => {
      await app?.stop();
      await desk.stop();
    });
    await desk.layout([MAIN, SIDE]);
    await startWindowManager(desk, wm);
    const typer = await startTyper(desk, `typer-${wm[0]}`);
    // Every window the manager makes active, to tell how it treats the overlays.
    const spy = desk.spawn('xprop', ['-spy', '-root', '_NET_ACTIVE_WINDOW'], { stdout: 'pipe' });
    let actives = '';
    spy.stdout.on('data', (b) => { actives += b; });

    app = await Harness.start(desk);
    await app.send('mute', 'cursor');
    await app.pageReady('main');
    await app.pageReady('overlay-1');
    const xids = await overlaysManaged(desk, app, ['main', 'overlay-1']);
    const drive = menuDriver(desk, () => app, tmpdir());
    const on = (sel) => app.eval('main', `!!document.querySelector(${JSON.stringify(sel)})`);
    const everActive = (since) => ids(actives.slice(since).replace(/_NET_ACTIVE_WINDOW\(WINDOW\): window id # /g, ''))
      .filter((id) => Object.values(xids).includes(id)).length;
    let n = 0;
    async function typedReaches(what) {
      await waitFor(`${what}: the client active`, async () => (await active(desk)) === typer.id);
      const word = `w${++n}x`;
      await desk.x('xdotool', ['type', '--delay', '30', word]);
      await waitFor(`${what}: "${word}" typed into the client`, () => typer.text().includes(word));
    }

    await t.test('summoning and "Begin alongside me" never take it', async () => {
      const since = actives.length;
      await waitFor('the onboarding card', () => on('.cm-onboard-card'), { timeout: 30000, interval: 200 });
      await drive.click('.cm-gilt-btn');
      await waitFor('the drawn champion', () => on('.cm-onboard-portrait'), { timeout: 20000, interval: 200 });
      await typedReaches('the summon');
      await drive.click('.cm-gilt-btn');
      await waitFor('the onboarding gone', async () => !(await on('.cm-onboard')), { timeout: 10000, interval: 100 });
      await waitFor('the champion on the rail', () => on('.hit'), { timeout: 30000, interval: 200 });
      await typedReaches('the onboarding confirmed');
      t.diagnostic(`${wm[0]}: an overlay became active ${everActive(since)} time(s) during the onboarding`);
    });

    await t.test('dragging a champion never takes it', async () => {
      const since = actives.length;
      const b = await drive.box('.hit');
      await drive.pointerMakes(b.cx, b.cy, 'main', false);
      await desk.x('xdotool', ['mousedown', '1']);
      for (let x = b.cx; x > b.cx - 120; x -= 20) await desk.x('xdotool', ['mousemove', String(x), String(b.cy)]);
      await desk.x('xdotool', ['mouseup', '1']);
      await waitFor('the champion moved', async () => (await drive.box('.hit')).cx < b.cx - 60, { timeout: 15000, interval: 200 });
      await typedReaches('the drag');
      assert.equal(await on('.cm-panel'), false, 'a drag opens no menu');
      t.diagnostic(`${wm[0]}: an overlay became active ${everActive(since)} time(s) during the drag`);
    });

    await t.test('the menu a click opens holds it while open and gives it back on closing', async () => {
      await drive.click('.hit');
      await waitFor('the panel', () => on('.cm-panel'), { timeout: 10000, interval: 100 });
      await waitFor('the overlay active while the menu is open', async () => (await active(desk)) === xids.main);
      await drive.click('.cm-close');
      await waitFor('the panel closed', async () => !(await on('.cm-panel')), { timeout: 10000, interval: 100 });
      await typedReaches('the menu closed');
    });

    await t.test('the wheel opened by scrolling closes on Escape, and a pick hands the keys back', async () => {
      const b = await drive.box('.hit');
      await drive.pointerMakes(b.cx, b.cy, 'main', false);
      await desk.x('xdotool', ['click', '4']);
      await waitFor('the wheel', () => on('.er-wheel'), { timeout: 10000, interval: 100 });
      await waitFor('the overlay active while the wheel is open', async () => (await active(desk)) === xids.main);
      await desk.x('xdotool', ['key', 'Escape']);
      await waitFor('the wheel closed by Escape', async () => !(await on('.er-wheel')), { timeout: 10000, interval: 100 });
      await typedReaches('the wheel closed by Escape');

      await drive.pointerMakes(b.cx, b.cy, 'main', false);
      await desk.x('xdotool', ['click', '4']);
      await waitFor('the wheel', () => on('.er-wheel'), { timeout: 10000, interval: 100 });
      await drive.click('[data-element="Storm"]');
      await waitFor('the wheel closed by the pick', async () => !(await on('.er-wheel')), { timeout: 10000, interval: 100 });
      await typedReaches('the pick');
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

test('the login entry names the program on disk, and says so when there is none', async (t) => {
  const desk = await VirtualDesktop.start();
  let app;
  t.after(async () => {
    await app?.stop();
    await desk.stop();
  });
  await desk.layout([{ w: 1024, h: 640 }, MAIN]);
  await seedTeam(desk);
  const copy = join(desk.dir, 'bin', 'brindlow');
  const install = () => {
    mkdirSync(dirname(copy), { recursive: true });
    rmSync(copy, { force: true });
    copyFileSync(E2E_BINARY, copy);
    chmodSync(copy, 0o755);
  };
  install();
  app = await Harness.start(desk, { binary: copy });
  await app.pageReady('main');
  const entry = join(desk.home, '.config/autostart/brindlow.desktop');
  const invoke = (cmd, args) => app.eval('main',
    `window.brindlowBridge.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)}).then((v) => v, (e) => 'failed: ' + e)`);

  // An upgrade replaces the file under the running program: the entry names the new one.
  install();
  assert.equal(await invoke('set_autostart', { enabled: true }), true);
  assert.match(readFileSync(entry, 'utf8'), new RegExp(`^Exec="${copy.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}"$`, 'm'));
  assert.equal(await invoke('set_autostart', { enabled: false }), false);

  // Removed with nothing in its place: no entry naming a deleted path, and the switch says why.
  rmSync(copy);
  assert.match(String(await invoke('set_autostart', { enabled: true })), /failed: .*the running program was removed/);
  assert.equal(existsSync(entry), false);
  const shots = resolve(dirname(fileURLToPath(import.meta.url)), '../../build/screenshots/citizen');
  mkdirSync(shots, { recursive: true });
  const drive = menuDriver({ x: (...a) => desk.x(...a), screenshot: (f) => desk.screenshot(f) }, () => app, shots);
  await waitFor('the team on the rail', async () => (await app.eval('main', `document.querySelectorAll('.hit').length`)) === 4,
    { timeout: 60000, interval: 250 });
  await drive.click('.rib-home');
  await drive.click('.cm-action[data-action="settings"]');
  await drive.click('[data-setting="autostart"] button[role="radio"]', { nth: 1 });
  await waitFor('the reason under the switch', () => app.eval('main',
    `document.querySelector('[data-setting-error="autostart"]')?.textContent.includes("Couldn't change the login entry") === true`),
  { timeout: 10000, interval: 100 });
  assert.equal(await app.eval('main', `document.querySelector('[data-setting="autostart"] .cm-lit').textContent.trim()`), 'Off');
  await drive.shot('autostart-failed', '[data-setting-error="autostart"]');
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

// A later start of the program with an action, as a key bound in the desktop's
// own keyboard settings runs it; its exit code and what it said.
function command(desk, args, env = {}) {
  return new Promise((res) => {
    execFile(E2E_BINARY, args, { env: desk.env(env), timeout: 20000 }, (err, stdout, stderr) =>
      res({ code: err ? err.code : 0, stdout, stderr }));
  });
}

test('the hide toggle and the menu by command: carried out by the running copy, refused clearly without one', async (t) => {
  const desk = await VirtualDesktop.start();
  let app;
  t.after(async () => {
    await app?.stop();
    await desk.stop();
  });
  await desk.layout([MAIN, SIDE]);
  await seedTeam(desk);
  const shots = resolve(dirname(fileURLToPath(import.meta.url)), '../../build/screenshots/citizen');
  mkdirSync(shots, { recursive: true });

  await t.test('with no copy running, --toggle-world fails and starts nothing', async () => {
    const r = await command(desk, ['--toggle-world']);
    assert.equal(r.code, 1);
    assert.match(r.stderr, /Brindlow is not running/);
    assert.equal(r.stdout, '', 'no control channel: no shell started');
  });

  await t.test('a malformed command line is refused with the usage', async () => {
    const r = await command(desk, ['--toggle-wrold']);
    assert.equal(r.code, 2);
    assert.match(r.stderr, /unknown option "--toggle-wrold"[\s\S]*--toggle-world/);
  });

  app = await Harness.start(desk);
  await app.send('mute', 'cursor');
  await app.pageReady('overlay-1');
  await app.pageReady('main');
  await waitFor('the team on the rail', async () => (await app.eval('main', `document.querySelectorAll('.hit').length`)) === 4,
    { timeout: 60000, interval: 250 });
  const peekOn = (label) => app.eval(label, `!!document.querySelector('.sb-peek.off')`);
  const worldShown = () => app.eval('main', `[...document.querySelectorAll('.hit')].some((h) => getComputedStyle(h).display !== 'none')`);
  // A few frames for the page to put the change on screen before a screenshot.
  const frames = () => app.eval('main', `new Promise((r) => { let n = 4; const f = () => (--n ? requestAnimationFrame(f) : r(true)); requestAnimationFrame(f); })`);

  await t.test('--toggle-world hides the world on every overlay, and shows it again', async () => {
    const from = app.mark();
    const r = await command(desk, ['--toggle-world']);
    assert.deepEqual([r.code, r.stderr], [0, '']);
    await app.expectLine('the action carried out', (l) => l.type === 'action' && l.name === 'toggle-world' && l.known, { from });
    await app.expectLine('toggle-peek to every window', (l) => l.type === 'event' && l.event === 'toggle-peek' && l.to === '*', { from });
    await waitFor('peek on', () => peekOn('main'), { timeout: 10000 });
    await waitFor('the champions hidden', async () => !(await worldShown()), { timeout: 10000 });
    await frames();
    await desk.screenshot(join(shots, 'toggle-world-hidden.png'));

    const again = app.mark();
    assert.equal((await command(desk, ['--toggle-world'])).code, 0);
    await app.expectLine('toggled back', (l) => l.type === 'event' && l.event === 'toggle-peek', { from: again });
    await waitFor('peek off', async () => !(await peekOn('main')), { timeout: 10000 });
    await waitFor('the champions back', worldShown, { timeout: 10000 });
    await frames();
    await desk.screenshot(join(shots, 'toggle-world-shown.png'));
  });

  await t.test('--menu opens the Companion Menu on the home window only', async () => {
    const from = app.mark();
    const r = await command(desk, ['--menu']);
    assert.deepEqual([r.code, r.stderr], [0, '']);
    await app.expectLine('ui-open-menu on the home window', (l) => l.type === 'event' && l.event === 'ui-open-menu' && l.to === 'main', { from });
    await waitFor('the panel open', () => app.eval('main', `!!document.querySelector('.cm-panel')`), { timeout: 10000 });
    assert.equal(await app.eval('overlay-1', `!!document.querySelector('.cm-panel')`), false);
    await frames();
    await desk.screenshot(join(shots, 'menu-command.png'));
    assert.deepEqual((await app.windows()).map((w) => w.label).sort(), ['main', 'overlay-1'], 'no second set of overlays');
  });

  await t.test('an action the program does not know is a D-Bus error', async () => {
    const out = await new Promise((res) => execFile('gdbus', ['call', '--session', '--dest', 'app.brindlow.companion',
      '--object-path', '/app/brindlow/companion', '--method', 'org.freedesktop.Application.ActivateAction', 'explode', '[]', '{}'],
    { env: desk.env() }, (err, stdout, stderr) => res({ failed: !!err, text: stdout + stderr })));
    assert.ok(out.failed, out.text);
    assert.match(out.text, /app\.brindlow\.Error\.UnknownAction/);
    assert.ok(app.seen((l) => l.type === 'action' && l.name === 'explode' && !l.known).length);
  });

  await t.test('with no copy running, --menu starts the program with the menu open', async () => {
    await app.stop();
    app = await Harness.start(desk, { args: ['--menu'] });
    await app.pageReady('main');
    await waitFor('the panel open', () => app.eval('main', `!!document.querySelector('.cm-panel')`), { timeout: 60000, interval: 250 });
    assert.equal(await app.eval('overlay-1', `!!document.querySelector('.cm-panel')`), false);
    await frames();
    await desk.screenshot(join(shots, 'menu-command-start.png'));
  });
});
