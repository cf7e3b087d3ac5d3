// The real program under stress: quitting while page calls are in flight, a
// signal during start-up, a monitor unplugged right after start, and a storm
// of hot-plugs. Exit times and the storm's counts are reported, not asserted
// against the clock.
//   BRINDLOW_QUIT_RUNS (default 20), BRINDLOW_SIGTERM_RUNS (default 21) and
//   BRINDLOW_STORM_CYCLES (default 20) set the repetitions.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { VirtualDesktop, waitFor } from './desktop.mjs';
import { Harness } from './harness.mjs';

const MAIN = { w: 640, h: 400 };
const SIDE = { w: 480, h: 360 };
const QUIT_RUNS = Number(process.env.BRINDLOW_QUIT_RUNS ?? 20);
const SIGTERM_RUNS = Number(process.env.BRINDLOW_SIGTERM_RUNS ?? 21);
const STORM_CYCLES = Number(process.env.BRINDLOW_STORM_CYCLES ?? 20);
const WARM_CYCLES = 30;
const TEAM = ['archer', 'mage', 'wizard', 'rogue'];

let desk;

before(async () => {
  desk = await VirtualDesktop.start();
  await desk.layout([MAIN, SIDE]);
});

after(async () => {
  await desk?.stop();
});

function gdbus(args) {
  return new Promise((resolve, reject) => {
    execFile('gdbus', [args[0], '--session', ...args.slice(1)], { env: desk.env() }, (err, stdout, stderr) =>
      err ? reject(new Error(`${err.message}\n${stderr}`)) : resolve(stdout));
  });
}

// Clicks "Quit Brindlow" in the program's tray menu, as a tray host would.
async function trayQuit(app) {
  const name = `org.kde.StatusNotifierItem-${app.proc.pid}-1`;
  const menuPath = (await gdbus(['call', '--dest', name, '--object-path', '/StatusNotifierItem', '--method',
    'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Menu'])).match(/objectpath '([^']+)'/)[1];
  const layout = await gdbus(['call', '--dest', name, '--object-path', menuPath, '--method',
    'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '[]']);
  const id = /\((\d+), \{[^}]*'label': <'Quit Brindlow'>/.exec(layout)[1];
  await gdbus(['call', '--dest', name, '--object-path', menuPath, '--method', 'com.canonical.dbusmenu.Event',
    id, 'clicked', '<0>', '0']);
}

// Ends with the process, or fails instead of hanging the suite.
async function exitOf(app, what) {
  const exit = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r(null), 20000))]);
  if (!exit) {
    app.proc.kill('SIGKILL');
    assert.fail(`${what}: the program is still running`);
  }
  return exit;
}

const summary = (ms) => {
  const s = [...ms].sort((a, b) => a - b);
  return `median ${s[Math.floor(s.length / 2)]} ms, max ${s.at(-1)} ms over ${s.length} runs`;
};

test('quitting from the tray while set_hide_shortcut calls are in flight ends the program with code 0', async (t) => {
  const times = [];
  for (let i = 0; i < QUIT_RUNS; i++) {
    const app = await Harness.start(desk);
    await app.send('mute', 'cursor');
    // The home page keeps the command worker busy with hotkey changes, each
    // of which waits on the event loop, until the program is gone.
    await app.eval('main', `(setInterval(() => {
      for (let i = 0; i < 20; i++) window.brindlowBridge.invoke('set_hide_shortcut', { accelerator: 'Ctrl+Alt+K' }).catch(() => {});
    }, 1), true)`);
    await app.expectLine('a hotkey change served', (l) => l.type === 'command' && l.command === 'set_hide_shortcut' &&
      l.args?.accelerator === 'Ctrl+Alt+K');
    await trayQuit(app);
    const exit = await exitOf(app, `run ${i}`);
    const clicked = app.lines.find((l) => l.type === 'tray-menu' && l.id === 'quit');
    assert.ok(clicked, 'the quit item reached the program');
    assert.deepEqual(exit, { code: 0, signal: null }, `run ${i}: ${app.stderr}`);
    times.push(app.exitAt - clicked.at);
  }
  t.diagnostic(`quit to exit: ${summary(times)}`);
});

test('SIGTERM during start-up ends the program with code 0', async (t) => {
  // The moments a start-up passes through: the shell starting, setup done,
  // the home page's first call.
  const moments = [
    ['the shell starting', (l) => l.type === 'starting'],
    ['setup done', (l) => l.type === 'ready'],
    ['the home page up', (l) => l.type === 'command' && l.label === 'main' && l.command === 'get_window_config'],
  ];
  const times = [];
  for (let i = 0; i < SIGTERM_RUNS; i++) {
    const [name, moment] = moments[i % moments.length];
    const app = await Harness.start(desk, { ready: false });
    await app.expectLine(name, moment, { timeout: 20000 });
    const sent = Date.now();
    app.proc.kill('SIGTERM');
    const exit = await exitOf(app, `${name}, run ${i}`);
    assert.deepEqual(exit, { code: 0, signal: null }, `at ${name}: ${app.stderr}`);
    times.push(app.exitAt - sent);
  }
  t.diagnostic(`SIGTERM to exit: ${summary(times)}`);
});

test('a monitor unplugged right after start is noticed', async () => {
  const app = await Harness.start(desk);
  try {
    await app.send('mute', 'cursor');
    // Setup has just built both overlays: the first display check is still ahead.
    await desk.unplug(1);
    await app.expectLine('overlay-1 retired', (l) => l.type === 'destroy' && l.label === 'overlay-1', { timeout: 15000 });
    assert.deepEqual((await app.windows()).map((w) => w.label), ['main']);
    assert.equal(app.exit, null);
  } finally {
    await app.stop();
    await desk.layout([MAIN, SIDE]);
  }
});

// ---------------------------------------------------------------- the storm

function procs() {
  const out = [];
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const s = readFileSync(`/proc/${d}/stat`, 'utf8');
      const rest = s.slice(s.lastIndexOf(')') + 2).split(' ');
      out.push({ pid: Number(d), comm: s.slice(s.indexOf('(') + 1, s.lastIndexOf(')')), ppid: Number(rest[1]) });
    } catch { /* gone */ }
  }
  return out;
}

function processTree(root) {
  const all = procs();
  const out = all.filter((p) => p.pid === root);
  for (let i = 0; i < out.length; i++) out.push(...all.filter((p) => p.ppid === out[i].pid));
  return out;
}

const webProcesses = (root) => processTree(root).filter((p) => p.comm.startsWith('WebKitWebProces'));

function treePssKb(root) {
  let kb = 0;
  for (const p of processTree(root)) {
    try {
      kb += Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${p.pid}/smaps_rollup`, 'utf8'))[1]);
    } catch { /* gone */ }
  }
  return kb;
}

async function xWindows() {
  return (await desk.x('xwininfo', ['-root', '-tree'])).split('\n').filter((l) => /^\s+0x[0-9a-f]+/.test(l)).length;
}

const hitBoxes = (app) => app.eval('main', "document.querySelectorAll('.hit').length");

async function startWithTeam() {
  const start = async () => {
    const a = await Harness.start(desk);
    await a.send('mute', 'cursor');
    await a.pageReady('main');
    await a.pageReady('overlay-1');
    return a;
  };
  // Seeded from the satellite, which never writes the scene's save itself;
  // the home window is kept from overwriting it on the way out.
  const first = await start();
  await first.eval('main', '(Storage.prototype.setItem = () => {}, true)');
  const blob = JSON.stringify({ owned: Object.fromEntries(TEAM.map((id) => [id, true])) });
  await first.eval('overlay-1', `(localStorage.setItem('avatarPlayer.v2', ${JSON.stringify(blob)}), true)`);
  await first.send('close', 'overlay-1');
  await first.exited;
  const app = await start();
  await waitFor('the team on the home rail', async () => (await hitBoxes(app)) === TEAM.length,
    { timeout: 30000, interval: 250 });
  return app;
}

// Both overlays there, mapped, covering their monitors, their pages up.
async function settled(app) {
  await waitFor('one overlay per monitor', async () => {
    const w = Object.fromEntries((await app.windows()).map((x) => [x.label, x]));
    const side = w['overlay-1'];
    return Object.keys(w).length === 2 && w.main?.mapped && side?.mapped &&
      side.x === MAIN.w && side.width === SIDE.w && side.height === SIDE.h;
  }, { timeout: 30000, interval: 100 });
  await app.pageReady('overlay-1');
}

test(`a hot-plug storm of ${STORM_CYCLES} cycles leaves one overlay per monitor and nothing leaked`, async (t) => {
  const app = await startWithTeam();
  try {
    const pid = app.proc.pid;
    // The team the save owns; scores and mana move on as the champions fight.
    const save = async () => JSON.parse(await app.eval('main', "localStorage.getItem('avatarPlayer.v2')")).owned;
    // Warm-up cycles first, so the baseline has a satellite made the way the storm
    // makes them, a home page past its first loads (menu art, fonts, compositing
    // layers), and the one web process every page shares at the size its
    // allocators settle at (measured with the team: about +110 MB over the first
    // five cycles, some 0.5 MB a cycle up to the thirty-fifth, then flat to the
    // sixtieth). A leak goes on growing past that.
    for (let i = 0; i < WARM_CYCLES; i++) {
      let warm = app.mark();
      await desk.unplug(1);
      await app.expectLine(`warm-up ${i}: overlay-1 retired`, (l) => l.type === 'destroy' && l.label === 'overlay-1',
        { from: warm, timeout: 15000 });
      warm = app.mark();
      await desk.layout([MAIN, SIDE]);
      await app.expectLine(`warm-up ${i}: rebuilt`, (l) => l.type === 'event' && l.event === 'reconfigure',
        { from: warm, timeout: 15000 });
    }
    await settled(app);
    const start = { web: webProcesses(pid).length, x: await xWindows(), pss: treePssKb(pid), save: await save() };

    for (let i = 0; i < STORM_CYCLES; i++) {
      if (i % 2 === 0) {
        // As fast as the display check allows: each change waits only for the host's answer to it.
        let from = app.mark();
        await desk.unplug(1);
        await app.expectLine(`cycle ${i}: overlay-1 retired`, (l) => l.type === 'destroy' && l.label === 'overlay-1',
          { from, timeout: 15000 });
        from = app.mark();
        await desk.layout([MAIN, SIDE]);
        await app.expectLine(`cycle ${i}: rebuilt`, (l) => l.type === 'event' && l.event === 'reconfigure',
          { from, timeout: 15000 });
      } else {
        // Faster than the check: out and back before it may look.
        await desk.unplug(1);
        await desk.layout([MAIN, SIDE]);
      }
    }

    await settled(app);
    // A retired view's web process ends once its view is gone.
    await waitFor('web processes back to the start count', () => webProcesses(pid).length === start.web,
      { timeout: 30000, interval: 250 });
    await waitFor('X windows back to the start count', async () => (await xWindows()) === start.x,
      { timeout: 30000, interval: 250 });
    // Freed memory goes back when the engines' collectors next run, which a loaded
    // machine puts off: a leak never comes back down, so waiting for it proves as much.
    let pss = treePssKb(pid);
    await waitFor('memory back within 10 % of the start', () => (pss = treePssKb(pid)) <= start.pss * 1.1,
      { timeout: 90000, interval: 1000 }).catch(() => {});
    const end = { web: webProcesses(pid).length, x: await xWindows(), pss };
    t.diagnostic(`storm of ${STORM_CYCLES}: overlays ${(await app.windows()).length}, X windows ${start.x} -> ${end.x}, ` +
      `web processes ${start.web} -> ${end.web}, memory (PSS) ${Math.round(start.pss / 1024)} -> ${Math.round(end.pss / 1024)} MB`);

    assert.equal(app.exit, null, 'the program keeps running');
    assert.equal(app.seen((l) => l.type === 'close-requested').length, 0);
    assert.ok(end.pss <= start.pss * 1.1, `memory ${start.pss} kB -> ${end.pss} kB`);
    assert.equal(await hitBoxes(app), TEAM.length, 'the team still stands on the home rail');
    assert.deepEqual(await save(), start.save, 'the home page\'s team is untouched');
  } finally {
    await app.stop();
  }
});
