// The Companion Menu in the real page: opening beside a champion, flipping,
// dragging and re-anchoring with its region, both boards, the host's menu
// events, the forced first summon and a paid summon with its reveal.

import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launch, open, type Opened, type Box, until, box, hitBoxes } from './browser';
import { HARNESS_URL, serveUnitsHarness } from './unitsHarness';
import type { StaticServer } from './server';

const HOME = { label: 'main', isHome: true, neighbors: { left: null, right: 'overlay-1' } };
const SATELLITE = { label: 'overlay-1', isHome: false, neighbors: { left: 'main', right: null } };
const VIEW = { width: 900, height: 640 };
const TEAM = {
  owned: { archer: true, wizard: true },
  pos: { archer: -3, wizard: 3.2 },
  placed: { archer: true, wizard: true },
};

let browser: Browser;
let site: StaticServer;
const opened: Opened[] = [];

beforeAll(async () => {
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
  opts: { save?: object; account?: object; role?: object; refuseHotkeys?: string[] } = {},
): Promise<Opened> {
  const storage: Record<string, string> = {};
  if (opts.save) storage['avatarPlayer.v2'] = JSON.stringify(opts.save);
  if (opts.account) storage['brindlow.account'] = JSON.stringify(opts.account);
  const o = await open(browser, site.origin, `${HARNESS_URL}?calm`, {
    standIn: { role: opts.role ?? HOME, ...(opts.refuseHotkeys ? { refuseHotkeys: opts.refuseHotkeys } : {}) },
    viewport: VIEW,
    storage,
  });
  opened.push(o);
  await until(o.page, () => window.__bus.events.some((e) => e.type === 'roster-state'));
  await o.page.evaluate(() => document.fonts.ready.then(() => undefined));
  return o;
}

const lastRegions = (page: Page): Promise<Box[]> =>
  page.evaluate(
    () =>
      (
        window.__bridge.calls.filter((c) => c.command === 'update_hit_regions').at(-1)?.args as
          { regions: Box[] } | undefined
      )?.regions ?? [],
  );

/** Waits until the last reported region set contains `want` (to the pixel). */
async function regionReported(page: Page, want: Box): Promise<void> {
  try {
    await page.waitForFunction(
      (w) => {
        const r = (
          window.__bridge.calls.filter((c) => c.command === 'update_hit_regions').at(-1)?.args as
            { regions: Box[] } | undefined
        )?.regions;
        const near = (a: number, b: number) => Math.abs(a - b) < 1;
        return !!r?.some((g) => near(g.x, w.x) && near(g.y, w.y) && near(g.w, w.w) && near(g.h, w.h));
      },
      want,
      { timeout: 45_000 },
    );
  } catch (e) {
    throw new Error(`no region ${JSON.stringify(want)} in ${JSON.stringify(await lastRegions(page))}`, { cause: e });
  }
}

/** Waits until the last reported set holds the panel's box as it is now, at rest. */
const regionFollowsPanel = (page: Page) =>
  page.waitForFunction(
    () => {
      const b = document.querySelector('.cm-panel')?.getBoundingClientRect();
      const moving = document
        .getAnimations()
        .some((a) => a.playState === 'running' && a.effect?.getTiming().iterations !== Infinity);
      const r = (
        window.__bridge.calls.filter((c) => c.command === 'update_hit_regions').at(-1)?.args as
          { regions: { x: number; y: number; w: number; h: number }[] } | undefined
      )?.regions;
      const near = (a: number, c: number) => Math.abs(a - c) < 1;
      return (
        !!b &&
        !moving &&
        !!r?.some((g) => near(g.x, b.left) && near(g.y, b.top) && near(g.w, b.width) && near(g.h, b.height))
      );
    },
    undefined,
    { timeout: 45_000 },
  );

/** Waits until the panel's bottom edge rests at `y`. */
const bottomAt = (page: Page, y: number) =>
  page.waitForFunction(
    (want) => {
      const r = document.querySelector('.cm-panel')?.getBoundingClientRect();
      const moving = document
        .getAnimations()
        .some((a) => a.playState === 'running' && a.effect?.getTiming().iterations !== Infinity);
      return !!r && Math.abs(r.bottom - want) < 0.5 && !moving;
    },
    y,
    { timeout: 45_000 },
  );

/** Waits until the last reported set has no region of this width (the whole window, the wheel's square). */
const noRegionOfWidth = (page: Page, w: number) =>
  page.waitForFunction(
    (width) =>
      !(
        window.__bridge.calls.filter((c) => c.command === 'update_hit_regions').at(-1)?.args as {
          regions: { w: number }[];
        }
      ).regions.some((g) => g.w === width),
    w,
    { timeout: 45_000 },
  );

const panelShown = (page: Page) => until(page, () => !!document.querySelector('.cm-panel'));
const actions = (page: Page) =>
  page.$$eval('.cm-action', (bs) =>
    bs.map((b) => [
      [b.querySelector('span')?.textContent, b.querySelector('.cm-soon')?.textContent].filter(Boolean).join(' '),
      (b as HTMLButtonElement).disabled,
    ]),
  );

describe('the panel', () => {
  it('opens beside a champion, flips near the right edge, drags, and re-anchors on the next open', async () => {
    const { page, errors } = await openWith({ save: TEAM });
    const [archer, wizard] = await hitBoxes(page);
    await page.mouse.click(archer!.x + archer!.w / 2, archer!.y + archer!.h / 2, { button: 'right' });
    await panelShown(page);
    // Late images change the height; the upkeep re-places the panel.
    await bottomAt(page, Math.min(archer!.y + archer!.h, VIEW.height - 8));
    let p = (await box(page, '.cm-panel'))!;
    expect(p.x).toBeCloseTo(archer!.x + archer!.w + 16, 0);
    await regionFollowsPanel(page);
    expect(await page.textContent('.cm-name')).toBe('Lyriael, Sylvan Archer');
    expect(await actions(page)).toEqual([
      ['Weapon', false],
      ['Omens', false],
      ['Inventory', false],
      ['Upgrades Soon', true],
      ['Cosmetics Soon', true],
    ]);

    // The wizard stands near the right edge: the panel goes to its left.
    await page.mouse.click(wizard!.x + wizard!.w / 2, wizard!.y + wizard!.h / 2, { button: 'right' });
    await until(page, () => document.querySelector('.cm-name')?.textContent === 'Humble Wizard');
    p = (await box(page, '.cm-panel'))!;
    expect(p.x + p.w).toBeCloseTo(wizard!.x - 16, 0);
    await regionFollowsPanel(page);

    // Drag by the header; the whole window captures while the button is down.
    const from = { x: p.x + 200, y: p.y + 30 };
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await until(page, () =>
      window.__bridge.calls.some(
        (c) =>
          c.command === 'update_hit_regions' &&
          (c.args as { regions: { w: number; h: number }[] }).regions.some((r) => r.w === 900 && r.h === 640),
      ),
    );
    await page.mouse.move(from.x - 150, from.y - 40, { steps: 5 });
    await page.mouse.up();
    const dragged = (await box(page, '.cm-panel'))!;
    expect(dragged.x).toBeCloseTo(p.x - 150, 0);
    expect(dragged.y).toBeCloseTo(p.y - 40, 0);
    await noRegionOfWidth(page, 900);
    await regionFollowsPanel(page);

    // The next open puts it beside the champion again.
    await page.mouse.click(wizard!.x + wizard!.w / 2, wizard!.y + wizard!.h / 2, { button: 'right' });
    await until(page, () => {
      const b = document.querySelector('.cm-panel')!.getBoundingClientRect();
      return Math.abs(b.right - (document.querySelectorAll('.hit')[1]!.getBoundingClientRect().left - 16)) < 1;
    });

    // ✕ closes and clears the region.
    await page.click('.cm-close');
    await until(page, () => !document.querySelector('.cm-panel'));
    const regions = await lastRegions(page);
    expect(regions.some((r) => r.w === 340)).toBe(false);
    expect(errors).toEqual([]);
  });

  it('a release the page never sees ends the drag at the next move', async () => {
    const { page } = await openWith({ save: TEAM });
    const [archer] = await hitBoxes(page);
    await page.mouse.click(archer!.x + archer!.w / 2, archer!.y + archer!.h / 2, { button: 'right' });
    await panelShown(page);
    const p = (await box(page, '.cm-panel'))!;
    await page.mouse.move(p.x + 200, p.y + 30);
    await page.mouse.down();
    // The button comes up outside the page: the next move arrives with no button held.
    await page.evaluate(() =>
      window.dispatchEvent(new MouseEvent('mousemove', { clientX: 10, clientY: 10, buttons: 0 })),
    );
    await noRegionOfWidth(page, 900);
    await page.mouse.up();
  });

  it('the host opens the team page on the home window only, on the screen it asks for', async () => {
    const { page } = await openWith({ save: TEAM });
    await page.evaluate(() => window.__bridge.fire('ui-open-menu', null));
    await panelShown(page);
    expect(await page.textContent('.cm-wordmark')).toBe('Brindlow');
    expect(await actions(page)).toEqual([
      ['Team', false],
      ['Omens', false],
      ['Unlock', false],
      ['Deploy Soon', true],
      ['Settings', false],
    ]);
    // Anchored at the ribbon.
    const ribbon = (await box(page, '.ribbon-group'))!;
    await bottomAt(page, Math.min(ribbon.y + ribbon.h, VIEW.height - 8));
    // The home icon toggles it closed.
    await page.evaluate(() =>
      window.__bus.emit('toggle-menu', { champion: 'archer', page: 'team', rect: { x: 10, y: 10, w: 10, h: 10 } }),
    );
    await until(page, () => !document.querySelector('.cm-panel'));
    await page.evaluate(() => window.__bridge.fire('ui-deploy', null));
    await panelShown(page);
    expect(await page.$('.cm-actions')).not.toBeNull();

    const sat = await openWith({ save: TEAM, role: SATELLITE });
    for (const ev of ['ui-open-menu', 'ui-settings', 'ui-deploy']) {
      await sat.page.evaluate((e) => window.__bridge.fire(e, null), ev);
    }
    await sat.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await sat.page.$('.cm-panel')).toBeNull();
  });
});

describe('summoning', () => {
  it('a fresh install: the home window onboards, the drawn champion rises, the modal never returns', async () => {
    const { page, errors } = await openWith({ account: undefined });
    await until(page, () => !!document.querySelector('.cm-onboard'));
    // The modal captures the whole window.
    await regionReported(page, { x: 0, y: 0, w: VIEW.width, h: VIEW.height });
    expect(await page.textContent('.cm-onboard-card')).toContain(
      'A familiar is drawn to your work. Summon to discover which Brindling has chosen you.',
    );
    await page.click('text=✦ Summon your familiar ✦');
    const name = await page.textContent('.cm-onboard-name');
    const id = await page.evaluate(
      (n) => ({ Lyriael: 'archer', 'Crimson Mage': 'mage', 'Humble Wizard': 'wizard', 'Knife Rogue': 'rogue' })[n!],
      name,
    );
    await page.click('text=Begin alongside me');
    await until(page, () => !document.querySelector('.cm-onboard') && document.querySelectorAll('.hit').length === 1);
    const [hit] = await hitBoxes(page);
    await noRegionOfWidth(page, 900);
    expect((await lastRegions(page)).some((r) => Math.abs(r.x - hit!.x) < 1 && Math.abs(r.w - hit!.w) < 1)).toBe(true);
    const owned = await page.evaluate(() => JSON.parse(localStorage.getItem('avatarPlayer.v2')!).owned as object);
    expect(owned).toEqual({ [id!]: true });

    await page.reload();
    await until(page, () => window.__bus.events.some((e) => e.type === 'roster-state'));
    await until(page, () => document.querySelectorAll('.hit').length === 1);
    expect(await page.$('.cm-onboard')).toBeNull();
    expect(errors).toEqual([]);
  });

  it('peek and the tray hide take the modal and an open panel off screen and out of the regions, and bring them back', async () => {
    const fresh = await openWith({ account: undefined });
    await regionReported(fresh.page, { x: 0, y: 0, w: VIEW.width, h: VIEW.height });
    const team = await openWith({ save: TEAM });
    await until(team.page, () => document.querySelectorAll('.hit').length === 2);
    await team.page.evaluate(() => window.__bridge.fire('ui-open-menu', null));
    await panelShown(team.page);
    await regionFollowsPanel(team.page);
    const shown = (page: Page, sel: string) =>
      page.evaluate((s) => {
        const e = document.querySelector(s);
        return !!e && e.getBoundingClientRect().width > 0;
      }, sel);

    for (const [event, page, sel, width] of [
      ['toggle-peek', fresh.page, '.cm-onboard', VIEW.width],
      ['ui-toggle-avatar', fresh.page, '.cm-onboard', VIEW.width],
      ['toggle-peek', team.page, '.cm-panel', 340],
      ['ui-toggle-avatar', team.page, '.cm-panel', 340],
    ] as const) {
      await page.evaluate((e) => window.__bridge.fire(e, null), event);
      await noRegionOfWidth(page, width);
      expect(await shown(page, sel), `${event} hides ${sel}`).toBe(false);
      await page.evaluate((e) => window.__bridge.fire(e, null), event);
      if (sel === '.cm-onboard') await regionReported(page, { x: 0, y: 0, w: VIEW.width, h: VIEW.height });
      else await regionFollowsPanel(page);
      expect(await shown(page, sel), `${event} again shows ${sel}`).toBe(true);
    }
  });

  it('a satellite never onboards', async () => {
    const { page } = await openWith({ role: SATELLITE });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await page.$('.cm-onboard')).toBeNull();
  });

  it('a summon charges 100 at once, reveals after the drumroll, and the champion rises', async () => {
    const { page, errors } = await openWith({
      save: TEAM,
      account: { currencies: { shards: 250, gold: 1, essence: 2 }, account: { day: '2000-1-1' } },
    });
    await page.evaluate(() => window.__bridge.fire('ui-open-menu', null));
    await panelShown(page);
    await page.click('.cm-action[data-action="unlock"]');
    await until(page, () => !!document.querySelector('.cm-summon'));
    expect(await page.textContent('.cm-screen-title')).toBe('Unlock');
    await page.click('.cm-summon');
    await until(page, () => !!document.querySelector('.cm-drum-glyph'));
    // Paid and owned at once: a reload now would keep both.
    const shards = await page.evaluate(() => JSON.parse(localStorage.getItem('brindlow.account')!).currencies.shards);
    expect(shards).toBe(150);
    const owned = await page.evaluate(() => Object.keys(JSON.parse(localStorage.getItem('avatarPlayer.v2')!).owned));
    expect(owned).toHaveLength(3);
    expect(await page.$$('.hit')).toHaveLength(2);
    await until(page, () => !!document.querySelector('.cm-reveal-banner'));
    expect(await page.textContent('.cm-reveal-banner')).toBe('✦ New Brindling ✦');
    await until(page, () => document.querySelectorAll('.hit').length === 3);
    await page.click('.cm-continue');
    await until(page, () => !!document.querySelector('.cm-summon'));
    expect(await page.textContent('.cm-balance')).toContain('150');
    expect(errors).toEqual([]);
  });

  it('Back during the drumroll still delivers the champion', async () => {
    const { page } = await openWith({ save: TEAM, account: { currencies: { shards: 100 }, account: { day: '' } } });
    await page.evaluate(() => window.__bridge.fire('ui-open-menu', null));
    await panelShown(page);
    await page.click('.cm-action[data-action="unlock"]');
    await page.click('.cm-summon');
    await until(page, () => !!document.querySelector('.cm-drum-glyph'));
    await page.click('.cm-back');
    await until(page, () => document.querySelectorAll('.hit').length === 3);
    await page.click('.cm-action[data-action="unlock"]');
    expect(await page.isDisabled('.cm-summon')).toBe(true);
  });
});

describe('the screens', () => {
  const busEvents = (page: Page, type: string) =>
    page.evaluate((t) => window.__bus.events.filter((e) => e.type === t).map((e) => e.detail), type);

  it('equip, switch, claim and inventory act and write what they change', async () => {
    const { page, errors } = await openWith({
      save: TEAM,
      account: {
        account: {
          day: (() => {
            const d = new Date();
            return `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
          })(),
          dailyKills: 52,
        },
        champ: { archer: { dailyKills: 3, dailyAttune: 6 } },
      },
    });
    const [archer] = await hitBoxes(page);
    await page.mouse.click(archer!.x + archer!.w / 2, archer!.y + archer!.h / 2, { button: 'right' });
    await panelShown(page);
    expect(await page.textContent('.cm-vital-lv')).toContain('Lv 1');

    // Weapon: Frost on the Nature archer.
    await page.click('.cm-action[data-action="weapon"]');
    await page.click('[data-weapon="archer_frost"]');
    expect((await busEvents(page, 'set-element')).at(-1)).toEqual({
      champion: 'archer',
      name: 'Frost',
      color: '#5aa9d8',
      manaCost: 8,
    });
    expect(await page.textContent('[data-weapon="archer_frost"] .cm-tag')).toBe('EQUIPPED');
    expect(
      await page.evaluate(() => document.querySelector<HTMLElement>('.cm-panel')!.style.getPropertyValue('--accent')),
    ).toBe('#5aa9d8');

    // The archer's own Omens: the attuned one is complete and gives a Mana Draught and 15 XP.
    await page.click('.cm-back');
    await page.click('.cm-action[data-action="omens"]');
    expect(await page.textContent('.cm-screen-title')).toBe("Lyriael's Omens");
    await page.click('[data-omen="c-attune"] .cm-claim');
    await until(page, () => document.querySelector('[data-omen="c-attune"] .cm-claimed')?.textContent === 'Claimed ✓');
    expect((await busEvents(page, 'grant-xp')).at(-1)).toEqual({ champion: 'archer', amount: 15 });
    await page.click('.cm-back');
    await page.click('.cm-action[data-action="inventory"]');
    expect(await page.getAttribute('.cm-inv-item:nth-child(2)', 'data-tip')).toBe('Mana Draught');
    expect(await page.textContent('.cm-inv-item:nth-child(2) span')).toBe('×6');

    // Team page: the strip, the Team screen and the team Omens.
    await page.evaluate(() => window.__bridge.fire('ui-open-menu', null));
    await until(page, () => !!document.querySelector('.cm-teamstrip'));
    expect(await page.$$eval('.cm-chip', (cs) => cs.map((c) => c.textContent?.trim()))).toEqual([
      'Lyriael',
      'Humble Wizard',
    ]);
    await page.click('.cm-action[data-action="team"]');
    await page.click('[data-champion="wizard"]');
    expect((await busEvents(page, 'switch-champion')).at(-1)).toBe('wizard');
    expect(await page.textContent('[data-champion="wizard"] .cm-tag')).toBe('ACTIVE');
    await page.click('[data-champion="mage"]', { force: true }); // locked: inert
    expect(await page.textContent('[data-champion="wizard"] .cm-tag')).toBe('ACTIVE');
    await page.click('.cm-back');
    await page.click('.cm-action[data-action="omens"]');
    expect(await page.textContent('[data-omen="catch"] .cm-omen-count')).toBe('40/40');
    await page.click('[data-omen="catch"] .cm-claim');
    await until(page, () => !!document.querySelector('[data-omen="catch"] .cm-claimed'));
    const blob = await page.evaluate(() => JSON.parse(localStorage.getItem('brindlow.account')!));
    expect(blob.omens.catch.claimed).toBe(true);
    expect(blob.account.xp).toBe(120);
    expect(blob.champ.archer.omenClaimed).toEqual({ 'c-attune': true });
    expect(errors).toEqual([]);
  });
});

describe('settings and the element wheel', () => {
  const busEvents = (page: Page, type: string) =>
    page.evaluate((t) => window.__bus.events.filter((e) => e.type === t).map((e) => e.detail), type);

  const keyboardAsks = (page: Page) =>
    page.evaluate(() =>
      window.__bridge.calls
        .filter((c) => c.command === 'set_keyboard')
        .map((c) => (c.args as { wanted: boolean }).wanted),
    );

  it('takes the keyboard only while the menu or the wheel is open, and the wheel closes every way', async () => {
    const { page, errors } = await openWith({ save: TEAM });
    const [archer, wizard] = await hitBoxes(page);
    const centre = (b: Box) => ({ x: b.x + b.w / 2, y: b.y + b.h / 2 });
    const feed = (p: { x: number; y: number }) =>
      page.evaluate((q) => window.__bridge.fire('cursor', [q.x, q.y, 'main']), p);
    const closed = async () => {
      await until(page, () => !document.querySelector('.er-wheel'));
      await noRegionOfWidth(page, 220);
    };
    const w = centre(wizard!);

    // A wheel turn opens it and asks for keys; the pointer leaving its square closes it and gives them back.
    await page.mouse.move(w.x, w.y);
    await page.mouse.wheel(0, -100);
    await until(page, () => !!document.querySelector('.er-wheel'));
    expect(await keyboardAsks(page)).toEqual([true]);
    await feed({ x: w.x, y: w.y - 100 }); // still inside
    expect(await page.$('.er-wheel')).not.toBeNull();
    await feed({ x: w.x + 140, y: w.y });
    await closed();
    expect(await keyboardAsks(page)).toEqual([true, false]);

    // Opened any other way it stays while the pointer wanders, and a click elsewhere (the window's blur) closes it.
    await page.evaluate((r) => window.__bus.emit('open-radial', { champion: 'wizard', rect: r }), wizard!);
    await until(page, () => !!document.querySelector('.er-wheel'));
    await feed({ x: 5, y: 5 });
    await page.mouse.move(5, 5);
    expect(await page.$('.er-wheel')).not.toBeNull();
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await closed();

    // E picks the champion under the pointer, not the one that was active.
    await page.evaluate((r) => window.__bus.emit('open-radial', { champion: 'wizard', rect: r }), wizard!);
    await until(page, () => !!document.querySelector('.er-wheel'));
    await page.keyboard.press('Escape');
    await closed();
    const a = centre(archer!);
    await feed(a);
    await page.keyboard.press('e');
    await until(page, () => !!document.querySelector('.er-wheel'));
    expect((await busEvents(page, 'open-radial')).at(-1)).toMatchObject({ champion: 'archer' });
    await page.keyboard.press('Escape');
    await closed();
    await feed({ x: 5, y: 5 }); // on no champion: E does nothing
    await page.keyboard.press('e');
    expect(await busEvents(page, 'open-radial')).toHaveLength(4);

    // The menu holds the keys while open; its wheel adds nothing; closing hands them back once.
    await page.evaluate(() => void (window.__bridge.calls.length = 0));
    await page.mouse.click(a.x, a.y, { button: 'right' });
    await panelShown(page);
    await page.click('.cm-element');
    await until(page, () => !!document.querySelector('.er-wheel'));
    await page.click('[data-element="Frost"]');
    await closed();
    expect(await keyboardAsks(page)).toEqual([true]);
    await page.click('.cm-close');
    await until(page, () => !document.querySelector('.cm-panel'));
    expect(await keyboardAsks(page)).toEqual([true, false]);
    expect(errors).toEqual([]);
  });

  it('sliders send every value, the side switches, a captured chord rebinds, Quit asks to close', async () => {
    const { page, errors } = await openWith({ save: TEAM });
    await page.evaluate(() => window.__bridge.fire('ui-settings', null));
    await until(page, () => !!document.querySelector('.cm-settings'));
    expect(await page.textContent('.cm-screen-title')).toBe('Settings');
    await page.evaluate(() => void (window.__bus.events.length = 0));
    await page.focus('[data-setting="idleSize"] input');
    for (let i = 0; i < 12; i++) await page.keyboard.press('ArrowRight');
    expect(await busEvents(page, 'setting')).toEqual(
      Array.from({ length: 12 }, (_, i) => ({ key: 'idleSize', value: 29 + i })),
    );
    expect(await page.textContent('[data-setting="idleSize"] .cm-row-val')).toBe('40%');
    await page.click('text=Left');
    expect((await busEvents(page, 'setting')).at(-1)).toEqual({ key: 'ribbonSide', value: 'left' });

    expect(await page.textContent('.cm-hotkey')).toBe('Ctrl+`');
    await page.click('.cm-hotkey');
    expect(await page.textContent('.cm-hotkey')).toBe('Press a key combo…');
    // The listening field wears the panel's own ring, not the engine's default one.
    expect(
      await page.$eval('.cm-hotkey', (b) => [getComputedStyle(b).outlineStyle, getComputedStyle(b).outlineWidth]),
    ).toEqual(['solid', '2px']);
    // Each refused press says why under the field and keeps listening.
    const refusals: [string, string][] = [
      ['e', 'E would take that key from every program'], // consumed: no wheel
      ['Control+Numpad5', "can't be part of a hotkey"],
      ['Control+KeyC', 'Ctrl+C is Copy in every program'],
      ['Alt+F4', 'Alt+F4 is Close window in every program'],
    ];
    for (const [keys, why] of refusals) {
      await page.keyboard.press(keys);
      expect(await page.textContent('.cm-refused')).toContain(why);
      expect(await page.textContent('.cm-hotkey')).toBe('Press a key combo…');
    }
    expect(await busEvents(page, 'setting')).not.toContainEqual(expect.objectContaining({ key: 'hideHotkey' }));
    await page.keyboard.press('Control+Alt+KeyK');
    expect(await page.textContent('.cm-hotkey')).toBe('Ctrl+Alt+K');
    expect(await page.$('.cm-refused')).toBeNull();
    expect((await busEvents(page, 'setting')).at(-1)).toEqual({ key: 'hideHotkey', value: 'CommandOrControl+Alt+K' });
    expect(await busEvents(page, 'open-radial')).toEqual([]);
    // Escape cancels and keeps the binding.
    await page.click('.cm-hotkey');
    await page.keyboard.press('Escape');
    expect(await page.textContent('.cm-hotkey')).toBe('Ctrl+Alt+K');

    await page.evaluate(() => void (window.close = () => void window.__bus.emit('closed-asked')));
    await page.click('.cm-quit');
    expect((await page.evaluate(() => window.__bus.events.map((e) => e.type))).slice(-2)).toEqual([
      'quit',
      'closed-asked',
    ]);
    expect(errors).toEqual([]);
  });

  it('the wheel opens on a champion, picks an element, and closes on Escape without the panel', async () => {
    const { page, errors } = await openWith({ save: TEAM });
    const [, wizard] = await hitBoxes(page);
    await page.evaluate((r) => window.__bus.emit('open-radial', { champion: 'wizard', rect: r }), wizard!);
    await until(page, () => !!document.querySelector('.er-wheel'));
    expect(await page.getAttribute('.er-hub', 'data-tip')).toBe('Attuned: Arcane — click to close');
    // Centred on the champion unless that would cross the window's edge or the HUD.
    const { cx, cy } = await page.$eval('.er-wheel', (e) => {
      const r = e.getBoundingClientRect();
      return { cx: r.left, cy: r.top };
    });
    expect(Math.abs(cx - (wizard!.x + wizard!.w / 2))).toBeLessThan(120);
    await regionReported(page, { x: cx - 110, y: cy - 110, w: 220, h: 220 });
    await page.click('[data-element="Storm"]');
    expect((await busEvents(page, 'set-element')).at(-1)).toEqual({
      champion: 'wizard',
      name: 'Storm',
      color: '#9b6bff',
      manaCost: 7,
    });
    await until(page, () => !document.querySelector('.er-wheel'));
    await noRegionOfWidth(page, 220);

    // The scene's openers: a wheel turn over a champion, the E key, a ribbon sigil.
    const openers: [string, () => Promise<void>][] = [
      ['wheel', () => page.mouse.wheel(0, -100)],
      ['E key', () => page.keyboard.press('e')],
      ['sigil', () => page.click('.rib-elem')],
    ];
    await page.mouse.move(wizard!.x + wizard!.w / 2, wizard!.y + wizard!.h / 2);
    await page.evaluate((p) => window.__bridge.fire('cursor', [p.x, p.y, 'main']), {
      x: wizard!.x + wizard!.w / 2,
      y: wizard!.y + wizard!.h / 2,
    });
    for (const [name, open] of openers) {
      await open();
      await until(page, () => !!document.querySelector('.er-wheel'));
      expect(name && (await page.$('.er-hub'))).not.toBeNull();
      await page.keyboard.press('Escape');
      await until(page, () => !document.querySelector('.er-wheel'));
    }

    // Opened from the pencil over the open panel; Escape closes the wheel only.
    await page.mouse.click(wizard!.x + wizard!.w / 2, wizard!.y + wizard!.h / 2, { button: 'right' });
    await panelShown(page);
    expect(await page.textContent('.cm-element-name')).toBe('Storm');
    await page.click('.cm-element');
    await until(page, () => !!document.querySelector('.er-wheel'));
    await page.keyboard.press('Escape');
    await until(page, () => !document.querySelector('.er-wheel'));
    expect(await page.$('.cm-panel')).not.toBeNull();
    expect(errors).toEqual([]);
  });

  /** Opens Settings from the tray and starts a capture; the bus log starts empty. */
  async function capturing(page: Page): Promise<void> {
    await page.evaluate(() => window.__bridge.fire('ui-settings', null));
    await until(page, () => !!document.querySelector('.cm-settings'));
    await page.click('.cm-hotkey');
    expect(await page.textContent('.cm-hotkey')).toBe('Press a key combo…');
    await page.evaluate(() => void (window.__bus.events.length = 0));
  }

  it('every way off the listening field ends the capture: the next chord binds nothing', async () => {
    const { page, errors } = await openWith({ save: TEAM });
    const [, wizard] = await hitBoxes(page);
    const ways: [string, () => Promise<unknown>][] = [
      [
        'a right-click on a champion',
        () => page.mouse.click(wizard!.x + wizard!.w / 2, wizard!.y + wizard!.h / 2, { button: 'right' }),
      ],
      ['a click on a nameplate', () => page.click('.rib-cell[data-id="wizard"] .rib-name')],
      ['the tray opens the menu again', () => page.evaluate(() => window.__bridge.fire('ui-open-menu', null))],
      ['Back', () => page.click('.cm-back')],
      ['the ✕', () => page.click('.cm-close')],
      ['the window loses the focus', () => page.evaluate(() => window.dispatchEvent(new Event('blur')))],
    ];
    for (const [way, leave] of ways) {
      await capturing(page);
      await leave();
      await page.keyboard.press('Control+Alt+KeyJ');
      expect(await busEvents(page, 'setting'), way).toEqual([]);
      const field = await page.$('.cm-hotkey');
      if (field) expect(await field.textContent(), way).not.toBe('Press a key combo…');
      if (await page.$('.cm-panel')) await page.click('.cm-close');
    }
    expect(errors).toEqual([]);
  });

  it('a saved binding the host refuses at start falls back to the default, says so once, and sticks', async () => {
    const { page, errors } = await openWith({ save: { ...TEAM, hideHotkey: 'Shift+K' }, refuseHotkeys: ['Shift+K'] });
    const pushed = () =>
      page.evaluate(() =>
        window.__bridge.calls
          .filter((c) => c.command === 'set_hide_shortcut')
          .map((c) => (c.args as { accelerator: string }).accelerator),
      );
    await until(page, () => document.querySelector('.sb-tip-keys')?.textContent === 'Ctrl+`');
    expect(await pushed()).toEqual(['Shift+K', 'CommandOrControl+Backquote']);
    await page.evaluate(() => window.__bridge.fire('ui-settings', null));
    await until(page, () => !!document.querySelector('.cm-settings'));
    expect(await page.textContent('.cm-hotkey')).toBe('Ctrl+`');
    expect(await page.textContent('.cm-refused')).toBe(
      'Shift+K would take that key from every program: hold Ctrl, Alt or Super with it, or use an F-key. Using Ctrl+` instead.',
    );
    // Said once: gone when Settings is seen again.
    await page.click('.cm-back');
    await page.click('text=Settings');
    await until(page, () => !!document.querySelector('.cm-settings'));
    expect(await page.$('.cm-refused')).toBeNull();
    // The fallback is saved, so the next start pushes it alone.
    expect(
      await page.evaluate(
        () => (JSON.parse(localStorage.getItem('avatarPlayer.v2') ?? '{}') as { hideHotkey?: string }).hideHotkey,
      ),
    ).toBe('CommandOrControl+Backquote');
    await page.reload();
    await until(page, () => window.__bus?.events.some((e) => e.type === 'roster-state'));
    expect(await pushed()).toEqual(['CommandOrControl+Backquote']);
    expect(errors).toEqual([]);
  });

  it('a captured chord the host refuses keeps the binding that works and says why', async () => {
    const { page, errors } = await openWith({ save: TEAM, refuseHotkeys: ['CommandOrControl+Alt+J'] });
    await capturing(page);
    await page.keyboard.press('Control+Alt+KeyJ');
    await until(page, () => !!document.querySelector('.cm-refused'));
    expect(await page.textContent('.cm-refused')).toBe('Ctrl+Alt+J is taken by another program. Using Ctrl+` instead.');
    expect(await page.textContent('.cm-hotkey')).toBe('Ctrl+`');
    expect(await page.textContent('.sb-tip-keys')).toBe('Ctrl+`');
    expect(errors).toEqual([]);
  });
});
