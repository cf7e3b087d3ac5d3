// The menu's screens in the real program on a two-monitor virtual desktop:
// equipping a weapon recolours the champion and lasts, the wheel opens on a
// mouse-wheel turn, a captured chord becomes the hide hotkey, and Quit ends
// the program with the pending loot banked. Screenshots of each screen go to
// build/screenshots/menu/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, waitFor } from './desktop.mjs';
import { Harness, seedTeam } from './harness.mjs';
import { menuDriver } from './menu-driver.mjs';

const SHOTS = resolve(dirname(fileURLToPath(import.meta.url)), '../../build/screenshots/menu');
let desk;
let app;

async function start() {
  const a = await Harness.start(desk);
  await a.pageReady('main');
  await a.pageReady('overlay-1');
  await waitFor('the team on the rail', async () => (await a.eval('main', `document.querySelectorAll('.hit').length`)) === 4,
    { timeout: 60000, interval: 250 });
  return a;
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  desk = await VirtualDesktop.start();
  await desk.layout([{ w: 1024, h: 640 }, { w: 800, h: 500 }]);
  await seedTeam(desk);
  app = await start();
});

after(async () => {
  await app?.stop();
  await desk?.stop();
});

const drive = menuDriver({ x: (...a) => desk.x(...a), screenshot: (f) => desk.screenshot(f) }, () => app, SHOTS);
const { box, click, pointerMakes } = drive;
const pointerOver = (x, y) => pointerMakes(x, y, 'main', false);
const shot = (name, sel = '.cm-panel') => drive.shot(name, sel);

const barColour = (nth) => app.eval('main', `document.querySelectorAll('.statbars')[${nth}].style.getPropertyValue('--c')`);
const panelOpen = () => app.eval('main', `!!document.querySelector('.cm-panel')`);

async function openOn(nth) {
  await waitFor('the panel', async () => {
    if (await panelOpen()) return true;
    await click('.hit', { button: 3, nth });
    return false;
  }, { timeout: 15000, interval: 500 });
}

async function closePanel() {
  await click('.cm-close');
  await waitFor('closed', async () => !(await panelOpen()));
}

test('equipping Storm recolours the champion and lasts across a restart', async () => {
  await openOn(0);
  await shot('vitals');
  await click('.cm-action[data-action="weapon"]');
  await shot('weapon', '.cm-weapons');
  await click('[data-weapon="archer_storm"]');
  await waitFor('the archer in Storm', async () => (await barColour(0)) === '#9b6bff', { timeout: 10000, interval: 200 });
  await click('.cm-back');
  await click('.cm-action[data-action="omens"]');
  await shot('omens-character', '.cm-omens');
  await click('.cm-back');
  await click('.cm-action[data-action="inventory"]');
  await shot('inventory', '.cm-inventory');
  await closePanel();

  await app.stop();
  app = await start();
  await waitFor('Storm after the restart', async () => (await barColour(0)) === '#9b6bff', { timeout: 20000, interval: 250 });
});

test('a mouse-wheel turn over a champion opens the wheel with a 220 px region', async () => {
  const b = await box('.hit', 1);
  await pointerOver(b.cx, b.cy);
  const from = app.mark();
  await desk.x('xdotool', ['click', '4']);
  await waitFor('the wheel', () => app.eval('main', `!!document.querySelector('.er-wheel')`), { timeout: 10000, interval: 100 });
  const report = await app.expectLine('the wheel region', (l) => l.type === 'command' && l.label === 'main' &&
    l.command === 'update_hit_regions' && l.args.regions.some((r) => r.w === 220 && r.h === 220), { from, timeout: 10000 });
  const r = report.args.regions.find((x) => x.w === 220);
  // Centred on the drawn wheel, which sits on the champion as it stood at the turn (grown under the
  // pointer by now), lifted only as far as it takes to stay inside the window and clear of the HUD.
  const hovered = await box('.hit', 1);
  const centre = { x: r.x + 110, y: r.y + 110 };
  const [wheel, view] = await app.eval('main', `[document.querySelector('.er-wheel').getBoundingClientRect(), [innerWidth, innerHeight]]
    .map((v) => (Array.isArray(v) ? { w: v[0], h: v[1] } : { x: v.x, y: v.y }))`);
  const where = JSON.stringify({ r, hovered, wheel, view });
  assert.ok(Math.abs(centre.x - wheel.x) < 1 && Math.abs(centre.y - wheel.y) < 1, `the region is the wheel's: ${where}`);
  assert.ok(r.x >= 0 && r.y >= 0 && r.x + 220 <= view.w && r.y + 220 <= view.h, `inside the window: ${where}`);
  assert.ok(Math.abs(centre.x - hovered.x - hovered.w / 2) < 110, `over the champion: ${where}`);
  assert.ok(centre.y <= hovered.y + hovered.h, `over the champion: ${where}`);
  await shot('wheel', '.er-hub');
  await click('.er-hub');
  await waitFor('closed', async () => !(await app.eval('main', `!!document.querySelector('.er-wheel')`)));
});

test('a chord captured in Settings becomes the hide hotkey and the old one lets go', async () => {
  // The team page from the home icon of the ribbon.
  await click('.rib-home');
  await waitFor('the team page', () => app.eval('main', `!!document.querySelector('.cm-teamstrip')`), { timeout: 10000, interval: 100 });
  await shot('team-strip');
  await click('.cm-action[data-action="team"]');
  await shot('team', '.cm-team');
  await click('.cm-back');
  await click('.cm-action[data-action="omens"]');
  await shot('omens-team', '.cm-omens');
  await click('.cm-back');
  await click('.cm-action[data-action="settings"]');
  await shot('settings', '.cm-settings');
  await click('.cm-hotkey');
  await waitFor('capturing', () => app.eval('main', `document.querySelector('.cm-hotkey').textContent.trim() === 'Press a key combo…'`));
  // Every program's copy is refused with its reason; the field keeps listening.
  await desk.x('xdotool', ['key', 'ctrl+c']);
  await waitFor('the refusal', () => app.eval('main', `document.querySelector('.cm-refused')?.textContent.includes('Ctrl+C is Copy') === true`),
    { timeout: 10000, interval: 100 });
  assert.equal(await app.eval('main', `document.querySelector('.cm-hotkey').textContent.trim()`), 'Press a key combo…');
  await desk.x('xdotool', ['key', 'ctrl+alt+k']);
  await waitFor('the new binding', () => app.eval('main', `document.querySelector('.cm-hotkey').textContent.trim() === 'Ctrl+Alt+K'`),
    { timeout: 10000, interval: 100 });
  const peeks = () => app.seen((l) => l.type === 'event' && l.event === 'toggle-peek').length;
  const before = peeks();
  await desk.x('xdotool', ['key', 'ctrl+alt+k']);
  await waitFor('peek from the new chord', () => peeks() > before, { timeout: 10000 });
  await desk.x('xdotool', ['key', 'ctrl+alt+k']);
  await waitFor('and back', () => peeks() > before + 1, { timeout: 10000 });
  const after = peeks();
  await desk.x('xdotool', ['key', 'ctrl+grave']);
  // The old chord is gone: a later new-chord press is the very next peek.
  await desk.x('xdotool', ['key', 'ctrl+alt+k']);
  await waitFor('the next peek', () => peeks() > after, { timeout: 10000 });
  assert.equal(peeks(), after + 1, 'the old chord no longer toggles peek');
  await desk.x('xdotool', ['key', 'ctrl+alt+k']);
  await waitFor('shown again', () => peeks() > after + 1, { timeout: 10000 });
});

test('Quit ends the program with code 0 and the loot it showed is in storage', async () => {
  const gold = await app.eval('main', `Number(document.querySelectorAll('.cm-cur b')[1].textContent.replace(/,/g, ''))`);
  await click('.cm-quit');
  const exit = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r(null), 20000))]);
  assert.deepEqual(exit, { code: 0, signal: null });
  app = await start();
  const stored = await app.eval('main', `JSON.parse(localStorage.getItem('brindlow.account')).currencies.gold`);
  assert.ok(stored >= gold, `banked ${stored} >= shown ${gold}`);
});

test('a saved hotkey the host refuses at start leaves the default working, shown and saved', async () => {
  // A save from before the bare-key rule.
  await app.stop();
  await seedTeam(desk, {}, { hideHotkey: 'Shift+K' });
  app = await start();
  await waitFor('the default on the chip', () => app.eval('main', `document.querySelector('.sb-tip-keys').textContent === 'Ctrl+\`'`),
    { timeout: 10000, interval: 100 });
  assert.match(app.stderr, /failed to register global hide hotkey: refused accelerator "Shift\+K"/);
  assert.equal(await app.eval('main', `JSON.parse(localStorage.getItem('avatarPlayer.v2')).hideHotkey`), 'CommandOrControl+Backquote');
  const peeks = () => app.seen((l) => l.type === 'event' && l.event === 'toggle-peek').length;
  const before = peeks();
  await desk.x('xdotool', ['key', 'ctrl+grave']);
  await waitFor('peek from the default', () => peeks() > before, { timeout: 10000 });
  await desk.x('xdotool', ['key', 'ctrl+grave']);
  await waitFor('and back', () => peeks() > before + 1, { timeout: 10000 });
  await click('.rib-home');
  await click('.cm-action[data-action="settings"]');
  await waitFor('the reason under the field', () => app.eval('main', `document.querySelector('.cm-refused')?.textContent.includes('Using Ctrl+\` instead.') === true`),
    { timeout: 10000, interval: 100 });
});
