// The Companion Menu in the real program on a two-monitor virtual desktop: the
// forced first summon on a fresh install, the panel beside a champion with the
// rest of the window still click-through, the tray's opens, and a paid summon
// whose Shards survive another window's write. Screenshots of each screen go
// to build/screenshots/menu/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, waitFor } from './desktop.mjs';
import { Harness } from './harness.mjs';
import { menuDriver } from './menu-driver.mjs';

const SHOTS = resolve(dirname(fileURLToPath(import.meta.url)), '../../build/screenshots/menu');
let desk;
let app;

async function start() {
  const a = await Harness.start(desk);
  await a.pageReady('main');
  await a.pageReady('overlay-1');
  return a;
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  desk = await VirtualDesktop.start();
  await desk.layout([{ w: 1024, h: 640 }, { w: 800, h: 500 }]);
  app = await start();
});

after(async () => {
  await app?.stop();
  await desk?.stop();
});

const drive = menuDriver({ x: (...a) => desk.x(...a), screenshot: (f) => desk.screenshot(f) }, () => app, SHOTS);
const { click, settled, pointerMakes } = drive;
const shot = (name) => drive.shot(name, '.cm-onboard-card, .cm-panel');
const centreOf = async (sel) => {
  const b = await drive.box(sel);
  return { x: b.cx, y: b.cy };
};

const hits = (label = 'main') => app.eval(label, `document.querySelectorAll('.hit').length`);
const account = () => app.eval('main', `JSON.parse(localStorage.getItem('brindlow.account'))`);

function gdbus(args) {
  return new Promise((res, reject) => {
    execFile('gdbus', [args[0], '--session', ...args.slice(1)], { env: desk.env() }, (err, stdout, stderr) =>
      err ? reject(new Error(`${err.message}\n${stderr}`)) : res(stdout));
  });
}

const sni = () => `org.kde.StatusNotifierItem-${app.proc.pid}-1`;

async function trayActivate() {
  await gdbus(['call', '--dest', sni(), '--object-path', '/StatusNotifierItem', '--method',
    'org.kde.StatusNotifierItem.Activate', '0', '0']);
}

async function trayItem(label) {
  const menuPath = (await gdbus(['call', '--dest', sni(), '--object-path', '/StatusNotifierItem', '--method',
    'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Menu'])).match(/objectpath '([^']+)'/)[1];
  const layout = await gdbus(['call', '--dest', sni(), '--object-path', menuPath, '--method',
    'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '[]']);
  const id = new RegExp(`\\((\\d+), \\{[^}]*'label': <'${label}'>`).exec(layout)[1];
  await gdbus(['call', '--dest', sni(), '--object-path', menuPath, '--method', 'com.canonical.dbusmenu.Event',
    id, 'clicked', '<0>', '0']);
}

const panelOn = (label) => app.eval(label, `!!document.querySelector('.cm-panel')`);

test('a fresh install: the home monitor onboards, the drawn champion stays owned across a restart', async () => {
  await waitFor('the onboarding card', () => app.eval('main', `!!document.querySelector('.cm-onboard-card')`),
    { timeout: 30000, interval: 200 });
  // The modal captures the whole home monitor; the satellite stays click-through.
  await pointerMakes(900, 80, 'main', false);
  await pointerMakes(1024 + 400, 250, 'overlay-1', true);
  assert.equal(await app.eval('overlay-1', `!!document.querySelector('.cm-onboard')`), false);
  await settled();
  await shot('onboarding-before');

  await click('.cm-gilt-btn');
  await waitFor('the drawn champion', () => app.eval('main', `!!document.querySelector('.cm-onboard-portrait')`));
  await settled();
  await shot('onboarding-after');
  await click('.cm-gilt-btn');
  await waitFor('one champion on the rail', async () => (await hits()) === 1, { timeout: 30000, interval: 200 });
  assert.equal(await app.eval('main', `!!document.querySelector('.cm-onboard')`), false);
  // The input shape is the champion again: the sky passes through.
  await pointerMakes(900, 80, 'main', true);
  const owned = await app.eval('main', `Object.keys(JSON.parse(localStorage.getItem('avatarPlayer.v2')).owned)`);
  assert.equal(owned.length, 1);

  await app.stop();
  app = await start();
  await waitFor('the champion again', async () => (await hits()) === 1, { timeout: 30000, interval: 200 });
  await app.eval('main', `new Promise((r) => setTimeout(r, 0)).then(() => true)`);
  assert.equal(await app.eval('main', `!!document.querySelector('.cm-onboard')`), false);
});

test('a right click opens the panel beside the champion; the rest of the window stays click-through', async () => {
  await click('.hit', 3);
  await waitFor('the panel', () => panelOn('main'), { timeout: 10000, interval: 100 });
  await settled();
  const [panel, hit] = await app.eval('main', `[document.querySelector('.cm-panel'), document.querySelector('.hit')]
    .map((e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; })`);
  const besideRight = Math.abs(panel.x - (hit.x + hit.w + 16)) < 1;
  const besideLeft = Math.abs(panel.x + panel.w - (hit.x - 16)) < 1;
  assert.ok(besideRight || besideLeft, `beside the champion: ${JSON.stringify({ panel, hit })}`);
  await pointerMakes(Math.round(panel.x + 40), Math.round(panel.y + 40), 'main', false);
  const sky = besideRight ? Math.round(panel.x + panel.w + 40) : Math.round(panel.x - 40);
  await pointerMakes(Math.min(1000, Math.max(10, sky)), 60, 'main', true);
  await settled();
  await shot('board-character');
  await click('.cm-close');
  await waitFor('closed', async () => !(await panelOn('main')));
});

test("the tray's Activate and Settings open the panel on the home window only", async () => {
  await trayActivate();
  await waitFor('the team page', () => app.eval('main', `!!document.querySelector('.cm-brandhead')`),
    { timeout: 10000, interval: 100 });
  assert.equal(await panelOn('overlay-1'), false);
  await settled();
  await shot('board-team');
  await click('.cm-close');
  await waitFor('closed', async () => !(await panelOn('main')));
  await trayItem('Settings');
  await waitFor('the panel again', () => panelOn('main'), { timeout: 10000, interval: 100 });
  assert.equal(await panelOn('overlay-1'), false);
  await click('.cm-close');
  await waitFor('closed', async () => !(await panelOn('main')));
});

test('a paid summon adds a champion after the drumroll; a Shards change from the satellite survives it', async () => {
  // Another window banks Shards: the blob is read, changed and written back,
  // and the home window's copy follows.
  const bank = (n) => app.eval('overlay-1', `(() => {
    const b = JSON.parse(localStorage.getItem('brindlow.account'));
    b.currencies.shards += ${n};
    localStorage.setItem('brindlow.account', JSON.stringify(b));
    return b.currencies.shards;
  })()`);
  // The champions keep fighting, and a kill now and then drops a Shard, so
  // each figure below may run a few above what the steps alone make it.
  const near = (n, want) => n >= want && n < want + 10;
  const shown = () => app.eval('main', `Number(document.querySelector('.cm-balance b')?.textContent)`);
  const base = (await account()).currencies.shards;
  await bank(250 - base);
  await trayActivate();
  await waitFor('the team page', () => app.eval('main', `!!document.querySelector('.cm-brandhead')`),
    { timeout: 10000, interval: 100 });
  await click('.cm-action[data-action="unlock"]');
  await waitFor('250 Shards shown', async () => near(await shown(), 250), { timeout: 10000, interval: 100 });
  await settled();
  await shot('unlock');
  await click('.cm-summon');
  await waitFor('the drumroll', () => app.eval('main', `!!document.querySelector('.cm-drum-glyph')`));
  const spent = (await account()).currencies.shards;
  assert.ok(near(spent, 150), `the summon took 100 Shards: ${spent}`);
  await bank(37);
  await shot('unlock-drumroll');
  await waitFor('the reveal', () => app.eval('main', `!!document.querySelector('.cm-reveal-banner')`), { timeout: 10000 });
  await waitFor('a second champion', async () => (await hits()) === 2, { timeout: 30000, interval: 200 });
  await settled();
  await shot('unlock-reveal');
  await click('.cm-continue');
  await waitFor('the home view follows', async () => near(await shown(), spent + 37), { timeout: 10000, interval: 100 });
  // A write from the home window keeps the satellite's Shards.
  await app.eval('main', `(window.dispatchEvent(new Event('beforeunload')), true)`);
  const kept = (await account()).currencies.shards;
  assert.ok(near(kept, spent + 37), `the satellite's 37 Shards are kept: ${kept}`);
  await click('.cm-close');
  await waitFor('closed', async () => !(await panelOn('main')));
});

test('the panel flips to the left of a champion near the right edge', async () => {
  // Seat a champion at the right edge by dragging it there.
  const p = await centreOf('.hit');
  await pointerMakes(p.x, p.y, 'main', false);
  await desk.x('xdotool', ['mousedown', '1']);
  for (let x = p.x; x < 990; x += 40) await desk.x('xdotool', ['mousemove', String(x), String(p.y)]);
  await desk.x('xdotool', ['mousemove', '990', String(p.y), 'mouseup', '1']);
  const rightmost = () => app.eval('main', `(() => {
    const rs = [...document.querySelectorAll('.hit')].map((e) => e.getBoundingClientRect());
    const r = rs.find((b) => b.right > 900);
    return r ? { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) } : null;
  })()`);
  await waitFor('a champion at the right edge', rightmost, { timeout: 15000, interval: 200 });
  // Right after a drop the champion may still be settling: aim at where it
  // stands now, give the panel time to open, and try again only if it did not.
  for (let attempt = 0; !(await panelOn('main')); attempt++) {
    assert.ok(attempt < 5, 'the panel opens on a right click');
    const at = await waitFor('a champion at the right edge', rightmost, { timeout: 15000, interval: 200 });
    const captured = await pointerMakes(at.x, at.y, 'main', false).then(() => true, () => false);
    if (!captured) continue;
    await desk.x('xdotool', ['click', '3']);
    await waitFor('the panel', () => panelOn('main'), { timeout: 3000, interval: 100 }).catch(() => false);
  }
  // Measured against the champion as it stands now that its panel is open.
  const { panel, champ } = await app.eval('main', `(() => {
    const p = document.querySelector('.cm-panel').getBoundingClientRect();
    const c = [...document.querySelectorAll('.hit')].map((e) => e.getBoundingClientRect()).sort((a, b) => b.right - a.right)[0];
    return { panel: { right: p.right }, champ: { left: c.left } };
  })()`);
  assert.ok(panel.right <= champ.left, `on the left: ${JSON.stringify({ panel, champ })}`);
  await settled();
  await shot('panel-flipped');
  await click('.cm-close');
});
