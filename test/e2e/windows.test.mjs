// The real program on a virtual two-monitor desktop.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { VirtualDesktop, waitFor } from './desktop.mjs';
import { Harness } from './harness.mjs';

const MAIN = { w: 640, h: 400 };
const SIDE = { w: 480, h: 360 };

let desk;
let app;

before(async () => {
  desk = await VirtualDesktop.start();
  await desk.layout([MAIN, SIDE]);
  app = await Harness.start(desk);
  await app.send('mute', 'cursor');
  await app.pageReady('main');
  await app.pageReady('overlay-1');
});

after(async () => {
  await app?.stop();
  await desk?.stop();
});

const byLabel = (wins) => Object.fromEntries(wins.map((w) => [w.label, w]));

async function overlays() {
  return byLabel(await app.windows());
}

// Listens for the next `event` in the page of `label`; returns once the
// listener is in place, with a function that waits for the event's payload.
async function armInPage(label, event, timeoutMs = 5000) {
  const slot = JSON.stringify(`__next_${event}`);
  await app.eval(label, `(window[${slot}] = new Promise((resolve, reject) => {
    const off = window.brindlowBridge.listen(${JSON.stringify(event)}, (p) => { off(); resolve(p ?? null); });
    setTimeout(() => { off(); reject(new Error('no ${event}')); }, ${timeoutMs});
  }), true)`);
  return () => app.eval(label, `window[${slot}]`);
}

test('one transparent overlay per monitor, covering it exactly', async () => {
  const w = await waitFor('two mapped overlays', async () => {
    const m = await overlays();
    return m.main?.mapped && m['overlay-1']?.mapped && m;
  });
  assert.deepEqual([w.main.x, w.main.y, w.main.width, w.main.height], [0, 0, MAIN.w, MAIN.h]);
  const s = w['overlay-1'];
  assert.deepEqual([s.x, s.y, s.width, s.height], [MAIN.w, 0, SIDE.w, SIDE.h]);
  for (const win of [w.main, s]) {
    assert.equal(win.depth, 32, `${win.label} has an ARGB visual`);
    assert.match(win.uri, /^brindlow:\/\/app\/index\.html/);
  }
});

test('each page learns its own role and neighbours', async () => {
  const cases = [
    ['main', { label: 'main', isHome: true, neighbors: { left: null, right: 'overlay-1' }, satellites: ['overlay-1'] }],
    ['overlay-1', { label: 'overlay-1', isHome: false, neighbors: { left: 'main', right: null }, satellites: ['overlay-1'] }],
  ];
  // Without a GPU render node Mesa draws on the CPU, and the page is told so.
  const renderNode = (() => {
    try {
      return readdirSync('/dev/dri').some((n) => n.startsWith('renderD'));
    } catch {
      return false;
    }
  })();
  for (const [label, role] of cases) {
    const { softwareGL, hotkey, ...rest } = await app.eval(label, "window.brindlowBridge.invoke('get_window_config')");
    assert.deepEqual(rest, role);
    // An X11 session: the hide hotkey is a key grab.
    assert.equal(hotkey, 'grab', `${label}: hotkey`);
    assert.equal(softwareGL, !renderNode, `${label}: softwareGL`);
    // Multisampling costs a software rasteriser about a fifth of the team's frames.
    const antialias = await app.eval(label, "document.querySelector('#stage canvas').getContext('webgl2').getContextAttributes().antialias");
    assert.equal(antialias, !softwareGL, `${label}: antialias`);
    // The page asked for it by itself at start-up.
    assert.ok(app.seen((l) => l.type === 'command' && l.label === label && l.command === 'get_window_config').length > 0);
  }
});

// The host sends a page the cursor only when it changes for that page, so
// each page keeps the last one it heard.
async function recordCursor(label) {
  await app.eval(label, `(window.brindlowBridge.listen('cursor', (p) => { window.e2eCursor = p; }), true)`);
}

async function cursorIn(label, want) {
  await waitFor(`${label} to hear ${JSON.stringify(want)}`, async () =>
    JSON.stringify(await app.eval(label, 'window.e2eCursor ?? null')) === JSON.stringify(want));
}

test('cursor reaches each page in its own CSS pixels, the off-window mark elsewhere', async () => {
  await recordCursor('main');
  await recordCursor('overlay-1');
  // Two moves, so the second is a change wherever the pointer was.
  await desk.x('xdotool', ['mousemove', '101', '51']);
  await desk.x('xdotool', ['mousemove', '100', '50']);
  await cursorIn('main', [100, 50, 'main']);
  await desk.x('xdotool', ['mousemove', String(MAIN.w + 30), '20']);
  await cursorIn('overlay-1', [30, 20, 'overlay-1']);
  await cursorIn('main', [-100000, -100000, 'main']);
});

test('a reported region takes the mouse only over itself; clicks elsewhere fall through', async () => {
  // A plain X window under the satellite records the clicks that pass through.
  const xev = spawn('xev', ['-geometry', `300x200+${MAIN.w + 10}+10`, '-event', 'button'], {
    env: desk.env(), stdio: ['ignore', 'pipe', 'ignore'],
  });
  let xevOut = '';
  xev.stdout.on('data', (c) => { xevOut += c; });
  try {
    await waitFor('xev window', async () => (await desk.x('xdotool', ['search', '--name', 'Event Tester'])).trim());
    const side = (await overlays())['overlay-1'];
    // Without a window manager the newest window is on top; put the overlay back above it.
    await desk.x('xdotool', ['windowraise', String(side.xid)]);
    // The cursor starts outside the region (an earlier test may have left it
    // inside), so taking the mouse is a switch this test sees.
    await desk.x('xdotool', ['mousemove', String(MAIN.w + 200), '150']);
    await app.eval('overlay-1', "window.brindlowBridge.invoke('update_hit_regions', { regions: [[20, 20, 100, 50]] })");

    const from = app.mark();
    await desk.x('xdotool', ['mousemove', String(MAIN.w + 50), '40']);
    await app.expectLine('capture switch', (l) => l.type === 'ignore-mouse' && l.label === 'overlay-1' && l.ignore === false, { from });
    const captured = await waitFor('input shape of the whole window', async () => {
      const w = (await overlays())['overlay-1'];
      return w.input_shape.length === 1 && w.input_shape[0].join() === `0,0,${SIDE.w},${SIDE.h}` && w;
    });
    assert.ok(captured);
    xevOut = '';
    // Over the region the overlay takes this click; the window underneath
    // hears only the second one, after the switch back.
    await desk.x('xdotool', ['click', '1']);

    const from2 = app.mark();
    await desk.x('xdotool', ['mousemove', String(MAIN.w + 200), '150']);
    await app.expectLine('pass-through switch', (l) => l.type === 'ignore-mouse' && l.label === 'overlay-1' && l.ignore === true, { from: from2 });
    await waitFor('empty input shape', async () => (await overlays())['overlay-1'].input_shape.length === 0);
    await desk.x('xdotool', ['click', '1']);
    await waitFor('the click to reach the window underneath', () => /ButtonPress/.test(xevOut));
    // The server delivers in order: had the first click passed through, it would show before this one.
    assert.equal(xevOut.match(/ButtonPress/g).length, 1, 'the overlay takes the click over its region');
  } finally {
    xev.kill();
    await app.eval('overlay-1', "window.brindlowBridge.invoke('update_hit_regions', { regions: [] })");
  }
});

test('the hide hotkey reaches every page as toggle-peek', async () => {
  const waits = [await armInPage('main', 'toggle-peek'), await armInPage('overlay-1', 'toggle-peek')];
  await desk.x('xdotool', ['key', 'ctrl+grave']);
  assert.deepEqual(await Promise.all(waits.map((w) => w())), [null, null]);
});

test('the tray: Activate opens the menu on the home window, items raise their events', async () => {
  const name = await waitFor('the tray on the session bus', async () => {
    const { stdout } = await gdbus(['call', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
      '--method', 'org.freedesktop.DBus.ListNames']);
    return /'(org\.kde\.StatusNotifierItem-[^']+)'/.exec(stdout)?.[1];
  });
  let from = app.mark();
  await gdbus(['call', '--dest', name, '--object-path', '/StatusNotifierItem', '--method', 'org.kde.StatusNotifierItem.Activate', '0', '0']);
  await app.expectLine('ui-open-menu to main', (l) => l.type === 'event' && l.event === 'ui-open-menu' && l.to === 'main', { from });

  const menuPath = (await gdbus(['call', '--dest', name, '--object-path', '/StatusNotifierItem', '--method',
    'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Menu'])).stdout.match(/objectpath '([^']+)'/)[1];
  const layout = (await gdbus(['call', '--dest', name, '--object-path', menuPath, '--method', 'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '[]'])).stdout;
  const idOf = (text) => {
    const m = new RegExp(`\\((\\d+), \\{[^}]*'label': <'${text.replace(/[/]/g, '\\/')}'>`).exec(layout);
    assert.ok(m, `menu item "${text}" in ${layout}`);
    return m[1];
  };
  const cases = [
    ['Show / Hide Avatar', 'ui-toggle-avatar', '*'],
    ['Deploy / Manage Characters', 'ui-deploy', 'main'],
    ['Settings', 'ui-settings', 'main'],
    ['Open Character Menu', 'ui-open-menu', 'main'],
  ];
  for (const [text, event, to] of cases) {
    from = app.mark();
    await gdbus(['call', '--dest', name, '--object-path', menuPath, '--method', 'com.canonical.dbusmenu.Event',
      idOf(text), 'clicked', '<0>', '0']);
    await app.expectLine(`${event} from "${text}"`, (l) => l.type === 'event' && l.event === event && l.to === to, { from });
  }
});

test('local storage is shared by every overlay', async () => {
  await app.eval('main', "(localStorage.setItem('e2e.shared', 'from-main'), true)");
  await waitFor('the value in the satellite', async () =>
    (await app.eval('overlay-1', "localStorage.getItem('e2e.shared')")) === 'from-main');
});

test('one web process serves every overlay; when it dies each page is loaded again', async () => {
  const { readdirSync, readFileSync } = await import('node:fs');
  const webProcesses = () => readdirSync('/proc').filter((d) => /^\d+$/.test(d)).filter((d) => {
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      return stat.includes('(WebKitWebProces') && stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1] === String(app.proc.pid);
    } catch { return false; }
  }).map(Number);
  const [web, ...more] = webProcesses();
  assert.ok(web && more.length === 0, `one web process: ${[web, ...more]}`);
  for (const label of ['main', 'overlay-1']) await app.eval(label, '(window.e2eBefore = true)');
  process.kill(web, 'SIGKILL');
  for (const label of ['main', 'overlay-1']) {
    await waitFor(`${label} loaded again`, async () => {
      try { return (await app.eval(label, "typeof window.e2eBefore === 'undefined' && document.readyState === 'complete'")) === true; } catch { return false; }
    }, { timeout: 20000 });
    await app.pageReady(label);
  }
  assert.match(app.stderr, /the page of main stopped; loading it again/);
  assert.equal(app.exit, null, 'the program keeps running');
});

test('unplugging a monitor retires its overlay; plugging it back brings a new one', async () => {
  let from = app.mark();
  const t0 = Date.now();
  await desk.unplug(1);
  await app.expectLine('recall to the retired satellite', (l) => l.type === 'event' && l.event === 'recall' && l.to === 'overlay-1', { from, timeout: 4000 });
  await app.expectLine('reconfigure to every window', (l) => l.type === 'event' && l.event === 'reconfigure' && l.to === '*', { from, timeout: 4000 });
  const elapsed = Date.now() - t0;
  assert.ok(elapsed < 3000, `retired after ${elapsed} ms`);
  await waitFor('overlay-1 gone', async () => !(await overlays())['overlay-1']);
  assert.equal(app.exit, null, 'the program keeps running');
  assert.equal(app.seen((l) => l.type === 'close-requested').length, 0);

  from = app.mark();
  await desk.layout([MAIN, SIDE]);
  await app.expectLine('reconfigure after plugging back', (l) => l.type === 'event' && l.event === 'reconfigure', { from, timeout: 4000 });
  // Mapped first, then sized to the monitor: wait for the monitor's geometry.
  const fits = (w) => w?.mapped && [w.x, w.y, w.width, w.height].join() === [MAIN.w, 0, SIDE.w, SIDE.h].join();
  const w = await waitFor('a new overlay-1 covering the monitor', async () => {
    const o = (await overlays())['overlay-1'];
    return fits(o) && o;
  }, { timeout: 15000 }).catch(async () => (await overlays())['overlay-1']);
  assert.ok(fits(w), `overlay-1 at ${JSON.stringify(w)}`);
});

async function gdbus(args) {
  const { execFile } = await import('node:child_process');
  return new Promise((resolve, reject) => {
    execFile('gdbus', [args[0], '--session', ...args.slice(1)], { env: desk.env() }, (err, stdout, stderr) =>
      err ? reject(new Error(`${err.message}\n${stderr}`)) : resolve({ stdout }));
  });
}
