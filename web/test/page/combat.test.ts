import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { cpSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import type { Browser, Page } from 'playwright-core';
import { launch, open, type Opened } from './browser';
import { serveDir, type StaticServer } from './server';

const web = resolve(import.meta.dirname, '../..');
const SATELLITE = { label: 'overlay-1', isHome: false, neighbors: { left: null, right: null } };
const HOME = { label: 'main', isHome: true, neighbors: { left: null, right: null } };

let browser: Browser;
let harness: StaticServer;
let site: StaticServer;
let out: string;
const opened: Opened[] = [];

beforeAll(async () => {
  out = mkdtempSync(join(tmpdir(), 'brindlow-combat-'));
  const built = build({
    configFile: false,
    root: web,
    base: './',
    logLevel: 'silent',
    build: { outDir: out, emptyOutDir: true, rollupOptions: { input: join(web, 'test/page/combat.html') } },
  });
  [browser] = await Promise.all([launch(), built]);
  // The sprites sit beside the page, as the shipped tree has them.
  const sprites = 'docs/characters/sprites/projectiles';
  cpSync(join(web, 'generated', sprites), join(out, 'test/page', sprites), { recursive: true });
  if (!existsSync(join(web, 'dist/index.html'))) throw new Error('no built page: run `npm run build` first');
  [harness, site] = await Promise.all([serveDir(out), serveDir(join(web, 'dist'))]);
});

afterAll(async () => {
  await Promise.all(opened.map((o) => o.context.close()));
  await browser?.close();
  await harness?.close();
  await site?.close();
  if (out) rmSync(out, { recursive: true, force: true });
});

async function openCombat(query: string): Promise<Opened> {
  const o = await open(browser, harness.origin, `/test/page/combat.html?${query}`, { standIn: { role: SATELLITE } });
  opened.push(o);
  await o.page.waitForFunction(() => !!window.__combat);
  return o;
}

const until = (page: Page, fn: () => boolean, timeout = 20_000) =>
  page.waitForFunction(fn, undefined, { timeout, polling: 50 });

describe('a fight in the page', () => {
  it('targets fall from above the window and a champion shoots one down with its flourish', async () => {
    const o = await openCombat('score=4'); // the first kill crosses to level 2
    const { page } = o;

    // A target appears just above the top edge and falls, drawn as its own element.
    await until(page, () => window.__combat.sim.targets.length > 0);
    const first = await page.evaluate(() => {
      const { sim, view } = window.__combat;
      const t = sim.targets[0]!;
      const r = document.querySelector('.sky-target')!.getBoundingClientRect(); // the first: none is parked yet
      const at = view.toScreen(t.position.x, t.position.y);
      return {
        y: t.position.y,
        top: sim.B.topY,
        off: Math.hypot(r.x + r.width / 2 - at.x, r.y + r.height / 2 - at.y),
        t,
      };
    });
    expect(first.y).toBeGreaterThan(first.top - 0.1);
    expect(first.off).toBeLessThan(2);
    // It falls: wait for the state, however slowly frames come.
    await page.waitForFunction(
      ([x, y]) => (window.__combat.sim.targets.find((t) => t.position.x === x)?.position.y ?? -Infinity) < y!,
      [first.t.position.x, first.y],
      { timeout: 20_000, polling: 50 },
    );

    // Spot, aim, loose; the hit credits the unit and shows the level-up label.
    await until(page, () => window.__combat.events.some((e) => e.type === 'loot'));
    // The frame centres the label and fades it in: read it once it shows.
    await until(page, () => {
      const el = document.querySelector('.loot-float.levelup');
      return !!el && Number(getComputedStyle(el).opacity) > 0;
    });
    const after = await page.evaluate(() => ({
      plays: window.__combat.plays,
      events: window.__combat.events.map((e) => e.type),
      label: (() => {
        const el = document.querySelector('.loot-float.levelup');
        if (!el) return null;
        const cs = getComputedStyle(el);
        return {
          text: el.textContent,
          position: cs.position,
          pointer: cs.pointerEvents,
          z: cs.zIndex,
          wrap: cs.whiteSpace,
          size: cs.fontSize,
          weight: cs.fontWeight,
          // The frame moves it: no style animation runs at the display's rate.
          animations: document.getAnimations().length,
          // Centred over the unit, which stands mid-window.
          offCentre: Math.round(
            Math.abs(el.getBoundingClientRect().x + el.getBoundingClientRect().width / 2 - innerWidth / 2),
          ),
        };
      })(),
    }));
    expect(after.plays.filter((r) => r !== 'idle').slice(0, 4)).toEqual(['alert', 'aim', 'attack', 'celebrate']);
    expect(after.events).toEqual(expect.arrayContaining(['loot', 'champion-stats']));
    expect(after.label).toEqual({
      text: 'Level Up! · Lv 2',
      position: 'fixed',
      pointer: 'none',
      z: '45',
      wrap: 'nowrap',
      size: '18px',
      weight: '700',
      animations: 0,
      offCentre: 0,
    });
    // At the kill the burst's particles and the bloom are drawn.
    const atKill = await page.evaluate(() => window.__combat.events.find((e) => e.type === 'loot')!.drawn);
    expect(atKill.filter((k) => k === 'sky sky-particle').length).toBe(12 + 8);
    expect(atKill.filter((k) => k === 'sky sky-bloom')).toHaveLength(1);
    // The label leaves after its 1.7 s.
    await until(page, () => !document.querySelector('.loot-float'), 4000);
    expect(o.foreign).toEqual([]);
    expect(o.errors).toEqual([]);
    expect(await page.evaluate(() => window.__csp)).toEqual([]);
  });
});

describe('a fight in the shipped page', () => {
  it('the home window’s champion shoots targets down, levels up and saves its kills', async () => {
    const o = await open(browser, site.origin, '/index.html', {
      standIn: { role: HOME },
      init: () =>
        localStorage.setItem('avatarPlayer.v2', JSON.stringify({ owned: { archer: true }, score: { archer: 4 } })),
    });
    opened.push(o);
    const { page } = o;
    await page.setViewportSize({ width: 640, height: 360 });
    const label = page.locator('.loot-float.levelup');
    await label.waitFor({ timeout: 30_000 });
    expect(await label.textContent()).toBe('Level Up! · Lv 2');
    const kills = () =>
      page.evaluate(
        () =>
          (JSON.parse(localStorage.getItem('avatarPlayer.v2') ?? '{}') as { score?: { archer?: number } }).score
            ?.archer,
      );
    expect(await kills()).toBeGreaterThanOrEqual(5);
    await label.waitFor({ state: 'detached', timeout: 4000 });
    expect(o.foreign).toEqual([]);
    expect(o.errors).toEqual([]);
    expect(await page.evaluate(() => window.__csp)).toEqual([]);
  });
});
