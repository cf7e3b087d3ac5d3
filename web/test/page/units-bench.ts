// Per-frame cost of the scene's own work with four champions on the rail:
// each animation-frame callback minus its WebGL draw, plus the style and layout
// the page's element updates cause. The cursor feed moves between two champions
// so heights, hit boxes and bars keep changing. Usage (builds its own page):
//   npx tsx test/page/units-bench.ts [seconds] [screenshot.png]

import type { CDPSession } from 'playwright-core';
import { launch, open } from './browser';
import { HARNESS_URL, serveUnitsHarness } from './unitsHarness';

const SECONDS = Number(process.argv[2] ?? 10);
const SHOT = process.argv[3];
const VIEW = { width: 1920, height: 1080 };
const ALL = { archer: true, mage: true, wizard: true, rogue: true };
const SAVE = { owned: ALL, placed: ALL, pos: { archer: -1.5, mage: -0.5, wizard: 0.5, rogue: 1.5 } };

const site = await serveUnitsHarness();
const browser = await launch();
const o = await open(browser, site.origin, HARNESS_URL, {
  standIn: { role: { label: 'main', isHome: true, neighbors: { left: null, right: null } } },
  viewport: VIEW,
  storage: { 'avatarPlayer.v2': JSON.stringify(SAVE) },
});
const { page } = o;
await page.waitForFunction(() => window.__bus.events.some((e) => e.type === 'roster-state'), undefined, {
  timeout: 60_000,
});
await page.waitForTimeout(1000);

const centres = await page.evaluate(() =>
  [...document.querySelectorAll('.hit')].map((e) => {
    const r = e.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2] as const;
  }),
);
if (centres.length !== 4) throw new Error(`expected four champions, got ${centres.length}`);

const cdp: CDPSession = await o.context.newCDPSession(page);
await cdp.send('Performance.enable');
const metrics = async () => {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  const get = (n: string) => list.find((m) => m.name === n)?.value ?? 0;
  return { style: get('RecalcStyleDuration'), layout: get('LayoutDuration') };
};

await page.evaluate(() => {
  window.__frames.total.length = 0;
  window.__frames.render.length = 0;
  window.__frames.units.length = 0;
});
const m0 = await metrics();
const end = Date.now() + SECONDS * 1000;
for (let i = 0; Date.now() < end; i++) {
  const [x, y] = centres[i % 2 === 0 ? 0 : 2]!;
  await page.evaluate(([cx, cy]) => window.__bridge.fire('cursor', [cx, cy, 'main']), [x, y]);
  await page.waitForTimeout(500);
}
const m1 = await metrics();
const { total, render, units } = await page.evaluate(() => window.__frames);

const own = total.map((t, i) => t - (render[i] ?? 0)).sort((a, b) => a - b);
const q = (f: number) => own[Math.min(own.length - 1, Math.floor(f * own.length))]!.toFixed(3);
const mean = (xs: number[]) => xs.reduce((a, b) => a + b, 0) / xs.length;
const n = own.length;
console.log(`${n} frames in ${SECONDS} s at ${VIEW.width}x${VIEW.height}, four champions`);
console.log(
  `scene script per frame (frame callback minus draw): mean ${mean(own).toFixed(3)} ms, median ${q(0.5)} ms, p95 ${q(0.95)} ms, max ${q(1)} ms`,
);
const mid = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!.toFixed(3);
console.log(
  `of which the units' slot (AI, animation, hover, hit box, bars): mean ${mean(units).toFixed(3)} ms, median ${mid(units)} ms`,
);
console.log(`style + layout per frame: ${(((m1.style - m0.style + m1.layout - m0.layout) * 1000) / n).toFixed(3)} ms`);
console.log(`WebGL draw per frame (software GL, for scale): mean ${mean(render).toFixed(3)} ms`);
if (SHOT) await page.screenshot({ path: SHOT });

await browser.close();
await site.close();
