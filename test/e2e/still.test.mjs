// What the page shows is what the screen shows, read from the screen's own
// pixels with and without a compositing manager: a fresh install's first
// summon from its first moment on, an open menu left still on every screen,
// peek and the hide hotkey, a sleeping team and a label that fades away.
// Checks of the page's state alone could not see a card that was never drawn.
// Screenshots go to build/screenshots/still/.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { VirtualDesktop, waitFor, sleep } from './desktop.mjs';
import { Harness, seedTeam } from './harness.mjs';
import { menuDriver } from './menu-driver.mjs';

const run = promisify(execFile);
const SHOTS = resolve(dirname(fileURLToPath(import.meta.url)), '../../build/screenshots/still');
// The desktop's colour, read before the program starts (a compositor paints its own).
let DESKTOP = [0x2e, 0x8b, 0x57];
const MONITORS = [{ w: 1024, h: 640 }, { w: 800, h: 500 }];
const HOME = { x: 0, w: 1024, h: 640 };
const SATELLITE = { x: 1024, w: 800, h: 500 };
const FRESH_STARTS = Number(process.env.BRINDLOW_STILL_STARTS ?? 10);

/** The whole desktop as RGB bytes; `file` keeps a copy. */
async function grab(desk, file = join(desk.dir, 'still.png')) {
  await desk.screenshot(file);
  const { stdout } = await run('convert', [file, '-depth', '8', 'rgb:-'], { encoding: 'buffer', maxBuffer: 64 << 20 });
  const width = MONITORS.reduce((s, m) => s + m.w, 0);
  const px = (x, y) => {
    const i = (Math.round(y) * width + Math.round(x)) * 3;
    return [stdout[i], stdout[i + 1], stdout[i + 2]];
  };
  return { px, file };
}

const isDesktop = (p) => DESKTOP.every((c, k) => Math.abs(p[k] - c) <= 3);
const isBlack = (p) => p.every((c) => c <= 3);
const isBright = (p) => p[0] > 150 && p[1] > 120;

/** Points of a box every `step` px, `inset` px in from its edges. */
function* points(b, step, inset = 0) {
  for (let y = b.y + inset; y < b.y + b.h - inset; y += step) {
    for (let x = b.x + inset; x < b.x + b.w - inset; x += step) yield [x, y];
  }
}

const monitorBox = (m) => ({ x: m.x, y: 0, w: m.w, h: m.h });
const inside = (b, x, y) => x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;

/** Counts the points of `box` (every `step` px) that pass `pred`, and how many were looked at. */
function share(shot, box, step, pred, { inset = 0, skip = [] } = {}) {
  let n = 0;
  let hits = 0;
  for (const [x, y] of points(box, step, inset)) {
    if (skip.some((s) => inside(s, x, y))) continue;
    n++;
    if (pred(shot.px(x, y))) hits++;
  }
  return { n, hits, all: n > 0 && hits === n, none: hits === 0 };
}

/** 4 x 4 blocks of pure black: a shape standing where the page draws nothing. */
function blackBlocks(shot, box) {
  const found = [];
  for (let y = box.y; y + 4 <= box.y + box.h; y += 4) {
    for (let x = box.x; x + 4 <= box.x + box.w; x += 4) {
      let black = true;
      for (let dy = 0; dy < 4 && black; dy++) for (let dx = 0; dx < 4 && black; dx++) black = isBlack(shot.px(x + dx, y + dy));
      if (black) found.push([x, y]);
    }
  }
  return found;
}

const boxOf = (app, sel) => app.eval('main', `(() => {
  const e = document.querySelector(${JSON.stringify(sel)});
  if (!e) return null;
  const r = e.getBoundingClientRect();
  return r.width > 0 && r.height > 0 ? { x: r.x, y: r.y, w: r.width, h: r.height } : null;
})()`);

const settled = (app) => app.eval('main', `Promise.all(document.getAnimations()
  .filter((a) => a.effect && a.effect.getTiming().iterations !== Infinity)
  .map((a) => a.finished.catch(() => 0))).then(() => true)`);

/** The card and its shade on the home monitor, the satellite untouched. */
async function onboardingOnScreen(app, desk, file) {
  const card = await boxOf(app, '.cm-onboard-card');
  assert.ok(card, 'the card is laid out');
  const shot = await grab(desk, file);
  const inCard = share(shot, card, 6, (p) => !isDesktop(p), { inset: 8 });
  const text = share(shot, card, 2, isBright, { inset: 8 });
  const shade = share(shot, monitorBox(HOME), 24, (p) => !isDesktop(p), { skip: [card] });
  const satellite = share(shot, monitorBox(SATELLITE), 24, isDesktop);
  const what = JSON.stringify({ card, inCard, text: text.hits, shade, satellite, file });
  assert.ok(inCard.all, `the card is drawn: ${what}`);
  assert.ok(text.hits > 20, `its text and button are drawn: ${what}`);
  assert.ok(shade.all, `the shade covers the home monitor: ${what}`);
  assert.ok(satellite.all, `the satellite shows the desktop: ${what}`);
}

function freshEnv(desk, n) {
  const home = mkdtempSync(join(desk.dir, `fresh-${n}-`));
  for (const sub of ['.local/share', '.config', '.cache']) mkdirSync(join(home, sub), { recursive: true });
  return { HOME: home, XDG_DATA_HOME: join(home, '.local/share'), XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache') };
}

for (const composited of [true, false]) {
  const mode = composited ? 'composited' : 'shaped';

  describe(`${mode}: still states are on screen`, () => {
    let desk;
    let app;
    const drive = menuDriver({ x: (...a) => desk.x(...a), screenshot: (f) => desk.screenshot(f) }, () => app, SHOTS);
    const shotFile = (name) => resolve(SHOTS, `${mode}-${name}.png`);

    before(async () => {
      mkdirSync(SHOTS, { recursive: true });
      desk = await VirtualDesktop.start({ compositor: composited });
      await desk.layout(MONITORS);
      await desk.x('xsetroot', ['-solid', '#2e8b57']);
      // Out of every overlay's way, so no hover wakes anything.
      await desk.x('xdotool', ['mousemove', '1400', '20']);
      await waitFor('the desktop painted', async () => {
        const p = (await grab(desk)).px(SATELLITE.x + 300, 300);
        DESKTOP = p;
        return p.some((c) => c > 0);
      });
    });

    after(async () => {
      await app?.stop();
      await desk?.stop();
    });

    test('a fresh install shows its shade and card at once and keeps them, start after start', async () => {
      const starts = composited ? FRESH_STARTS : Math.min(3, FRESH_STARTS);
      for (let n = 0; n < starts; n++) {
        const t0 = Date.now();
        app = await Harness.start(desk, { env: freshEnv(desk, n) });
        await app.send('mute', 'cursor');
        await app.pageReady('main');
        await waitFor('the card', () => boxOf(app, '.cm-onboard-card'), { timeout: 30000, interval: 100 });
        await settled(app);
        // The home overlay captures the monitor only with its card drawn.
        await waitFor('the modal to capture', () => app.eval('main', 'true').then(() =>
          app.seen((l) => l.type === 'command' && l.label === 'main' && l.command === 'update_hit_regions' &&
            l.args.regions.some((r) => r.w >= HOME.w && r.h >= HOME.h)).length > 0), { timeout: 10000 });
        try {
          for (const at of [2000, 10000, 30000]) {
            const wait = t0 + at - Date.now();
            if (wait > 0) await sleep(wait);
            const file = n === 0 ? shotFile(`onboarding-${at / 1000}s`) : undefined;
            // The picture reaches the screen a moment after the page has it
            // (on a slow start, after 2 s); from then on it must stay.
            if (at === 2000) {
              let last = null;
              await waitFor('the card on screen', () => onboardingOnScreen(app, desk, file).then(() => true, (e) => {
                last = e;
                return false;
              }), { timeout: 3000, interval: 100 }).catch(() => { throw last; });
            } else {
              await onboardingOnScreen(app, desk, file);
            }
          }
        } finally {
          await app.stop();
          app = null;
        }
      }
    });

    describe('with a team on the rail', () => {
      const panelBox = () => boxOf(app, '.cm-panel');
      const hits = () => app.eval('main', `[...document.querySelectorAll('.hit')].map((el) => {
        const r = el.getBoundingClientRect();
        return { x: r.x, y: r.y, w: r.width, h: r.height, cx: r.x + r.width / 2, cy: r.y + r.height / 2 };
      })`);
      const peekOn = () => app.eval('main', `!!document.querySelector('.sb-peek.off')`);

      /** The panel, still for `stillMs`, drawn whole. */
      async function panelWhole(name, stillMs) {
        await waitFor('the panel', panelBox, { timeout: 10000, interval: 100 });
        await settled(app);
        if (stillMs) await sleep(stillMs);
        const p = await panelBox();
        // Only what lies on the monitor can be on screen.
        const b = { ...p, h: Math.min(p.h, HOME.h - p.y) };
        const shot = await grab(desk, shotFile(`menu-${name}`));
        const holes = share(shot, b, 5, isDesktop, { inset: 10 });
        const black = share(shot, b, 5, isBlack, { inset: 10 });
        const text = share(shot, b, 2, isBright, { inset: 10 });
        const what = JSON.stringify({ name, b, holes: holes.hits, black: black.hits, text: text.hits });
        // A compositor's grey desktop can match a stray grey pixel of the panel's own.
        assert.ok(holes.hits <= holes.n / 100, `no desktop shows through the panel: ${what}`);
        assert.ok(black.hits < black.n / 4, `the panel is not a black box: ${what}`);
        assert.ok(text.hits > 30, `the panel's text is drawn: ${what}`);
      }

      /** Nothing of the page but the status bar in `box` (a gone panel or label). */
      async function goneFrom(what, box, { skip = [] } = {}) {
        const status = await boxOf(app, '.status-bar');
        const keep = [...skip, ...(status ? [{ x: status.x - 30, y: status.y - 30, w: status.w + 60, h: status.h + 60 }] : [])];
        let seen = null;
        await waitFor(`${what} gone from the screen`, async () => {
          const shot = await grab(desk, shotFile('gone'));
          seen = share(shot, box, 4, isDesktop, { skip: keep });
          return seen.all;
        }, { timeout: 5000, interval: 200 }).catch((e) => assert.fail(`${e.message}: ${JSON.stringify({ box, seen })}`));
      }

      async function openTeamPage() {
        await waitFor('the team page', async () => {
          if (await app.eval('main', `!!document.querySelector('.cm-brandhead')`)) return true;
          await drive.click('.rib-home');
          return false;
        }, { timeout: 15000, interval: 500 });
      }

      // A click may land before the window takes the mouse at the button's new place
      // (the panel resizes between screens), so it is made until the panel is gone.
      async function closePanel() {
        await waitFor('closed', async () => {
          if (!(await panelBox())) return true;
          await drive.click('.cm-close');
          return false;
        }, { timeout: 15000, interval: 500 });
      }

      before(async () => {
        await seedTeam(desk);
        app = await Harness.start(desk);
        await app.send('mute', 'cursor');
        await app.pageReady('main');
        await app.pageReady('overlay-1');
        await waitFor('the team', async () => (await hits()).length === 4, { timeout: 30000, interval: 200 });
      });

      test('an open menu left still shows whole on every screen', async () => {
        await openTeamPage();
        await panelWhole('team-board', 10000);
        for (const key of ['team', 'omens', 'unlock', 'settings']) {
          await drive.click(`.cm-action[data-action="${key}"]`);
          await waitFor(`${key} open`, () => app.eval('main', `!!document.querySelector('.cm-screen')`));
          await panelWhole(`team-${key}`, 10000);
          await drive.click('.cm-back');
          await waitFor('the board', () => app.eval('main', `!!document.querySelector('.cm-board')`));
        }
        await closePanel();
        await waitFor('the character page', async () => {
          if (await app.eval('main', `!!document.querySelector('.cm-convo')`)) return true;
          await drive.click('.hit', { button: 3 });
          return false;
        }, { timeout: 15000, interval: 500 });
        await panelWhole('character-board', 10000);
        for (const key of ['weapon', 'omens', 'inventory']) {
          await drive.click(`.cm-action[data-action="${key}"]`);
          await waitFor(`${key} open`, () => app.eval('main', `!!document.querySelector('.cm-screen')`));
          await panelWhole(`character-${key}`, 10000);
          await drive.click('.cm-back');
          await waitFor('the board', () => app.eval('main', `!!document.querySelector('.cm-board')`));
        }
        await closePanel();
      });

      test('peek hides an open menu whole and brings it back whole; so does a rebound hotkey', async () => {
        await openTeamPage();
        await drive.click('.cm-action[data-action="settings"]');
        await waitFor('Settings', () => app.eval('main', `!!document.querySelector('.cm-settings')`));
        await panelWhole('settings-before-peek', 1000);
        const panel = await panelBox();
        const ribbon = await boxOf(app, '.ribbon-group');

        await desk.x('xdotool', ['key', 'ctrl+grave']);
        await waitFor('peek', peekOn, { timeout: 10000 });
        await goneFrom('the menu', panel);
        await goneFrom('the ribbon', ribbon);
        // Counted in the page's own frames: its upkeep has run many times since.
        await app.eval('main', `new Promise((r) => {
          let left = 120;
          const f = () => (--left > 0 ? requestAnimationFrame(f) : r(true));
          requestAnimationFrame(f);
        })`);
        await goneFrom('the menu, still', panel);
        const regions = app.seen((l) => l.type === 'command' && l.label === 'main' && l.command === 'update_hit_regions').at(-1);
        assert.ok(!regions.args.regions.some((r) => r.w >= 300 && r.h >= 300), `nothing of the menu captures: ${JSON.stringify(regions.args)}`);
        await grab(desk, shotFile('peek-with-menu'));

        await desk.x('xdotool', ['key', 'ctrl+grave']);
        await waitFor('the world back', async () => !(await peekOn()), { timeout: 10000 });
        await panelWhole('settings-after-peek', 2000);

        // A new chord for the same toggle: hide and show by it, the old one idle.
        const asked = app.mark();
        await drive.click('.cm-hotkey');
        await waitFor('capturing', () => app.eval('main', `document.querySelector('.cm-hotkey').classList.contains('cm-lit')`));
        await desk.x('xdotool', ['key', 'ctrl+alt+h']);
        await waitFor('the new binding', () => app.eval('main', `!document.querySelector('.cm-hotkey').classList.contains('cm-lit')`),
          { timeout: 10000, interval: 100 });
        const bound = app.mark();
        await app.expectLine('the host took it', (l) => l.type === 'command' && l.command === 'set_hide_shortcut' && l.ok,
          { from: asked, timeout: 10000 });
        await desk.x('xdotool', ['key', 'ctrl+alt+h']);
        await waitFor('peek by the new chord', peekOn, { timeout: 10000 });
        await goneFrom('the menu', panel);
        await grab(desk, shotFile('peek-rebound'));
        // The old chord, then the new one: keys arrive in order, so once the new
        // chord's toggle is in, the old one has had its chance and made none.
        const chords = app.mark();
        await desk.x('xdotool', ['key', 'ctrl+grave']);
        await desk.x('xdotool', ['key', 'ctrl+alt+h']);
        await app.expectLine('the new chord toggles', (l) => l.type === 'event' && l.event === 'toggle-peek', { from: chords, timeout: 10000 });
        await waitFor('back by the new chord', async () => !(await peekOn()), { timeout: 10000 });
        assert.equal(app.seen((l) => l.type === 'event' && l.event === 'toggle-peek', chords).length, 1, 'the old chord no longer toggles');
        await panelWhole('settings-after-rebound', 2000);
        assert.ok(app.seen((l) => l.type === 'event' && l.event === 'toggle-peek', bound).length >= 2);
        await closePanel();
      });

      test('a sleeping team stays drawn, and nothing stands black where nothing is drawn', async () => {
        await closePanel();
        await desk.x('xdotool', ['mousemove', '1400', '20']);
        await waitFor('the team asleep', () => app.eval('main',
          `[...document.querySelectorAll('.statbars')].length === 4 && [...document.querySelectorAll('.statbars')].every((e) => e.classList.contains('asleep'))`),
        { timeout: 90000, interval: 1000 });
        await sleep(60000);
        const shot = await grab(desk, shotFile('asleep'));
        for (const sel of ['.ribbon-group', '.status-bar']) {
          const b = await boxOf(app, sel);
          const holes = share(shot, b, 3, isDesktop, { inset: 6 });
          const black = share(shot, b, 3, isBlack, { inset: 6 });
          assert.ok(holes.hits <= holes.n / 100 && black.hits < black.n / 4, `${sel} drawn: ${JSON.stringify({ b, holes, black })}`);
        }
        const team = await hits();
        const drawn = team.filter((h) => !isDesktop(shot.px(h.cx, h.cy)) || !isDesktop(shot.px(h.cx, h.y + h.h * 0.75)));
        assert.ok(drawn.length >= 3, `the champions are drawn: ${JSON.stringify(team)}`);
        if (!composited) {
          const black = [...blackBlocks(shot, monitorBox(HOME)), ...blackBlocks(shot, monitorBox(SATELLITE))];
          assert.ok(black.length <= 2, `no black shape: ${JSON.stringify(black.slice(0, 20))}`);
        }
      });

      test('a label that fades leaves no trace', async () => {
        const label = await waitFor('a loot label', async () => {
          await desk.x('xdotool', ['mousemove', String(200 + Math.round(Math.random() * 300)), '200']);
          return boxOf(app, '.loot-float');
        }, { timeout: 90000, interval: 1500 });
        await desk.x('xdotool', ['mousemove', '1400', '20']);
        await waitFor('the label removed', async () => !(await app.eval('main',
          `[...document.querySelectorAll('.loot-float')].some((e) => { const r = e.getBoundingClientRect();
            return Math.abs(r.x - ${label.x}) < ${label.w} && Math.abs(r.y - ${label.y}) < 80; })`)), { timeout: 10000 });
        const area = { x: label.x - 10, y: label.y - 60, w: label.w + 20, h: label.h + 80 };
        // What else is drawn there now: champions, their bars, the HUD, the sky's pieces. A
        // champion's model reaches past its hit box (a raised staff, a drawn bow).
        const others = () => app.eval('main', `[...document.querySelectorAll('.hit, .statbars, .ribbon, .sky, .loot-float')]
          .filter((e) => e.getBoundingClientRect().width > 0)
          .map((e) => [e.getBoundingClientRect(), e.matches('.hit') ? 24 : 6])
          .map(([r, m]) => ({ x: r.x - m, y: r.y - m, w: r.width + 2 * m, h: r.height + 2 * m }))`);
        let seen = null;
        await waitFor('no trace of it', async () => {
          const skip = await others();
          const shot = await grab(desk, shotFile('label-gone'));
          const black = blackBlocks(shot, area).length;
          const desktop = share(shot, area, 3, isDesktop, { skip });
          seen = { area, black, desktop };
          return black === 0 && desktop.hits >= desktop.n * 0.98;
          // A falling target may pass through the area for a while; a trace stays.
        }, { timeout: 20000, interval: 250 }).catch((e) => assert.fail(`${e.message}: ${JSON.stringify(seen)}`));
      });
    });
  });
}
