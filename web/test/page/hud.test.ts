// The HUD in the real page: nameplates in screen order, the ribbon's click
// routing, peek and tray hide with their regions, the developer flag, AdEater
// against a real WebSocket server on loopback, and the developer reset.

import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { WebSocketServer, type WebSocket } from 'ws';
import { frames, launch, missingWizardModel, open, type Opened, type OpenOptions } from './browser';
import type { BusRecord } from './bus-probe';
import { HUD_URL, serveHudHarness } from './hudHarness';
import type { StaticServer } from './server';

const HOME = { label: 'main', isHome: true, neighbors: { left: null, right: null } };
const SATELLITE = { label: 'overlay-1', isHome: false, neighbors: { left: null, right: null } };
// Tall enough that a champion's 70 px hit box leaves the nameplates' lower half free.
const VIEW = { width: 1280, height: 720 };
const SAVE_KEY = 'avatarPlayer.v2';
const ADMIN = { 'brindlow.admin': '1' };
// The port the page's policy and the AdEater bridge agree on.
const AD_PORT = 17311;

declare global {
  interface Window {
    __sockets: number;
  }
}

interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

let browser: Browser;
let site: StaticServer;
const opened: Opened[] = [];

beforeAll(async () => {
  [browser, site] = await Promise.all([launch(), serveHudHarness()]);
});

afterEach(async () => {
  await Promise.all(opened.splice(0).map((o) => o.context.close()));
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

const until = (page: Page, fn: () => boolean) => page.waitForFunction(fn, undefined, { timeout: 45_000, polling: 50 });

// The deploy ends with the roster report.
const deployed = (page: Page) => until(page, () => window.__bus.events.some((e) => e.type === 'roster-state'));

async function openHud(
  storage: Record<string, string> = {},
  role: typeof HOME = HOME,
  extra: Pick<OpenOptions, 'init' | 'clock'> = {},
): Promise<Opened> {
  const o = await open(browser, site.origin, `${HUD_URL}?calm`, {
    standIn: { role },
    viewport: VIEW,
    storage,
    ...extra,
  });
  opened.push(o);
  // A satellite deploys nothing: it has started once the game is built.
  if (role.isHome) await deployed(o.page);
  else await until(o.page, () => window.__bus.settings() !== null);
  return o;
}

const withSave = (save: object, extra: Record<string, string> = {}) => ({ [SAVE_KEY]: JSON.stringify(save), ...extra });

const events = (page: Page, type: string): Promise<unknown[]> =>
  page.evaluate((t) => window.__bus.events.filter((e: BusRecord) => e.type === t).map((e) => e.detail), type);

const clearEvents = (page: Page) => page.evaluate(() => void (window.__bus.events.length = 0));

const boxOf = (page: Page, sel: string): Promise<Box[]> =>
  page.evaluate(
    (s) =>
      [...document.querySelectorAll(s)].map((e) => {
        const r = e.getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
      }),
    sel,
  );

const plateIds = (page: Page) =>
  page.evaluate(() => [...document.querySelectorAll<HTMLElement>('.rib-cell')].map((c) => c.dataset.id));

/** The hit box of each champion; hit boxes carry no id, so `ids` gives the mounting (roster) order. */
const hitById = async (page: Page, ids: string[]): Promise<Record<string, Box>> => {
  const boxes = await boxOf(page, '.hit');
  return Object.fromEntries(ids.map((id, i) => [id, boxes[i]!]));
};

const lastRegions = (page: Page): Promise<Box[]> =>
  page.evaluate(() => {
    const r = window.__bridge.calls.filter((c) => c.command === 'update_hit_regions').at(-1);
    return (r?.args as { regions: Box[] } | undefined)?.regions ?? [];
  });

const commands = (page: Page, name: string) =>
  page.evaluate((n) => window.__bridge.calls.filter((c) => c.command === n).length, name);

const stored = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);

const centreX = (b: Box) => b.x + b.w / 2;
const sortBoxes = (l: Box[]) => [...l].sort((a, b) => a.x - b.x || a.y - b.y);

describe('the grouped ribbon', () => {
  it('seats unpinned champions on their nameplates, which follow screen order after a drag', async () => {
    const { page, errors, foreign } = await openHud(withSave({ owned: { archer: true, wizard: true } }, ADMIN));
    const plates = async () => Object.fromEntries((await plateIds(page)).map((id, i) => [id, i]));
    const cellBoxes = async () => {
      const ids = await plateIds(page);
      const boxes = await boxOf(page, '.rib-cell');
      return Object.fromEntries(ids.map((id, i) => [id!, boxes[i]!]));
    };
    let cells = await cellBoxes();
    let hits = await hitById(page, ['archer', 'wizard']);
    for (const id of ['archer', 'wizard']) expect(centreX(hits[id]!)).toBeCloseTo(centreX(cells[id]!), 0);
    // The champions stand on top of the HUD, not behind it.
    const [ribbon] = await boxOf(page, '.ribbon-group');
    const feet = await boxOf(page, '.statbars');
    for (const b of feet) expect(b.y + b.h).toBeLessThanOrEqual(ribbon!.y);

    const order = await plates();
    const [left, right] = Object.keys(order).sort((a, b) => order[a]! - order[b]!) as [string, string];
    // Drag the leftmost champion past its neighbour.
    const from = hits[left]!;
    const to = hits[right]!;
    await page.mouse.move(centreX(from), from.y + 10);
    await page.mouse.down();
    await page.mouse.move(centreX(to) + 80, from.y + 10, { steps: 6 });
    await page.mouse.up();
    await frames(page, 2);
    expect(await plateIds(page)).toEqual([right, left]);

    // The bell puts everyone back on its (new) nameplate.
    await clearEvents(page);
    await page.locator('.rib-bell').click();
    cells = await cellBoxes();
    hits = await hitById(page, ['archer', 'wizard']);
    for (const id of [left, right]) expect(centreX(hits[id]!)).toBeCloseTo(centreX(cells[id]!), 0);
    expect(await commands(page, 'recall')).toBe(1);
    expect(JSON.parse((await stored(page, SAVE_KEY))!).placed).toEqual({ archer: true, wizard: true });
    expect(errors).toEqual([]);
    // Art and faces of every pill come from the page itself.
    expect(foreign).toEqual([]);
    expect(await page.evaluate(() => window.__csp)).toEqual([]);
  });

  it('routes clicks: home to the first mounted champion, sigil to the wheel, nameplate to the menu', async () => {
    // The rogue mounts second but stands leftmost.
    const save = {
      owned: { archer: true, rogue: true },
      pos: { archer: 1, rogue: -3 },
      placed: { archer: true, rogue: true },
    };
    const { page } = await openHud(withSave(save));
    expect(await plateIds(page)).toEqual(['rogue', 'archer']);
    const hits = await hitById(page, ['archer', 'rogue']);
    const cell = (id: string) => page.locator(`.rib-cell[data-id="${id}"]`);
    // Low in the nameplate: a small champion's 70 px hit box reaches over its top.
    const low = async (sel: ReturnType<Page['locator']>) => {
      const b = (await sel.boundingBox())!;
      return { position: { x: b.width / 2, y: b.height - 3 } };
    };

    const cases: [string, () => Promise<void>, unknown[], string][] = [
      [
        'home',
        () => page.locator('.rib-home').click(),
        [{ type: 'toggle-menu', detail: { champion: 'archer', page: 'team', rect: hits.archer } }],
        'archer',
      ],
      [
        'sigil',
        async () =>
          cell('rogue')
            .locator('.rib-elem')
            .click(await low(cell('rogue').locator('.rib-elem'))),
        [{ type: 'open-radial', detail: { champion: 'rogue', rect: hits.rogue } }],
        'rogue',
      ],
      [
        'name',
        async () =>
          cell('archer')
            .locator('.rib-name')
            .click(await low(cell('archer').locator('.rib-name'))),
        [{ type: 'open-menu', detail: { champion: 'archer', rect: hits.archer } }],
        'archer',
      ],
      [
        'ribbon padding',
        async () => {
          const r = (await page.locator('.ribbon-group').boundingBox())!;
          await page.mouse.click(r.x + 2.5, r.y + r.height / 2);
        },
        [],
        'archer',
      ],
    ];
    for (const [name, click, want, active] of cases) {
      await clearEvents(page);
      await click();
      expect(await page.evaluate(() => window.__bus.events.filter((e) => e.type !== 'switch-champion')), name).toEqual(
        want,
      );
      expect(await page.evaluate(() => window.__bus.activeChampion()), name).toBe(active);
    }
    expect(await commands(page, 'recall')).toBe(0);

    // The game redraws the nameplates: an element change on the active champion, an XP grant.
    await page.evaluate(() => window.__bus.emit('set-element', { name: 'Fire', color: '#e07a3a' }));
    await page.evaluate(() => window.__bus.emit('grant-xp', { champion: 'rogue', amount: 30 }));
    const plates = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>('.rib-cell')].map((c) => ({
        id: c.dataset.id,
        c: c.style.getPropertyValue('--c'),
        sigil: c.querySelector('img')!.getAttribute('src'),
        lvl: c.querySelector('.rib-lvl')!.textContent,
      })),
    );
    expect(plates).toEqual([
      { id: 'rogue', c: '#9b6bff', sigil: 'docs/characters/sprites/elements/storm.png', lvl: 'Lv 4' },
      { id: 'archer', c: '#e07a3a', sigil: 'docs/characters/sprites/elements/fire.png', lvl: 'Lv 1' },
    ]);
  });

  it('a champion comes with the element chosen for it, not its own and then another', async () => {
    const account = { champ: { rogue: { element: 'Fire' } } };
    const { page } = await openHud(
      withSave({ owned: { archer: true, rogue: true } }, { 'brindlow.account': JSON.stringify(account) }),
    );
    const sigils = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>('.rib-cell')].map((c) => [c.dataset.id, c.querySelector('img')!.alt]),
    );
    expect(Object.fromEntries(sigils)).toEqual({ archer: 'Nature', rogue: 'Fire' });
    // Nobody had to tell it.
    expect(await page.evaluate(() => window.__bus.events.filter((e) => e.type === 'set-element'))).toEqual([]);
  });
});

describe('pinning the stack', () => {
  it('left at 160 %: every pill 18 px in, the status bar on the rail, the ribbon 6 px above, the developer ribbon 4 px below', async () => {
    const { page } = await openHud(withSave({ ribbonSize: 160, ribbonSide: 'left' }, ADMIN));
    const [ribbon, status, admin] = await Promise.all(
      ['.ribbon-group', '.status-bar', '.admin-bar'].map(async (s) => (await boxOf(page, s))[0]!),
    );
    const unscaled = await page.evaluate(() => document.querySelector<HTMLElement>('.status-bar')!.offsetHeight);
    const rail = VIEW.height * 0.95;
    for (const b of [ribbon!, status!, admin!]) expect(b.x).toBeCloseTo(18, 1);
    expect(status!.h).toBeCloseTo(unscaled * 1.6, 1);
    expect(status!.y + status!.h).toBeCloseTo(rail, 1);
    expect(status!.y - (ribbon!.y + ribbon!.h)).toBeCloseTo(6, 1);
    expect(admin!.y).toBeCloseTo(rail + 4, 1);
  });
});

describe('peek and tray hide', () => {
  it('combine as the table says, keep only their regions and restore; peek survives a restart', async () => {
    const { page } = await openHud(withSave({ owned: { archer: true } }, ADMIN));
    const shown = (sel: string) =>
      page.evaluate(
        (s) => [...document.querySelectorAll<HTMLElement>(s)].every((e) => getComputedStyle(e).display !== 'none'),
        sel,
      );
    const state = async () => ({
      stage: await shown('#stage'),
      units: (await shown('.hit')) && (await shown('.statbars')),
      ribbon: await shown('.ribbon-group'),
      status: await shown('.status-bar'),
      admin: await shown('.admin-bar'),
      slash: await page.evaluate(() => document.querySelector('.sb-peek')!.classList.contains('off')),
    });
    const regionsFor = async (kept: string[]) => {
      const sel = { avatar: '.hit', ribbon: '.ribbon-group', peek: '.sb-peek', admin: '.admin-bar' } as const;
      const all = await Promise.all(kept.map((k) => boxOf(page, sel[k as keyof typeof sel])));
      return sortBoxes(all.flat());
    };
    const fire = (event: string) => page.evaluate((e) => window.__bridge.fire(e, null), event);
    const clickEye = () => page.locator('.sb-peek').click();

    const full = { stage: true, units: true, ribbon: true, status: true, admin: true };
    const peeked = { stage: false, units: false, ribbon: false, status: true, admin: true };
    const none = { stage: false, units: false, ribbon: false, status: false, admin: false };
    const steps: [string, () => Promise<unknown>, object, boolean, string[]][] = [
      ['start', async () => {}, full, false, ['avatar', 'ribbon', 'peek', 'admin']],
      ['hotkey peek', () => fire('toggle-peek'), peeked, true, ['peek', 'admin']],
      ['tray hide on peek', () => fire('ui-toggle-avatar'), none, true, []],
      ['tray show: back to peek', () => fire('ui-toggle-avatar'), peeked, true, ['peek', 'admin']],
      ['eye: full view', clickEye, full, false, ['avatar', 'ribbon', 'peek', 'admin']],
      ['tray hide', () => fire('ui-toggle-avatar'), none, false, []],
      ['tray show', () => fire('ui-toggle-avatar'), full, false, ['avatar', 'ribbon', 'peek', 'admin']],
      ['eye: peek', clickEye, peeked, true, ['peek', 'admin']],
    ];
    for (const [name, act, want, slash, kept] of steps) {
      await act();
      await frames(page, 2);
      expect(await state(), name).toEqual({ ...want, slash });
      expect(sortBoxes(await lastRegions(page)), name).toEqual(await regionsFor(kept));
    }
    expect(JSON.parse((await stored(page, 'brindlow.run'))!).peek).toBe(true);

    // A champion that joins while peeking stays hidden and captures nothing.
    await clearEvents(page);
    await page.evaluate(() => window.__bus.emit('unlock-champion', { id: 'mage' }));
    await deployed(page);
    await frames(page, 2);
    expect(await page.locator('.hit').count()).toBe(2);
    expect(await state()).toEqual({ ...peeked, slash: true });
    expect(sortBoxes(await lastRegions(page))).toEqual(await regionsFor(['peek', 'admin']));

    await page.reload();
    await deployed(page);
    await frames(page, 2);
    expect(await state()).toEqual({ ...peeked, slash: true });
    expect(sortBoxes(await lastRegions(page))).toEqual(await regionsFor(['peek', 'admin']));
  });
});

describe('a stored peek at start-up', () => {
  const PEEK = { 'brindlow.run': JSON.stringify({ date: '2000-1-1', ms: 0, peek: true }) };
  const shownAll = (page: Page, sel: string) =>
    page.evaluate(
      (s) => [...document.querySelectorAll<HTMLElement>(s)].every((e) => getComputedStyle(e).display !== 'none'),
      sel,
    );

  it('applies in full even when the deploy fails', async () => {
    const o = await open(browser, site.origin, `${HUD_URL}?calm`, {
      standIn: { role: HOME },
      viewport: VIEW,
      storage: withSave({ owned: { archer: true, wizard: true } }, PEEK),
      init: missingWizardModel,
    });
    opened.push(o);
    const { page } = o;
    await expect.poll(() => o.errors.filter((e) => e.startsWith('deploy failed')).length).toBe(1);
    await frames(page, 2);
    expect(await page.locator('.hit').count()).toBe(1);
    expect(await page.evaluate(() => document.querySelector('.sb-peek')!.classList.contains('off'))).toBe(true);
    expect([
      await shownAll(page, '#stage'),
      await shownAll(page, '.hit'),
      await shownAll(page, '.ribbon-group'),
    ]).toEqual([false, false, false]);
  });

  it('puts a champion that joined while peeking onto its nameplate once the world shows', async () => {
    const { page } = await openHud(withSave({ owned: { archer: true } }, PEEK));
    await page.evaluate(() => document.fonts.ready);
    // The ribbon measures 0 wide while hidden, so the newcomer has no seat yet.
    await clearEvents(page);
    await page.evaluate(() => window.__bus.emit('unlock-champion', { id: 'mage' }));
    await deployed(page);
    await page.evaluate(() => window.__bridge.fire('toggle-peek', null));
    await frames(page, 2);
    const centres = await page.evaluate(() => {
      const mid = (e: Element) => {
        const r = e.getBoundingClientRect();
        return Math.round(r.left + r.width / 2);
      };
      return {
        plates: [...document.querySelectorAll('.rib-cell')].map(mid).sort((a, b) => a - b),
        units: [...document.querySelectorAll('.hit')].map(mid).sort((a, b) => a - b),
      };
    });
    expect(centres.plates).toHaveLength(2);
    centres.units.forEach((x, i) => expect(Math.abs(x - centres.plates[i]!)).toBeLessThanOrEqual(1));
  });
});

describe('the developer ribbon', () => {
  it.each([
    { name: 'no flag', storage: {} as Record<string, string>, role: HOME, want: false },
    { name: '"true"', storage: { 'brindlow.admin': 'true' }, role: HOME, want: false },
    { name: '"1 "', storage: { 'brindlow.admin': '1 ' }, role: HOME, want: false },
    { name: '"1"', storage: ADMIN, role: HOME, want: true },
    { name: '"1" on a satellite', storage: ADMIN, role: SATELLITE, want: false },
  ])('flag $name: shown $want', async ({ storage, role, want }) => {
    const { page } = await openHud(storage, role);
    expect(await page.locator('.admin-bar').count()).toBe(want ? 1 : 0);
  });

  it('AdEater spawns a hovering target per valid message, reconnects after a restart and stops when off', async () => {
    const server = adServer();
    try {
      await server.listen();
      // A fresh install, so no champion eats the targets; its first-summon modal
      // covers the ribbon, so the button gets its clicks directly.
      // Every socket the page opens is counted where it is made, so a retry shows
      // even before it reaches the server.
      const { page } = await openHud(ADMIN, HOME, {
        clock: true,
        init: () => {
          const Native = window.WebSocket;
          window.__sockets = 0;
          window.WebSocket = class extends Native {
            constructor(url: string | URL, protocols?: string | string[]) {
              super(url, protocols);
              window.__sockets++;
            }
          };
        },
      });
      const ab = page.locator('.ab-adeater');
      await ab.dispatchEvent('click');
      expect(await ab.textContent()).toBe('AdEater ◦');
      expect(await page.locator('.ab-fall').getAttribute('class')).toContain('locked');
      const ws = await server.nextClient();

      ws.send(JSON.stringify({ type: 'ad', x: 200, y: 150 }));
      for (const bad of [
        JSON.stringify({ type: 'ad', x: '300', y: '150' }),
        JSON.stringify({ type: 'banner', x: 300, y: 150 }),
        JSON.stringify({ type: 'ad', x: 300 }),
        JSON.stringify([{ type: 'ad', x: 300, y: 150 }]),
        'not json',
      ])
        ws.send(bad);
      ws.send(Buffer.from(JSON.stringify({ type: 'ad', x: 300, y: 150 })), { binary: true });
      ws.send(JSON.stringify({ type: 'ad', x: 900, y: 400, source: 'ext' }));
      await until(page, () => window.__hud.targets().length >= 2);
      await frames(page, 20);
      const targets = await page.evaluate(() => window.__hud.targets());
      expect(targets).toHaveLength(2);
      expect(targets[0]!.x).toBeCloseTo(200, 0);
      expect(targets[0]!.y).toBeCloseTo(150, 0);
      expect(targets[1]!.x).toBeCloseTo(900, 0);
      expect(targets[1]!.y).toBeCloseTo(400, 0);

      // The server goes away and comes back: the client tries again on its own.
      await server.close();
      await server.listen();
      const again = await server.nextClient();
      again.send(JSON.stringify({ type: 'ad', x: 600, y: 300 }));
      await until(page, () => window.__hud.targets().length === 3);

      // Switched off: the socket closes and no new attempt follows.
      const closed = new Promise((r) => again.once('close', r));
      await ab.dispatchEvent('click');
      await closed;
      expect(await ab.textContent()).toBe('AdEater');
      expect(await page.locator('.ab-fall').getAttribute('class')).not.toContain('locked');
      // Past the 2 s a retry would wait: no third socket.
      await page.clock.runFor(2600);
      expect(await page.evaluate(() => window.__sockets)).toBe(2);
      expect(server.connections).toBe(2);
      // Nothing is ever sent.
      expect(server.received).toEqual([]);
    } finally {
      await server.close();
    }
  });

  it('reset asks once, then wipes progress and reloads into a fresh install', async () => {
    const today = new Date();
    const date = `${today.getFullYear()}-${today.getMonth() + 1}-${today.getDate()}`;
    const { page } = await openHud({
      ...withSave({ owned: { archer: true }, score: { archer: 9 } }, ADMIN),
      'brindlow.account': JSON.stringify({ shards: 500 }),
      // An hour already run today: a run record written after the wipe would bring it back.
      'brindlow.run': JSON.stringify({ date, ms: 3_600_000, peek: false }),
    });
    expect(await page.locator('.rib-cell').count()).toBe(1);
    const reset = page.locator('.ab-reset');
    await reset.click();
    expect(await reset.textContent()).toBe('Sure?');
    expect(await reset.getAttribute('class')).toContain('arm');

    const reloaded = page.waitForEvent('load');
    await reset.click();
    await reloaded;
    await deployed(page);
    expect(await events(page, 'roster-state')).toEqual([{ owned: [], active: 'archer', needsOnboard: true }]);
    expect(await page.locator('.rib-cell').count()).toBe(0);
    expect(await page.locator('.hit').count()).toBe(0);
    expect(await page.locator('.sb-uptime').textContent()).toMatch(/^\d+s$/);
    expect(await page.locator('.admin-bar .ab-reset').textContent()).toBe('Reset');
    // The fresh install's first load writes the seed economy again.
    expect(JSON.parse((await stored(page, 'brindlow.account'))!).currencies).toEqual({
      shards: 100,
      gold: 540,
      essence: 86,
    });
    expect(await stored(page, 'brindlow.admin')).toBe('1');
    const save = await stored(page, SAVE_KEY);
    expect(save === null || !JSON.parse(save).owned?.archer).toBe(true);
  });
});

/** A stand-in for the browser extension's server on the loopback port; restartable. */
function adServer() {
  let wss: WebSocketServer | null = null;
  const waiting: ((ws: WebSocket) => void)[] = [];
  const pending: WebSocket[] = [];
  const state = {
    connections: 0,
    received: [] as string[],
    listen: () =>
      new Promise<void>((resolve, reject) => {
        wss = new WebSocketServer({ host: '127.0.0.1', port: AD_PORT });
        wss.once('listening', () => resolve());
        wss.once('error', reject);
        wss.on('connection', (ws) => {
          state.connections++;
          ws.on('message', (m) => state.received.push(String(m)));
          const w = waiting.shift();
          if (w) w(ws);
          else pending.push(ws);
        });
      }),
    nextClient: () =>
      new Promise<WebSocket>((resolve) => {
        const ws = pending.shift();
        if (ws) resolve(ws);
        else waiting.push(resolve);
      }),
    close: () =>
      new Promise<void>((resolve) => {
        const s = wss;
        wss = null;
        if (!s) return resolve();
        for (const c of s.clients) c.terminate();
        s.close(() => resolve());
      }),
  };
  return state;
}
