// The Companion Menu on short windows and from the keyboard: the panel stays
// inside the window with its header and Quit reachable, Tab walks every screen
// in reading order with a visible ring, Escape backs out, reduced motion, the
// owned-out summon that asks first, each champion's reveal, the wheel kept off
// the HUD and the themed tooltips. Leaves screenshots in build/screenshots/menu/.

import { mkdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launch, open, type Opened, type Box, until, box, hitBoxes } from './browser';
import { HARNESS_URL, serveUnitsHarness } from './unitsHarness';
import type { StaticServer } from './server';

const OUT = resolve(import.meta.dirname, '../../../build/screenshots/menu');
const HOME = { label: 'main', isHome: true, neighbors: { left: null, right: null } };
const ALL = ['archer', 'mage', 'wizard', 'rogue'] as const;
const TEAM = {
  owned: { archer: true, wizard: true },
  pos: { archer: -3, wizard: 3.2 },
  placed: { archer: true, wizard: true },
};

let browser: Browser;
let site: StaticServer;
const opened: Opened[] = [];

beforeAll(async () => {
  mkdirSync(OUT, { recursive: true });
  [browser, site] = await Promise.all([launch(), serveUnitsHarness()]);
});
afterEach(async () => {
  await Promise.all(opened.splice(0).map((o) => o.context.close()));
});
afterAll(async () => {
  await browser?.close();
  await site?.close();
});

async function openWith(
  opts: {
    save?: object;
    account?: object;
    view?: { width: number; height: number };
    reduced?: boolean;
    role?: object;
  } = {},
): Promise<Opened> {
  const storage: Record<string, string> = {};
  if (opts.save) storage['avatarPlayer.v2'] = JSON.stringify(opts.save);
  storage['brindlow.account'] = JSON.stringify(opts.account ?? { account: { day: '' } });
  const o = await open(browser, site.origin, `${HARNESS_URL}?calm`, {
    standIn: { role: opts.role ?? HOME },
    viewport: opts.view ?? { width: 900, height: 640 },
    storage,
  });
  opened.push(o);
  if (opts.reduced) await o.page.emulateMedia({ reducedMotion: 'reduce' });
  await until(o.page, () => window.__bus.events.some((e) => e.type === 'roster-state'));
  await o.page.evaluate(() => document.fonts.ready.then(() => undefined));
  return o;
}

/** The panel at rest: no entry animation running and its size stable across two frames. */
const panelSettled = (page: Page) =>
  page.waitForFunction(
    () =>
      new Promise<boolean>((done) => {
        const p = document.querySelector('.cm-panel');
        if (!p) return done(false);
        const a = p.getBoundingClientRect();
        requestAnimationFrame(() =>
          requestAnimationFrame(() => {
            const b = p.getBoundingClientRect();
            const moving = document
              .getAnimations()
              .some((x) => x.playState === 'running' && x.effect?.getTiming().iterations !== Infinity);
            done(!moving && a.top === b.top && a.height === b.height);
          }),
        );
      }),
    undefined,
    { timeout: 45_000 },
  );

const inside = (b: Box, o: Box, slack = 0.5) =>
  b.x >= o.x - slack && b.y >= o.y - slack && b.x + b.w <= o.x + o.w + slack && b.y + b.h <= o.y + o.h + slack;

/** One step of Tab: what has the focus now, where it is in its scrolled content, and its ring. */
interface Stop {
  name: string;
  top: number;
  bottom: number;
  left: number;
  ring: string;
  inPanel: boolean;
  visible: boolean;
}

async function tab(page: Page, shift = false): Promise<Stop> {
  await page.keyboard.press(shift ? 'Shift+Tab' : 'Tab');
  return page.evaluate(() => {
    const e = document.activeElement as HTMLElement;
    const r = e.getBoundingClientRect();
    let scrolled = 0;
    for (let p = e.parentElement; p; p = p.parentElement) scrolled += p.scrollTop;
    const body = e.closest('.cm-screen > :not(.cm-screen-head), .cm-board') ?? e.closest('.cm-panel');
    const v = body?.getBoundingClientRect();
    const cs = getComputedStyle(e);
    return {
      name: (
        e.getAttribute('aria-label') ??
        e.closest('input')?.closest('[data-setting]')?.getAttribute('data-setting') ??
        e.getAttribute('data-weapon') ??
        e.getAttribute('data-champion') ??
        e.textContent ??
        ''
      )
        .replace(/\s+/g, ' ')
        .trim(),
      top: r.top + scrolled,
      bottom: r.bottom + scrolled,
      left: r.left,
      ring: `${cs.outlineStyle} ${cs.outlineColor}`,
      inPanel: !!e.closest('.cm-panel'),
      visible: !!v && r.top >= v.top - 4 && r.bottom <= v.bottom + 4,
    };
  });
}

/** Tabs from the panel's focus until the focus leaves the panel; checks ring, visibility and reading order. */
async function walk(page: Page): Promise<string[]> {
  const stops: Stop[] = [];
  for (let i = 0; i < 40; i++) {
    const s = await tab(page);
    if (!s.inPanel) break;
    stops.push(s);
  }
  for (const [i, s] of stops.entries()) {
    expect(s.ring, s.name).toBe('solid rgb(227, 192, 116)');
    expect(s.visible, `${s.name} scrolled into view`).toBe(true);
    const prev = stops[i - 1];
    if (!prev) continue;
    const sameLine = s.top < prev.bottom && prev.top < s.bottom;
    expect(sameLine ? s.left > prev.left : s.top >= prev.top, `${prev.name} then ${s.name}`).toBe(true);
  }
  return stops.map((s) => s.name);
}

const screen = (page: Page) =>
  page.evaluate(
    () =>
      document.querySelector('.cm-screen-title')?.textContent ??
      (document.querySelector('.cm-panel') ? 'board' : 'closed'),
  );

describe('the hide hotkey row says how far the hotkey reaches', () => {
  it.each([
    ['grab', 'Global hide/peek toggle — works in any app. Default'],
    ['portal', "works in any app through your desktop's shortcut service"],
    ['command', "bind brindlow --toggle-world to a key in your desktop's keyboard settings"],
  ])('%s', async (reach, says) => {
    const { page, errors } = await openWith({ save: TEAM, role: { ...HOME, hotkey: reach } });
    await page.evaluate(() => window.__bridge.fire('ui-settings', null));
    await until(page, () => !!document.querySelector('.cm-settings'));
    const note = await page.$eval('[data-hotkey-reach]', (p) => p.textContent!.replace(/\s+/g, ' ').trim());
    expect(note).toContain(says);
    // Only the bound command's text tells the user the hotkey is not global.
    expect(note.includes('works only while Brindlow has the keyboard')).toBe(reach === 'command');
    await panelSettled(page);
    const row = (await box(page, '[data-setting="hideHotkey"]'))!;
    const text = (await box(page, '[data-hotkey-reach]'))!;
    await page.screenshot({
      path: resolve(OUT, `hotkey-reach-${reach}.png`),
      clip: { x: row.x - 8, y: row.y - 8, width: Math.max(row.w, text.w) + 16, height: text.y + text.h - row.y + 16 },
    });
    expect(errors).toEqual([]);
  });

  it('a start made to open the menu opens it once the team is known', async () => {
    const { page, errors } = await openWith({ save: TEAM, role: { ...HOME, openMenu: true } });
    await until(page, () => !!document.querySelector('.cm-panel'));
    expect(await page.$('.cm-actions')).not.toBeNull();
    expect(errors).toEqual([]);
  });
});

describe('the panel fits short windows', () => {
  for (const view of [
    { width: 1024, height: 540 },
    { width: 1366, height: 614 },
  ]) {
    it(`${view.width} x ${view.height}: Settings and Team stay inside, header, ✕ and Quit reachable`, async () => {
      const { page, errors } = await openWith({ save: TEAM, view });
      const win = { x: 0, y: 0, w: view.width, h: view.height };
      await page.evaluate(() => window.__bridge.fire('ui-settings', null));
      await until(page, () => !!document.querySelector('.cm-settings'));
      await panelSettled(page);
      const panel = (await box(page, '.cm-panel'))!;
      expect(inside(panel, { x: 8, y: 8, w: view.width - 16, h: view.height - 16 })).toBe(true);
      expect(inside((await box(page, '.cm-brandhead'))!, win)).toBe(true);
      expect(inside((await box(page, '.cm-close'))!, panel)).toBe(true);
      await page.screenshot({ path: resolve(OUT, `settings-${view.width}x${view.height}.png`) });
      // Quit is at the end of the scrolling body: the keyboard brings it into view, and it works.
      await page.focus('.cm-quit');
      const quit = (await box(page, '.cm-quit'))!;
      expect(inside(quit, (await box(page, '.cm-settings'))!, 4)).toBe(true);
      expect(inside((await box(page, '.cm-brandhead'))!, win)).toBe(true);
      await page.screenshot({ path: resolve(OUT, `settings-${view.width}x${view.height}-quit.png`) });

      await page.click('.cm-back');
      await page.click('.cm-action[data-action="team"]');
      await until(page, () => !!document.querySelector('.cm-team'));
      await panelSettled(page);
      expect(inside((await box(page, '.cm-panel'))!, win)).toBe(true);
      await page.focus('[data-champion="rogue"]');
      expect(inside((await box(page, '[data-champion="rogue"]'))!, win)).toBe(true);
      expect(errors).toEqual([]);
    });
  }

  it('a window that shrinks re-clamps the open panel, a dragged one too', async () => {
    const { page } = await openWith({ save: TEAM });
    await page.evaluate(() => window.__bridge.fire('ui-settings', null));
    await until(page, () => !!document.querySelector('.cm-settings'));
    await panelSettled(page);
    // Dragged down past the bottom edge: kept whole inside the window.
    const p = (await box(page, '.cm-panel'))!;
    await page.mouse.move(p.x + 100, p.y + 20);
    await page.mouse.down();
    await page.mouse.move(p.x + 100, p.y + 400, { steps: 4 });
    await page.mouse.up();
    await panelSettled(page);
    expect(inside((await box(page, '.cm-panel'))!, { x: 0, y: 0, w: 900, h: 640 })).toBe(true);
    await page.setViewportSize({ width: 1024, height: 540 });
    await until(page, () => {
      const r = document.querySelector('.cm-panel')!.getBoundingClientRect();
      return r.top >= 0 && r.bottom <= 540 && r.height <= 540 - 16 + 0.5;
    });
    // The menu's hit region follows the re-clamped box.
    await until(page, () => {
      const r = document.querySelector('.cm-panel')!.getBoundingClientRect();
      const last = window.__bridge.calls.filter((c) => c.command === 'update_hit_regions').at(-1)?.args as
        { regions: Box[] } | undefined;
      return !!last?.regions.some((g) => Math.abs(g.y - r.top) < 1 && Math.abs(g.h - r.height) < 1);
    });
  });
});

describe('the keyboard', () => {
  it('Tab walks every screen in reading order with the gilt ring; Enter and Space act; Escape backs out, then closes', async () => {
    const { page, errors } = await openWith({
      save: TEAM,
      account: { currencies: { shards: 40 }, account: { day: '' } },
    });
    const busEvents = (type: string) =>
      page.evaluate((t) => window.__bus.events.filter((e) => e.type === t).map((e) => e.detail), type);

    // The character page, opened on the archer.
    const [archer] = await hitBoxes(page);
    await page.mouse.click(archer!.x + archer!.w / 2, archer!.y + archer!.h / 2, { button: 'right' });
    await until(page, () => document.activeElement?.classList.contains('cm-panel') === true);
    expect(await walk(page)).toEqual(['Close', 'Nature', 'Weapon', 'Omens', 'Inventory']);
    await page.screenshot({ path: resolve(OUT, 'keyboard-character-board.png') });

    // Weapon: Enter opens it with the focus on Back; Space equips the row in focus.
    await page.focus('.cm-action[data-action="weapon"]');
    await page.keyboard.press('Enter');
    await until(page, () => document.activeElement?.classList.contains('cm-back') === true);
    const weapons = await walk(page);
    expect(weapons).toHaveLength(5);
    expect(weapons.every((w) => w.startsWith('archer_'))).toBe(true);
    await page.focus('[data-weapon="archer_frost"]');
    await page.keyboard.press('Space');
    expect((await busEvents('set-element')).at(-1)).toMatchObject({ champion: 'archer', name: 'Frost' });
    await page.keyboard.press('Escape');
    await until(page, () => document.activeElement?.getAttribute('data-action') === 'weapon');
    expect(await screen(page)).toBe('board');

    for (const key of ['omens', 'inventory']) {
      await page.focus(`.cm-action[data-action="${key}"]`);
      await page.keyboard.press('Enter');
      await until(page, () => document.activeElement?.classList.contains('cm-back') === true);
      await walk(page);
      await page.keyboard.press('Escape');
      await until(page, () => !document.querySelector('.cm-screen'));
    }
    await page.keyboard.press('Escape');
    await until(page, () => !document.querySelector('.cm-panel'));

    // The team page: chips, then every screen.
    await page.evaluate(() => window.__bridge.fire('ui-open-menu', null));
    await until(page, () => document.activeElement?.classList.contains('cm-panel') === true);
    expect(await walk(page)).toEqual(['Close', 'Lyriael', 'Humble Wizard', 'Team', 'Omens', 'Unlock', 'Settings']);
    await page.focus('.cm-action[data-action="team"]');
    await page.keyboard.press('Enter');
    await until(page, () => document.activeElement?.classList.contains('cm-back') === true);
    expect(await walk(page)).toEqual(['archer', 'mage', 'wizard', 'rogue']);
    await page.focus('[data-champion="wizard"]');
    await page.keyboard.press('Enter');
    expect((await busEvents('switch-champion')).at(-1)).toBe('wizard');
    await page.focus('[data-champion="mage"]');
    await page.keyboard.press('Enter'); // locked: nothing
    expect((await busEvents('switch-champion')).at(-1)).toBe('wizard');
    await page.keyboard.press('Escape');
    await until(page, () => !document.querySelector('.cm-screen'));

    for (const key of ['omens', 'unlock', 'settings']) {
      await page.focus(`.cm-action[data-action="${key}"]`);
      await page.keyboard.press('Enter');
      await until(page, () => document.activeElement?.classList.contains('cm-back') === true);
      const stops = await walk(page);
      if (key === 'settings') {
        expect(stops.slice(0, 5)).toEqual(['idleSize', 'hoverSize', 'ribbonSize', 'Left', 'Right']);
        expect(stops.at(-1)).toBe('Quit');
        // While the hotkey capture runs, Escape is the capture's: the screen stays.
        await page.focus('.cm-hotkey');
        await page.keyboard.press('Enter');
        await until(page, () => document.querySelector('.cm-hotkey')?.textContent?.includes('Press') === true);
        await page.keyboard.press('Escape');
        await until(page, () => !document.querySelector('.cm-hotkey')?.textContent?.includes('Press'));
        expect(await screen(page)).toBe('Settings');
      }
      await page.keyboard.press('Escape');
      await until(page, () => !document.querySelector('.cm-screen'));
      expect(await page.evaluate(() => document.activeElement?.getAttribute('data-action'))).toBe(key);
    }
    await page.keyboard.press('Escape');
    await until(page, () => !document.querySelector('.cm-panel'));
    expect(await busEvents('menu-closed')).toHaveLength(2);

    // An open wheel takes Escape before the panel.
    await page.evaluate(() => window.__bridge.fire('ui-open-menu', null));
    await until(page, () => !!document.querySelector('.cm-panel'));
    const [, wizard] = await hitBoxes(page);
    await page.evaluate((r) => window.__bus.emit('open-radial', { champion: 'wizard', rect: r }), wizard!);
    await until(page, () => !!document.querySelector('.er-wheel'));
    await page.keyboard.press('Escape');
    await until(page, () => !document.querySelector('.er-wheel'));
    expect(await page.$('.cm-panel')).not.toBeNull();
    expect(errors).toEqual([]);
  });

  it('the first summon is a dialog with the keyboard on its button; Tab stays on it', async () => {
    const { page } = await openWith({ account: { account: { day: '' } } });
    await until(page, () => !!document.querySelector('.cm-onboard'));
    const dialog = await page.$eval('.cm-onboard-card', (e) => [
      e.getAttribute('role'),
      e.getAttribute('aria-modal'),
      document.getElementById(e.getAttribute('aria-labelledby') ?? '')?.textContent,
    ]);
    expect(dialog).toEqual(['dialog', 'true', 'Brindlow']);
    await until(page, () => document.activeElement?.textContent?.includes('Summon your familiar') === true);
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toContain('Summon your familiar');
    await page.keyboard.press('Enter');
    await until(page, () => document.activeElement?.textContent?.trim() === 'Begin alongside me');
    await page.keyboard.press('Space');
    await until(page, () => !document.querySelector('.cm-onboard'));
  });
});

/** Opens the Unlock screen of the home window. */
async function unlockScreen(page: Page): Promise<void> {
  await page.evaluate(() => window.__bridge.fire('ui-open-menu', null));
  await until(page, () => !!document.querySelector('.cm-panel'));
  await page.click('.cm-action[data-action="unlock"]');
  await until(page, () => !!document.querySelector('.cm-summon'));
}

const shards = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem('brindlow.account')!).currencies.shards as number);

describe('summoning', () => {
  it('with reduced motion the drumroll is a still fade and nothing blinks; the result is the same', async () => {
    const { page, errors } = await openWith({
      save: TEAM,
      account: { currencies: { shards: 100 }, account: { day: '' } },
      reduced: true,
    });
    await unlockScreen(page);
    const running = () =>
      page.evaluate(() =>
        document
          .getAnimations()
          .filter(
            (a) =>
              a instanceof CSSAnimation &&
              a.playState === 'running' &&
              !!((a.effect as KeyframeEffect | null)?.target as Element | null)?.closest('#ui'),
          )
          .map((a) => (a as CSSAnimation).animationName),
      );
    await page.click('.cm-summon');
    await until(page, () => !!document.querySelector('.cm-drum-glyph'));
    expect(await page.$eval('.cm-drum', (e) => getComputedStyle(e).display)).toBe('none');
    expect((await running()).filter((n) => n !== 'cm-fade')).toEqual([]);
    await until(page, () => !!document.querySelector('.cm-reveal-banner'));
    expect(await page.textContent('.cm-reveal-banner')).toBe('✦ New Brindling ✦');
    expect((await running()).filter((n) => n !== 'cm-fade')).toEqual([]);
    await until(page, () => document.querySelectorAll('.hit').length === 3);
    // The reveal is a dialog with Continue in focus.
    expect(await page.getAttribute('.cm-gacha', 'role')).toBe('dialog');
    await until(page, () => document.activeElement?.classList.contains('cm-continue') === true);
    await page.keyboard.press('Enter');
    await until(page, () => !!document.querySelector('.cm-summon'));
    // The caret of a champion's line stands still.
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    const [archer] = await hitBoxes(page);
    await page.mouse.click(archer!.x + archer!.w / 2, archer!.y + archer!.h / 2, { button: 'right' });
    await until(page, () => !!document.querySelector('.cm-caret'));
    expect(await page.$eval('.cm-caret', (e) => getComputedStyle(e).animationName)).toBe('none');
    expect(errors).toEqual([]);
  });

  it('with every champion owned the button says so and asks once before spending', async () => {
    const owned = Object.fromEntries(ALL.map((id) => [id, true]));
    const { page } = await openWith({
      save: { owned, placed: owned, pos: { archer: -4, mage: -1.5, wizard: 1.5, rogue: 4 } },
      account: { currencies: { shards: 250 }, account: { day: '' } },
    });
    await unlockScreen(page);
    expect(await page.textContent('.cm-summon')).toContain('All owned: a repeat returns 40');
    await page.click('.cm-summon');
    await until(page, () => document.activeElement?.classList.contains('cm-ask-no') === true);
    expect(await page.textContent('.cm-ask-text')).toContain('only 40 of the 100 Shards');
    expect(await shards(page)).toBe(250);
    await page.click('.cm-ask-no');
    expect(await shards(page)).toBe(250);
    expect(await page.$('.cm-gacha')).toBeNull();
    await page.click('.cm-summon');
    await page.click('.cm-ask-yes');
    await until(page, () => !!document.querySelector('.cm-gacha'));
    expect(await shards(page)).toBe(190);
    await until(page, () => document.querySelector('.cm-reveal-banner')?.textContent === 'Already attuned');
  });

  it.each(ALL)("the %s's reveal fits its stage", async (id) => {
    const others = Object.fromEntries(ALL.filter((x) => x !== id).map((x) => [x, true]));
    const { page, errors } = await openWith({
      save: { owned: others, placed: others, pos: { archer: -4, mage: -1.5, wizard: 1.5, rogue: 4 } },
      account: { currencies: { shards: 100 }, account: { day: '' } },
    });
    await unlockScreen(page);
    await page.click('.cm-summon');
    await until(page, () => !!document.querySelector('.cm-reveal-line'));
    await panelSettled(page);
    const stage = (await box(page, '.cm-stage'))!;
    for (const sel of ['.cm-reveal-banner', '.cm-reveal-portrait', '.cm-reveal-name', '.cm-reveal-line']) {
      expect(inside((await box(page, sel))!, stage), sel).toBe(true);
    }
    expect(await page.$eval('.cm-reveal-line', (e) => e.scrollHeight <= e.clientHeight + 1)).toBe(true);
    const panel = (await box(page, '.cm-panel'))!;
    expect(inside(panel, { x: 0, y: 0, w: 900, h: 640 })).toBe(true);
    await page.screenshot({
      path: resolve(OUT, `reveal-${id}.png`),
      clip: { x: panel.x - 4, y: panel.y - 4, width: panel.w + 8, height: panel.h + 8 },
    });
    expect(errors).toEqual([]);
  });
});

describe('the header, the wheel and the tooltips', () => {
  it('the portrait mood belongs to its champion', async () => {
    const { page } = await openWith({ save: TEAM });
    const [archer, wizard] = await hitBoxes(page);
    await page.mouse.click(archer!.x + archer!.w / 2, archer!.y + archer!.h / 2, { button: 'right' });
    await until(page, () => !!document.querySelector('.cm-portrait'));
    await page.evaluate(() => window.__bus.emit('champion-mood', { id: 'archer', mood: 'sleepy' }));
    await until(page, () =>
      document.querySelector('.cm-portrait')!.getAttribute('src')!.endsWith('archer_portrait_sleepy.png'),
    );
    // The wheel opened on the wizard makes him the panel's champion: his own (awake) face.
    await page.evaluate((r) => window.__bus.emit('open-radial', { champion: 'wizard', rect: r }), wizard!);
    await until(page, () => document.querySelector('.cm-name')?.textContent === 'Humble Wizard');
    expect(await page.getAttribute('.cm-portrait', 'src')).toMatch(/wizard_portrait_neutral\.png$/);
  });

  it('the wheel stays inside the window and off the HUD, with themed tooltips beside their targets', async () => {
    const view = { width: 1024, height: 540 };
    const { page, errors } = await openWith({ save: TEAM, view });
    await until(page, () => !!document.querySelector('.ribbon-group'));
    const hud = await page.$$eval('.ribbon', (es) =>
      es.map((e) => {
        const r = e.getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
      }),
    );
    // Asked for right over the ribbon in the bottom corner.
    const rib = hud[0]!;
    await page.evaluate((r) => window.__bus.emit('open-radial', { champion: 'archer', rect: r }), {
      x: rib.x + rib.w / 2,
      y: view.height - 10,
      w: 0,
      h: 0,
    });
    await until(page, () => !!document.querySelector('.er-hub'));
    const squares = await page.$$eval('.er-token img, .er-hub', (es) =>
      es.map((e) => {
        const r = e.getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
      }),
    );
    for (const s of squares) {
      expect(inside(s, { x: 0, y: 0, w: view.width, h: view.height })).toBe(true);
      for (const b of hud) {
        const apart = s.x + s.w <= b.x || s.x >= b.x + b.w || s.y + s.h <= b.y || s.y >= b.y + b.h;
        expect(apart).toBe(true);
      }
    }

    // No engine tooltips in the menu layer; the themed one names the token and leaves it uncovered.
    expect(await page.$$eval('#ui [title]', (es) => es.length)).toBe(0);
    const frost = (await box(page, '[data-element="Frost"]'))!;
    await page.mouse.move(frost.x + frost.w / 2, frost.y + frost.h / 2);
    await until(page, () => document.querySelector<HTMLElement>('.cm-tip')?.style.visibility === 'visible');
    expect(await page.textContent('.cm-tip')).toBe('Frost');
    const tip = (await box(page, '.cm-tip'))!;
    const apart =
      tip.x + tip.w <= frost.x || tip.x >= frost.x + frost.w || tip.y + tip.h <= frost.y || tip.y >= frost.y + frost.h;
    expect(apart).toBe(true);
    expect(await page.$eval('.cm-tip', (e) => getComputedStyle(e).color)).toBe('rgb(240, 220, 168)');
    await page.screenshot({ path: resolve(OUT, 'wheel-tooltip-1024x540.png') });
    expect(errors).toEqual([]);
  });

  it('the Idle size slider follows a drag of its thumb without jumping, even from an old out-of-range save', async () => {
    const { page } = await openWith({ save: { ...TEAM, idleSize: 0.8 } });
    await page.evaluate(() => window.__bridge.fire('ui-settings', null));
    await until(page, () => !!document.querySelector('.cm-settings'));
    await panelSettled(page);
    expect(await page.textContent('[data-setting="idleSize"] .cm-row-val')).toBe('70%');
    const input = (await box(page, '[data-setting="idleSize"] input'))!;
    await page.evaluate(() => void (window.__bus.events.length = 0));
    // From the thumb at the right end, 40 px to the left, a pixel at a time.
    const y = input.y + input.h / 2;
    await page.mouse.move(input.x + input.w - 6, y);
    await page.mouse.down();
    await page.mouse.move(input.x + input.w - 46, y, { steps: 40 });
    await page.mouse.up();
    const values = await page.evaluate(() =>
      window.__bus.events.filter((e) => e.type === 'setting').map((e) => (e.detail as { value: number }).value),
    );
    // Each pixel moves it a percent at most, starting from what the label showed.
    const steps = values.map((v, i) => Math.abs(v - (values[i - 1] ?? 70)));
    expect(values.length).toBeGreaterThan(10);
    expect(Math.max(...steps)).toBeLessThanOrEqual(1);
    expect(values.at(-1)).toBeGreaterThanOrEqual(70 - 40);
  });
});
