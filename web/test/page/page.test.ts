import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import type { Browser, Page } from 'playwright-core';
import { frames, type Invocation, launch, open, type Opened } from './browser';
import { serveDir, type StaticServer } from './server';

const web = resolve(import.meta.dirname, '../..');
const dist = join(web, 'dist');

const SATELLITE = { label: 'overlay-1', isHome: false, neighbors: { left: 'main', right: null } };

let browser: Browser;
let site: StaticServer;
const opened: Opened[] = [];

beforeAll(async () => {
  if (!existsSync(join(dist, 'index.html'))) throw new Error('no built page: run `npm run build` first');
  [browser, site] = await Promise.all([launch(), serveDir(dist)]);
});

afterAll(async () => {
  await Promise.all(opened.map((o) => o.context.close()));
  await browser?.close();
  await site?.close();
});

async function openPage(opts: Parameters<typeof open>[3] = {}): Promise<Opened> {
  const o = await open(browser, site.origin, '/index.html', opts);
  opened.push(o);
  return o;
}

const calls = (page: Page) => page.evaluate(() => window.__bridge.calls);
const until = (page: Page, fn: () => boolean) => page.waitForFunction(fn, undefined, { timeout: 15_000 });
// Resolves in a later task of the page: whatever the earlier ones queued has run.
const nextTask = (page: Page) => page.evaluate(() => new Promise<void>((r) => setTimeout(r, 0)));

// Whatever the case, the page stays within its own origin and policy and throws nothing.
function expectClean(o: Opened) {
  expect(o.foreign).toEqual([]);
  expect(o.errors).toEqual([]);
}

describe('scene start-up', () => {
  it('asks for its role, builds the canvas and removes the placeholders', async () => {
    const o = await openPage({ standIn: { role: SATELLITE } });
    const { page } = o;
    // With no champion here the canvas shrinks to a pixel in the corner.
    await until(page, () => document.querySelector('#stage canvas')?.getBoundingClientRect().width === 1);
    expect((await calls(page))[0]?.command).toBe('get_window_config');
    const dom = await page.evaluate(() => ({
      title: document.title,
      ids: [...document.body.children].map((e) => e.id).filter(Boolean),
      canvas: document.querySelector('#stage canvas')!.getBoundingClientRect().toJSON(),
      bg: getComputedStyle(document.body).backgroundColor,
      scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
      selectable: getComputedStyle(document.body).userSelect,
      csp: window.__csp,
    }));
    expect(dom.title).toBe('Brindlow');
    expect(dom.ids).toEqual(['stage', 'ui']);
    expect(dom.canvas).toMatchObject({ x: 319, y: 199, width: 1, height: 1 });
    expect(dom.bg).toBe('rgba(0, 0, 0, 0)');
    expect(dom.scroll).toEqual([320, 200]);
    expect(dom.selectable).toBe('none');
    expect(dom.csp).toEqual([]);
    expectClean(o);
  });

  it('follows the window size', async () => {
    const o = await openPage({ standIn: { role: SATELLITE } });
    await until(o.page, () => !!document.querySelector('#stage canvas'));
    await o.page.setViewportSize({ width: 240, height: 160 });
    await until(o.page, () => document.querySelector('#stage canvas')!.getBoundingClientRect().x === 239);
    expect(
      await o.page.evaluate(() => document.querySelector('#stage canvas')!.getBoundingClientRect().toJSON()),
    ).toMatchObject({ y: 159, width: 1, height: 1 });
    expectClean(o);
  });

  it.each([
    ['the host rejects get_window_config', { standIn: { role: 'reject' } }],
    ['there is no host bridge at all', {}],
  ])('falls back to a lone home window when %s', async (_name, opts) => {
    const o = await openPage(opts);
    await until(o.page, () => !!document.querySelector('#stage canvas'));
    expect(o.warnings.some((w) => w.startsWith('window config failed'))).toBe(true);
    expectClean(o);
  });

  it('suppresses the native context menu', async () => {
    const o = await openPage({ standIn: { role: SATELLITE } });
    await until(o.page, () => !!document.querySelector('#stage canvas'));
    const prevented = await o.page.evaluate(() => {
      let seen = false;
      window.addEventListener('contextmenu', (e) => (seen = e.defaultPrevented));
      const target = document.querySelector('#stage canvas')!;
      target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
      return seen;
    });
    expect(prevented).toBe(true);
  });

  it('bundles its fonts: all three families load from the page itself', async () => {
    const o = await openPage({ standIn: { role: SATELLITE } });
    const loaded = await o.page.evaluate(async () => {
      const specs = ['600 16px "Cormorant Unicase"', 'italic 400 16px Spectral', '600 16px "Hanken Grotesk"'];
      return Promise.all(specs.map(async (s) => (await document.fonts.load(s)).length));
    });
    expect(loaded).toEqual([1, 1, 1]);
    expectClean(o);
  });

  it('draws nothing while the scene is empty, and draws again when the window changes', async () => {
    const o = await openPage({ standIn: { role: SATELLITE } });
    const { page } = o;
    await until(page, () => !!document.querySelector('#stage canvas'));
    // Let the start-up draws settle, then watch a few dozen animation frames.
    const idle = await page.evaluate(async () => {
      const frames = (n: number) =>
        new Promise<void>((r) => {
          const f = () => (--n > 0 ? requestAnimationFrame(f) : r());
          requestAnimationFrame(f);
        });
      await frames(10);
      const before = window.__glClears;
      await frames(30);
      return window.__glClears - before;
    });
    expect(idle).toBe(0);
    const before = await page.evaluate(() => window.__glClears);
    await page.setViewportSize({ width: 300, height: 180 });
    await until(page, () => document.querySelector('#stage canvas')!.getBoundingClientRect().x === 299);
    // An empty scene runs on the slow idle pass, so the redraw comes within a quarter second.
    await page.waitForFunction((b) => window.__glClears > b, before, { timeout: 15_000 });
  });

  it('without WebGL, warns and keeps the bridge and the page hooks alive', async () => {
    const o = await openPage({
      standIn: { role: SATELLITE },
      init: () => {
        const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement, id: string, ...rest: unknown[]) {
          return /webgl/.test(id) ? null : (get as (...a: unknown[]) => unknown).call(this, id, ...rest);
        } as typeof get;
      },
    });
    const { page } = o;
    await until(page, () => !document.getElementById('hit'));
    await frames(page, 5); // a few frames of the loop without a renderer
    expect(o.warnings.some((w) => w.startsWith('webgl unavailable'))).toBe(true);
    expect(await page.locator('#stage canvas').count()).toBe(0);
    expect((await calls(page))[0]?.command).toBe('get_window_config');
    const prevented = await page.evaluate(
      () => !document.body.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true })),
    );
    expect(prevented).toBe(true);
    // three.js reports the failed context itself before throwing; nothing else may fail.
    o.errors = o.errors.filter((e) => !e.includes('Error creating WebGL context'));
    expectClean(o);
  });
});

describe('region reporting in the page', () => {
  let harness: StaticServer;
  let out: string;

  beforeAll(async () => {
    out = mkdtempSync(join(tmpdir(), 'brindlow-harness-'));
    await build({
      configFile: false,
      root: web,
      base: './',
      logLevel: 'silent',
      build: { outDir: out, emptyOutDir: true, rollupOptions: { input: join(web, 'test/page/harness.html') } },
    });
    harness = await serveDir(out);
  });

  afterAll(async () => {
    await harness?.close();
    rmSync(out, { recursive: true, force: true });
  });

  async function openHarness() {
    const o = await open(browser, harness.origin, '/test/page/harness.html', { standIn: { role: SATELLITE } });
    opened.push(o);
    await until(o.page, () => !!window.__regions);
    return o;
  }

  const reports = async (page: Page): Promise<Invocation[]> =>
    (await calls(page)).filter((c) => c.command === 'update_hit_regions');

  it('five changes in one handler make one report carrying all five', async () => {
    const o = await openHarness();
    await o.page.click('#five');
    await until(o.page, () => window.__bridge.calls.length > 0);
    await nextTask(o.page);
    const r = await reports(o.page);
    expect(r).toHaveLength(1);
    expect(r[0]!.args).toEqual({
      regions: [0, 10, 20, 30, 40].map((x) => ({ x, y: 0, w: 8, h: 8 })),
    });
    expectClean(o);
  });

  it('one report per task, each the whole set', async () => {
    const o = await openHarness();
    await o.page.evaluate(
      () =>
        new Promise<void>((done) => {
          const { setRegion } = window.__regions;
          setRegion('a', { x: 0, y: 0, w: 5, h: 5 });
          setRegion('b', { x: 9, y: 0, w: 5, h: 5 });
          setTimeout(() => {
            setRegion('b', null); // set and cleared across tasks
            setRegion('c', { left: 1, top: 2, width: 3, height: 4 });
            setTimeout(done, 0);
          }, 0);
        }),
    );
    const r = await reports(o.page);
    expect(r.map((c) => c.args)).toEqual([
      {
        regions: [
          { x: 0, y: 0, w: 5, h: 5 },
          { x: 9, y: 0, w: 5, h: 5 },
        ],
      },
      {
        regions: [
          { x: 0, y: 0, w: 5, h: 5 },
          { x: 1, y: 2, w: 3, h: 4 },
        ],
      },
    ]);
  });

  it('registers fixed elements by their box and clears hidden or detached ones', async () => {
    const o = await openHarness();
    const sent = await o.page.evaluate(async () => {
      const { setRegionFromEl } = window.__regions;
      const panel = document.getElementById('panel')!;
      const tick = () => new Promise((r) => setTimeout(r, 0));
      const last = () => window.__bridge.calls.at(-1)!.args;
      setRegionFromEl('menu', panel);
      await tick();
      const shown = last();
      panel.style.display = 'none';
      setRegionFromEl('menu', panel);
      await tick();
      const hidden = last();
      panel.style.display = '';
      setRegionFromEl('menu', panel);
      panel.remove();
      setRegionFromEl('menu', panel);
      await tick();
      return { shown, hidden, detached: last() };
    });
    expect(sent).toEqual({
      shown: { regions: [{ x: 30, y: 20, w: 100, h: 50 }] },
      hidden: { regions: [] },
      detached: { regions: [] },
    });
  });
});
