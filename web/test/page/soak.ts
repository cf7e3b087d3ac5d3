// Soak of a fight at gameSpeed 10: samples the counts of live game records,
// scene objects, materials, GPU geometries and textures, shader programs and
// page elements over several minutes, so a leak shows as a rising column.
// Runs the test-only combat page (the real stage and game, stand-in champions).
// Usage: npx tsx test/page/soak.ts [minutes = 5] [gameSpeed = 10] [units = 4] [screenshot.png]

import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import { launch } from './browser';
import { serveDir } from './server';

const minutes = Number(process.argv[2] ?? 5);
const speed = Number(process.argv[3] ?? 10);
const units = Number(process.argv[4] ?? 4);
const shot = process.argv[5];
const SAMPLE_S = 15;

const web = resolve(import.meta.dirname, '../..');
const out = mkdtempSync(join(tmpdir(), 'brindlow-soak-'));
await build({
  configFile: false,
  root: web,
  base: './',
  logLevel: 'silent',
  build: { outDir: out, emptyOutDir: true, rollupOptions: { input: join(web, 'test/page/combat.html') } },
});
const sprites = 'docs/characters/sprites/projectiles';
cpSync(join(web, sprites), join(out, 'test/page', sprites), { recursive: true });
const site = await serveDir(out);
const browser = await launch();
const ctx = await browser.newContext({ viewport: { width: 960, height: 540 } });
const page = await ctx.newPage();
const errors: string[] = [];
page.on('pageerror', (e) => errors.push(String(e)));
page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
page.on('response', (r) => r.status() >= 400 && errors.push(`${r.status()} ${r.url()}`));
await page.goto(`${site.origin}/test/page/combat.html?speed=${speed}&units=${units}`);
await page.waitForFunction(() => !!window.__combat);
const cdp = await ctx.newCDPSession(page);
await cdp.send('Performance.enable');

async function sample() {
  const heap = (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'JSHeapUsedSize')?.value ?? 0;
  const s = await page.evaluate(() => {
    const { sim, scene, renderer, events } = window.__combat;
    const materials = new Set<unknown>();
    let objects = 0;
    scene.traverse((o) => {
      objects++;
      const m = (o as { material?: unknown }).material;
      if (m) materials.add(m);
    });
    const info = renderer()?.info;
    return {
      kills: sim.units.reduce((n, u) => n + u.score, 0),
      loot: events.filter((e) => e.type === 'loot').length,
      targets: sim.targets.length,
      arrows: sim.arrows.length,
      particles: sim.particles.length,
      blooms: sim.glows.length,
      objects,
      materials: materials.size,
      geometries: info?.memory.geometries ?? -1,
      textures: info?.memory.textures ?? -1,
      programs: info?.programs?.length ?? -1,
      elements: document.getElementsByTagName('*').length,
      labels: document.querySelectorAll('.loot-float').length,
    };
  });
  return { ...s, heapMB: +(heap / 1048576).toFixed(1) };
}

// Events pile up in the test page's own log; clear it so it isn't counted as the game's.
const rows: Record<string, number | string>[] = [];
const t0 = Date.now();
for (let i = 0; i * SAMPLE_S <= minutes * 60; i++) {
  if (i > 0) await page.waitForTimeout(SAMPLE_S * 1000);
  const s = await sample();
  await page.evaluate(() => void (window.__combat.events.length = 0));
  rows.push({ t: `${Math.round((Date.now() - t0) / 1000)}s`, ...s });
  if (shot && i === 1) await page.screenshot({ path: shot, omitBackground: true });
}
console.table(rows);
const cols = ['objects', 'materials', 'geometries', 'textures', 'programs', 'elements', 'labels'] as const;
for (const c of cols) {
  const v = rows.map((r) => Number(r[c]));
  console.log(`${c}: min ${Math.min(...v)}, max ${Math.max(...v)}, last ${v.at(-1)}`);
}
console.log(errors.length ? `page errors:\n${errors.join('\n')}` : 'no page errors');
await browser.close();
await site.close();
rmSync(out, { recursive: true, force: true });
