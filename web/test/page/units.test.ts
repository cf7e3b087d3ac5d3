// Champions on the rail in the real page: deploy from a seeded save, the click,
// the drag and its pin across a reload, right button, wheel and E key, hover
// from the host's cursor feed, an unlock, and a fresh install.

import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { type Box, frames, hitBoxes, launch, missingWizardModel, open, type Opened, until } from './browser';
import type { BusRecord } from './bus-probe';
import { HARNESS_URL, serveUnitsHarness } from './unitsHarness';
import type { StaticServer } from './server';

const HOME = { label: 'main', isHome: true, neighbors: { left: null, right: null } };
const VIEW = { width: 800, height: 450 };
const SAVE_KEY = 'avatarPlayer.v2';

let browser: Browser;
let site: StaticServer;
const opened: Opened[] = [];

beforeAll(async () => {
  [browser, site] = await Promise.all([launch(), serveUnitsHarness()]);
});

// A page left open keeps drawing its champions in software and slows the next ones.
afterEach(async () => {
  await Promise.all(opened.splice(0).map((o) => o.context.close()));
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

async function openWith(save?: object, clock = false): Promise<Opened> {
  const o = await open(browser, site.origin, `${HARNESS_URL}?calm`, {
    standIn: { role: HOME },
    viewport: VIEW,
    storage: save ? { [SAVE_KEY]: JSON.stringify(save) } : {},
    clock,
  });
  opened.push(o);
  await deployed(o.page);
  // The faces' arrival re-pins the ribbon and moves the automatic champions
  // with their nameplates: read positions only after that has happened.
  await o.page.evaluate(async () => {
    await document.fonts.ready;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  });
  return o;
}

// The deploy ends with the roster report.
const deployed = (page: Page) => until(page, () => window.__bus.events.some((e) => e.type === 'roster-state'));

const events = (page: Page, type: string): Promise<BusRecord[]> =>
  page.evaluate((t) => window.__bus.events.filter((e) => e.type === t), type);

const clearEvents = (page: Page) => page.evaluate(() => void (window.__bus.events.length = 0));

// The champions' regions; the HUD's own (ribbon, eye) and the menu's are other tests' concern.
const lastRegions = (page: Page): Promise<Box[]> =>
  page.evaluate(() => {
    const r = window.__bridge.calls.filter((c) => c.command === 'update_hit_regions').at(-1);
    const hud = [...document.querySelectorAll('.ribbon-group, .sb-peek, .admin-bar')].map((e) =>
      e.getBoundingClientRect(),
    );
    // The panel's region may be from mid-way through its entry animation: anything centred on it is the menu's.
    const panel = document.querySelector('.cm-panel')?.getBoundingClientRect();
    const onPanel = (g: Box) =>
      !!panel &&
      g.w > panel.width * 0.9 &&
      g.x + g.w / 2 >= panel.left &&
      g.x + g.w / 2 <= panel.right &&
      g.y + g.h / 2 >= panel.top &&
      g.y + g.h / 2 <= panel.bottom;
    const all = (r?.args as { regions: Box[] } | undefined)?.regions ?? [];
    return all.filter(
      (g) => !onPanel(g) && !hud.some((b) => b.left === g.x && b.top === g.y && b.width === g.w && b.height === g.h),
    );
  });

const stored = (page: Page) =>
  page.evaluate(
    (k) => JSON.parse(localStorage.getItem(k) ?? 'null') as Record<string, Record<string, unknown>>,
    SAVE_KEY,
  );

const centre = (b: Box) => ({ x: b.x + b.w / 2, y: b.y + b.h / 2 });

// Pinned slots keep the champions apart while there is no ribbon to stand on.
const TEAM = {
  owned: { rogue: true, archer: true, wizard: true },
  hideHotkey: 'Control+Shift+H',
  pos: { archer: -2, wizard: 0, rogue: 2 },
  placed: { archer: true, wizard: true, rogue: true },
  score: { archer: 12, wizard: 3 },
  mana: { archer: 40 },
};

describe('champions on the rail', () => {
  it('deploys the owned champions of a seeded save in roster order, each with hit box, bars and region', async () => {
    const o = await openWith(TEAM);
    const { page } = o;
    const [stats] = await events(page, 'champion-stats');
    expect(stats!.detail).toEqual([
      { id: 'archer', kills: 12, level: 2, mana: 40, maxMana: 110 },
      { id: 'wizard', kills: 3, level: 1, mana: 100, maxMana: 100 },
      { id: 'rogue', kills: 0, level: 1, mana: 100, maxMana: 100 },
    ]);
    expect((await events(page, 'roster-state'))[0]!.detail).toEqual({
      owned: ['archer', 'wizard', 'rogue'],
      active: 'archer',
      needsOnboard: false,
    });

    const boxes = await hitBoxes(page);
    expect(boxes).toHaveLength(3);
    // Left to right as pinned, standing on the same floor.
    expect(boxes[0]!.x).toBeLessThan(boxes[1]!.x);
    expect(boxes[1]!.x).toBeLessThan(boxes[2]!.x);
    expect(new Set(boxes.map((b) => b.y)).size).toBe(1);
    expect(boxes[1]!.h).toBe(70); // 0.28 tall is less than the minimum box
    expect(centre(boxes[1]!).x).toBeCloseTo(VIEW.width / 2, 0);

    await frames(page, 3);
    expect(await lastRegions(page)).toEqual(boxes);

    const bars = await page.evaluate(() =>
      [...document.querySelectorAll('.statbars')].map((g) => ({
        parts: [...g.children].map((c) => [c.className, (c as HTMLElement).title, c.textContent]),
        mana: parseFloat((g.querySelector('.sb-mana .sb-fill') as HTMLElement).style.width),
        color: (g as HTMLElement).style.getPropertyValue('--c'),
        takesMouse: getComputedStyle(g).pointerEvents !== 'none',
      })),
    );
    expect(bars[0]).toEqual({
      parts: [
        ['sb-bar sb-mana', 'Mana', ''],
        ['sb-bar sb-health', 'Health', ''],
        ['sb-chips', '', ''],
        ['sb-zzz', '', 'z'],
      ],
      mana: expect.closeTo((40 / 110) * 100, 3),
      color: '#46d160',
      takesMouse: false,
    });
    // The saved binding replaces the host's default.
    expect(await page.evaluate(() => window.__bridge.calls.filter((c) => c.command === 'set_hide_shortcut'))).toEqual([
      { command: 'set_hide_shortcut', args: { accelerator: 'Control+Shift+H' } },
    ]);
    // Marked once, for the start-up benchmark.
    expect(await page.evaluate(() => performance.getEntriesByName('first-frame').length)).toBe(1);
    expect(o.errors).toEqual([]);
  });

  it('a fresh install deploys nothing, reports needsOnboard and its default settings', async () => {
    const { page, errors } = await openWith();
    expect((await events(page, 'roster-state'))[0]!.detail).toEqual({
      owned: [],
      active: 'archer',
      needsOnboard: true,
    });
    expect(await hitBoxes(page)).toEqual([]);
    expect(await page.evaluate(() => window.__bus.settings())).toEqual({
      idleH: 0.28,
      hoverH: 0.56,
      ribScale: 1,
      ribbonSide: 'right',
      hideHotkey: 'CommandOrControl+Backquote',
    });
    expect(errors).toEqual([]);
  });

  it('a click opens the menu at the hit box, holding the whole window while pressed, and pins nothing', async () => {
    // The wizard is not pinned: it stands in the default slot between the others.
    const { page } = await openWith(
      { ...TEAM, pos: { archer: -2, rogue: 2 }, placed: { archer: true, rogue: true } },
      true,
    );
    const wizard = (await hitBoxes(page))[1]!;
    await clearEvents(page);
    const at = centre(wizard);
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    const whole = { x: 0, y: 0, w: VIEW.width, h: VIEW.height };
    expect(await lastRegions(page)).toContainEqual(whole);
    // The one-second region refresh must not shrink it back while the button is held.
    await page.clock.runFor(1300);
    expect(await lastRegions(page)).toContainEqual(whole);
    await page.mouse.up();

    expect((await events(page, 'open-menu')).map((e) => e.detail)).toEqual([{ champion: 'wizard', rect: wizard }]);
    expect(await page.evaluate(() => window.__bus.activeChampion())).toBe('wizard');
    await frames(page, 2);
    expect(await lastRegions(page)).toEqual(await hitBoxes(page));
    // A click writes no save.
    expect((await stored(page)).placed).toEqual({ archer: true, rogue: true });
  });

  it('a drag moves and pins the champion, and it stands there again after a reload', async () => {
    // Alone, its nameplate at the left, so there is room to drag it right.
    const { page } = await openWith({ owned: { archer: true }, score: { archer: 12 }, ribbonSide: 'left' });
    const before = (await hitBoxes(page))[0]!;
    const from = centre(before);
    await clearEvents(page);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 60, from.y, { steps: 4 });
    await page.mouse.move(from.x + 150, from.y - 40, { steps: 4 });
    await page.mouse.up();

    expect(await events(page, 'open-menu')).toEqual([]);
    const after = (await hitBoxes(page))[0]!;
    // The feet (the box's centre line) follow the cursor; the box's size may
    // still be easing, so its edges are not compared.
    expect(centre(after).x - centre(before).x).toBeCloseTo(150, 0);
    // Lifted in the save; the HUD's clearance line still holds the feet above the pills.
    const save = await stored(page);
    expect(save.placed).toEqual({ archer: true });
    // The slot under the hit box's centre (the feet), in world units.
    const halfW = (5.0448 * VIEW.width) / VIEW.height / 2;
    expect(save.pos!.archer).toBeCloseTo((centre(after).x / VIEW.width) * 2 * halfW - halfW, 1);
    expect(save.lift!.archer).toBeGreaterThan(0.04);
    expect(save.score).toEqual({ archer: 12 });

    await page.reload();
    await deployed(page);
    // Waits for the height to settle rather than for a time.
    await expect.poll(async () => centre((await hitBoxes(page))[0]!).x).toBeCloseTo(centre(after).x, 1);
    await expect.poll(async () => centre((await hitBoxes(page))[0]!).y).toBeCloseTo(centre(after).y, 1);
  });

  it.each([
    [
      'a right click',
      'open-menu',
      (p: Page, at: { x: number; y: number }) => p.mouse.click(at.x, at.y, { button: 'right' }),
    ],
    [
      'the wheel',
      'open-radial',
      async (p: Page, at: { x: number; y: number }) => {
        await p.mouse.move(at.x, at.y);
        await p.mouse.wheel(0, 100);
      },
    ],
  ])('%s on a champion raises %s with its hit box', async (_name, type, act) => {
    const { page } = await openWith(TEAM);
    const rogue = (await hitBoxes(page))[2]!;
    await clearEvents(page);
    await act(page, centre(rogue));
    await until(page, () => window.__bus.events.length > 0);
    // Opened by the wheel, the pointer leaving it closes it.
    const byScroll = type === 'open-radial' ? { byScroll: true } : {};
    expect(await page.evaluate(() => window.__bus.events)).toEqual([
      { type: 'switch-champion', detail: 'rogue' },
      { type, detail: { champion: 'rogue', rect: rogue, ...byScroll } },
    ]);
    expect(await page.evaluate(() => window.__bus.activeChampion())).toBe('rogue');
  });

  it('the E key opens the element wheel on the champion under the host cursor, not the active one', async () => {
    const { page } = await openWith(TEAM);
    await page.evaluate(() => window.__bus.emit('switch-champion', 'archer'));
    await clearEvents(page);
    const wizard = (await hitBoxes(page))[1]!;
    const at = centre(wizard);
    await page.evaluate(([x, y]) => window.__bridge.fire('cursor', [x, y, 'main']), [at.x, at.y]);
    await page.keyboard.press('e');
    // The pointer over it starts its hover growth: the box is the one it has then, around the same point.
    const opened = (await events(page, 'open-radial')).map((e) => e.detail as { champion: string; rect: Box });
    expect(opened.map((d) => d.champion)).toEqual(['wizard']);
    const r = opened[0]!.rect;
    expect(at.x > r.x && at.x < r.x + r.w && at.y > r.y && at.y < r.y + r.h).toBe(true);
  });

  it('grows a champion under the host cursor and shrinks it when the cursor leaves the window', async () => {
    // A hover height whose box is taller than the 70 px minimum.
    const { page } = await openWith({ ...TEAM, hoverSize: 1 });
    const archer = (await hitBoxes(page))[0]!;
    const at = centre(archer);
    await page.evaluate(([x, y]) => window.__bridge.fire('cursor', [x, y, 'main']), [at.x, at.y]);
    // The growth eases in over several frames, however quick they come.
    const grown = (1 / 5.0448) * VIEW.height;
    await expect.poll(async () => (await hitBoxes(page))[0]!.h, { timeout: 10_000 }).toBeCloseTo(grown, 0);
    // Another window's feed changes nothing; the off-window mark lets go.
    await page.evaluate(() => window.__bridge.fire('cursor', [-100000, -100000, 'overlay-1']));
    await frames(page, 30);
    expect((await hitBoxes(page))[0]!.h).toBeCloseTo(grown, 0);
    await page.evaluate(() => window.__bridge.fire('cursor', [-100000, -100000, 'main']));
    await expect.poll(async () => (await hitBoxes(page))[0]!.h, { timeout: 10_000 }).toBe(70);
  });

  it('unpinned champions stand over their nameplates; the recall puts every one there and pins it', async () => {
    // The wizard is not pinned; the rogue has no nameplate.
    const { page } = await openWith({ ...TEAM, pos: { archer: -2, rogue: 2 }, placed: { archer: true, rogue: true } });
    const before = await hitBoxes(page);
    await page.evaluate(() =>
      window.__units.setPlates({ archer: { left: 100, width: 80 }, wizard: { left: 500, width: 60 } }),
    );
    // A change of ribbon side re-seats the automatic champions.
    await page.evaluate(() => window.__bus.emit('setting', { key: 'ribbonSide', value: 'top' }));
    let boxes = await hitBoxes(page);
    expect(centre(boxes[1]!).x).toBeCloseTo(530, 0);
    expect(boxes[0]).toEqual(before[0]);
    expect(boxes[2]).toEqual(before[2]);
    expect((await stored(page)).ribbonSide).toBe('right');
    await frames(page, 2);
    expect(await lastRegions(page)).toEqual(boxes);

    await page.evaluate(() => window.__units.recallToNameplates());
    boxes = await hitBoxes(page);
    expect(centre(boxes[0]!).x).toBeCloseTo(140, 0);
    expect(boxes[2]).toEqual(before[2]); // no nameplate: it stays where it was
    const save = await stored(page);
    expect(save.placed).toEqual({ archer: true, wizard: true, rogue: true });
    expect(save.pos!.rogue).toBe(2);
  });

  it('a size setting from the menu eases the champions to it and is saved; a bad one changes nothing', async () => {
    const { page } = await openWith(TEAM);
    // At this window's size the box keeps its least height; its middle follows the model's crown.
    const middle = async () => {
      const b = (await hitBoxes(page))[0]!;
      return b.y + b.h / 2;
    };
    const before = await middle();
    await page.evaluate(() => window.__bus.emit('setting', { key: 'idleSize', value: 90 }));
    // Clamped to 0.7, and eased to at the page's pace: the middle rises by half the height gained.
    await expect
      .poll(async () => before - (await middle()), { timeout: 10_000 })
      .toBeCloseTo((((0.7 - 0.28) / 5.0448) * VIEW.height) / 2, 0);
    expect((await stored(page)).idleSize).toBe(0.7);
    await page.evaluate(() => window.__bus.emit('setting', { key: 'hideHotkey', value: '' }));
    expect((await stored(page)).hideHotkey).toBe('Control+Shift+H');
    expect(
      await page.evaluate(() => window.__bridge.calls.filter((c) => c.command === 'set_hide_shortcut').length),
    ).toBe(1);
  });

  it('a champion whose model is missing stops the deploy there with "deploy failed"', async () => {
    const o = await open(browser, site.origin, `${HARNESS_URL}?calm`, {
      standIn: { role: HOME },
      viewport: VIEW,
      storage: { [SAVE_KEY]: JSON.stringify(TEAM) },
      init: missingWizardModel,
    });
    opened.push(o);
    await until(o.page, () => document.querySelectorAll('.hit').length === 1);
    await expect.poll(() => o.errors.filter((e) => e.startsWith('deploy failed')).length).toBe(1);
    expect(await hitBoxes(o.page)).toHaveLength(1); // the archer; the rogue after the wizard never mounts
    // The broken deploy reports nothing itself; the menu's request is still answered.
    await until(o.page, () => window.__bus.events.some((e) => e.type === 'roster-state'));
    expect((await events(o.page, 'roster-state')).length).toBe((await events(o.page, 'request-roster')).length);
  });

  it.each([
    [
      'a satellite answers at once',
      { label: 'overlay-1', isHome: false, neighbors: { left: 'main', right: null } },
      false,
    ],
    ['the home window answers after a failed deploy', HOME, true],
  ])('a roster request made while the role is on its way is answered: %s', async (_name, role, breakWizard) => {
    const o = await open(browser, site.origin, `${HARNESS_URL}?calm`, {
      standIn: { role, holdConfig: true },
      viewport: VIEW,
      storage: { [SAVE_KEY]: JSON.stringify(TEAM) },
      init: breakWizard ? missingWizardModel : undefined,
    });
    opened.push(o);
    await until(o.page, () => window.__bridge.calls.some((c) => c.command === 'get_window_config'));
    await o.page.evaluate(() => window.__bus.emit('request-roster'));
    await o.page.evaluate(() => window.__bridge.answerConfig());
    await until(o.page, () => window.__bus.events.some((e) => e.type === 'roster-state'));
    // The test's request and the menu's own are both answered, with the same roster.
    const states = await events(o.page, 'roster-state');
    expect(new Set(states.map((e) => JSON.stringify(e.detail)))).toEqual(
      new Set([JSON.stringify({ owned: ['archer', 'wizard', 'rogue'], active: 'archer', needsOnboard: false })]),
    );
  });

  it('an unlock deploys the newcomer, makes it active, saves it as owned and reports the roster', async () => {
    const { page, errors } = await openWith();
    await clearEvents(page);
    await page.evaluate(() => window.__bus.emit('unlock-champion', { id: 'mage', first: true }));
    await until(page, () => window.__bus.events.some((e) => e.type === 'roster-state'));
    expect((await events(page, 'roster-state'))[0]!.detail).toEqual({
      owned: ['mage'],
      active: 'mage',
      needsOnboard: false,
    });
    expect(await hitBoxes(page)).toHaveLength(1);
    expect((await stored(page)).owned).toEqual({ mage: true });
    // Unknown and already owned ids are ignored.
    await page.evaluate(() => {
      window.__bus.emit('unlock-champion', { id: 'mage' });
      window.__bus.emit('unlock-champion', { id: 'dragon' });
    });
    await frames(page, 5);
    expect(await hitBoxes(page)).toHaveLength(1);
    expect(errors).toEqual([]);
  });
});
