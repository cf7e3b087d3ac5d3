// Idle cost: main-thread busy time of an idle page (nothing on the rail), as a
// share of one core over 10 s, in a small and a full-HD window.
// Usage, after a build: npx tsx test/page/idle-bench.ts [built-page dir]

import { launch } from './browser';
import { serveDir } from './server';

const SECONDS = 10;
const site = await serveDir(process.argv[2] ?? new URL('../../dist', import.meta.url).pathname);
const browser = await launch();
for (const [width, height] of [
  [320, 200],
  [1920, 1080],
] as const) {
  const ctx = await browser.newContext({ viewport: { width, height } });
  const page = await ctx.newPage();
  await page.goto(site.origin + '/index.html');
  await page.waitForSelector('#stage canvas');
  await page.waitForTimeout(1000);
  const cdp = await ctx.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metrics = async () => {
    const { metrics: list } = await cdp.send('Performance.getMetrics');
    const get = (name: string) => list.find((m) => m.name === name)?.value ?? 0;
    return { task: get('TaskDuration'), script: get('ScriptDuration') };
  };
  const a = await metrics();
  await page.waitForTimeout(SECONDS * 1000);
  const b = await metrics();
  const pct = (s: number) => ((s / SECONDS) * 100).toFixed(2) + ' %';
  console.log(`${width}x${height}: main thread busy ${pct(b.task - a.task)}, script ${pct(b.script - a.script)}`);
  await ctx.close();
}
await browser.close();
await site.close();
