// Screenshots of the home window's HUD for review, not part of the test run:
// both sides at 45 %, 100 % and 160 % scale, with four champions and the
// developer ribbon, plus the eye's tooltip and peek mode. Each PNG is the page
// laid over a plain desktop colour. Writes to build/screenshots/hud/ at the
// repo root. Run with `npm run shots:hud` after `npm run art`.

import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { launch, open } from './browser';
import { HUD_URL, serveHudHarness } from './hudHarness';

const OUT = resolve(import.meta.dirname, '../../../build/screenshots/hud');
const VIEW = { width: 1280, height: 720 };
const DESKTOP = '#3d4f63';
const HOME = { label: 'main', isHome: true, neighbors: { left: null, right: null } };

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

const save = (side: string, size: number) => ({
  owned: { archer: true, mage: true, wizard: true, rogue: true },
  score: { archer: 40, mage: 7, wizard: 0, rogue: 130 },
  ribbonSize: size,
  ribbonSide: side,
});

// The pills and the champions above them, with a margin, inside the window.
async function hudBox(page: Page): Promise<Box> {
  const b = await page.evaluate(() => {
    const els = [...document.querySelectorAll<HTMLElement>('.ribbon, .hit')].filter((e) => e.style.display !== 'none');
    const rs = els.map((e) => e.getBoundingClientRect()).filter((r) => r.width > 0);
    return {
      l: Math.min(...rs.map((r) => r.left)),
      t: Math.min(...rs.map((r) => r.top)),
      r: Math.max(...rs.map((r) => r.right)),
      b: Math.max(...rs.map((r) => r.bottom)),
    };
  });
  const m = 24;
  const x = Math.max(0, b.l - m);
  const y = Math.max(0, b.t - m - 60);
  return { x, y, width: Math.min(VIEW.width, b.r + m) - x, height: Math.min(VIEW.height, b.b + m) - y };
}

async function shoot(page: Page, name: string, clip?: Box): Promise<void> {
  const file = join(OUT, `${name}.png`);
  await page.screenshot({ path: file, omitBackground: true, ...(clip ? { clip } : {}) });
  execFileSync('convert', [file, '-background', DESKTOP, '-flatten', file]);
  console.log(file);
}

async function main(): Promise<void> {
  rmSync(OUT, { recursive: true, force: true });
  mkdirSync(OUT, { recursive: true });
  const [browser, site] = await Promise.all([launch(), serveHudHarness()]);
  try {
    for (const side of ['left', 'right']) {
      for (const size of [80, 100, 160]) {
        const o = await open(browser, site.origin, `${HUD_URL}?calm`, {
          standIn: { role: HOME },
          viewport: VIEW,
          deviceScaleFactor: 2,
          storage: { 'avatarPlayer.v2': JSON.stringify(save(side, size)), 'brindlow.admin': '1' },
        });
        const { page } = o;
        await page.waitForFunction(() => window.__bus.events.some((e) => e.type === 'roster-state'), undefined, {
          timeout: 60_000,
        });
        await page.evaluate(() => document.fonts.ready);
        await page.waitForTimeout(300);
        const clip = await hudBox(page);
        await shoot(page, `hud-${side}-${size}`, clip);
        if (size === 100) {
          await shoot(page, `window-${side}-${size}`);
          // The eye's tooltip, after its 0.14 s rise.
          const eye = (await page.locator('.sb-peek').boundingBox())!;
          await page.mouse.move(eye.x + eye.width / 2, eye.y + eye.height / 2);
          await page.waitForTimeout(300);
          await shoot(page, `tooltip-${side}`, { ...clip, y: Math.max(0, clip.y - 40), height: clip.height + 40 });
          await page.mouse.move(VIEW.width / 2, 10);
          await page.evaluate(() => window.__bridge.fire('toggle-peek', null));
          await page.waitForTimeout(200);
          await shoot(page, `peek-${side}`, clip);
        }
        if (o.errors.length) console.warn(o.errors.join('\n'));
        await o.context.close();
      }
    }
  } finally {
    await browser.close();
    await site.close();
  }
}

main().catch((err: unknown) => {
  console.error(err);
  process.exit(1);
});
