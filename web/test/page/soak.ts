// Soak of a fight: samples, over several minutes, what a leak would make grow.
//
// --page=harness (default): the test-only combat page (the real stage, frame
//   loop and game, stand-in champions) at --speed (gameSpeed, default 10), with
//   the game's records, scene objects, materials and renderer.info's
//   geometries, textures and programs.
// --page=real: the built page as the home window with all four champions
//   owned (gameSpeed 1: only the developer ribbon changes it), with live WebGL
//   textures, buffers and programs and the draw calls of the last frame,
//   counted from outside the page.
// Both report page elements, floating labels and the JS heap.
//
// Usage: npx tsx test/page/soak.ts [--page=harness|real] [--minutes=5]
//        [--speed=10] [--units=4] [--shot=/tmp/fight.png]

import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import { launch } from './browser';
import { serveDir } from './server';

const arg = (name: string, dflt: string): string =>
  process.argv.find((a) => a.startsWith(`--${name}=`))?.split('=')[1] ?? dflt;
const mode = arg('page', 'harness');
const minutes = Number(arg('minutes', '5'));
const speed = Number(arg('speed', '10'));
const units = Number(arg('units', '4'));
const shot = arg('shot', '');
const SAMPLE_S = 15;

const web = resolve(import.meta.dirname, '../..');
let dir = join(web, 'dist');
let tmp: string | null = null;
if (mode === 'harness') {
  dir = tmp = mkdtempSync(join(tmpdir(), 'brindlow-soak-'));
  await build({
    configFile: false,
    root: web,
    base: './',
    logLevel: 'silent',
    build: { outDir: dir, emptyOutDir: true, rollupOptions: { input: join(web, 'test/page/combat.html') } },
  });
  const sprites = 'docs/characters/sprites/projectiles';
  cpSync(join(web, 'generated', sprites), join(dir, 'test/page', sprites), { recursive: true });
}
const site = await serveDir(dir);
const browser = await launch();
const ctx = await browser.newContext({ viewport: { width: 960, height: 540 } });

// Plain script text: a function here would be rewritten by the TS loader with
// helpers the page doesn't have.
const GL_PROBE = `
  window.__gl = { textures: 0, buffers: 0, programs: 0, draws: 0, frameDraws: 0 };
  for (const proto of [WebGLRenderingContext.prototype, WebGL2RenderingContext.prototype]) {
    const count = { createTexture: ['textures', 1], deleteTexture: ['textures', -1],
      createBuffer: ['buffers', 1], deleteBuffer: ['buffers', -1],
      createProgram: ['programs', 1], deleteProgram: ['programs', -1] };
    for (const [fn, [key, d]] of Object.entries(count)) {
      const orig = proto[fn];
      proto[fn] = function (...a) { window.__gl[key] += d; return orig.apply(this, a); };
    }
    for (const fn of ['drawElements', 'drawArrays']) {
      const orig = proto[fn];
      proto[fn] = function (...a) { window.__gl.draws++; return orig.apply(this, a); };
    }
    const clear = proto.clear;
    proto.clear = function (m) { window.__gl.frameDraws = window.__gl.draws; window.__gl.draws = 0; return clear.call(this, m); };
  }`;
const HOME_WINDOW = `
  localStorage.setItem('avatarPlayer.v2', JSON.stringify({ owned: { archer: true, mage: true, wizard: true, rogue: true } }));
  const handlers = new Map();
  window.__fire = (event, payload) => (handlers.get(event) || []).forEach((h) => h(payload));
  window.brindlowBridge = {
    invoke: (c) => Promise.resolve(c === 'get_window_config' ? { label: 'main', isHome: true, neighbors: { left: null, right: null } } : null),
    listen: (event, h) => { handlers.set(event, [...(handlers.get(event) || []), h]); return () => {}; },
  };`;
if (mode === 'real') await ctx.addInitScript({ content: GL_PROBE + HOME_WINDOW });

const page = await ctx.newPage();
const errors: string[] = [];
page.on('pageerror', (e) => errors.push(String(e)));
page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
if (mode === 'harness') {
  await page.goto(`${site.origin}/test/page/combat.html?speed=${speed}&units=${units}`);
  await page.waitForFunction(() => !!window.__combat);
} else {
  await page.goto(`${site.origin}/index.html`);
  await page.waitForSelector('.statbars');
  // The user keeps moving the mouse (away from the champions), so the sky never goes quiet.
  await page.evaluate(`setInterval(() => window.__fire('cursor', [20 + Math.random() * 200, 20, 'main']), 2000)`);
}
const cdp = await ctx.newCDPSession(page);
await cdp.send('Performance.enable');

async function sample(): Promise<Record<string, number>> {
  const heap = (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'JSHeapUsedSize')?.value ?? 0;
  const dom = await page.evaluate(() => ({
    elements: document.getElementsByTagName('*').length,
    labels: document.querySelectorAll('.loot-float').length,
  }));
  const game =
    mode === 'harness'
      ? await page.evaluate(() => {
          const { sim, scene, renderer, events } = window.__combat;
          const materials = new Set<unknown>();
          let objects = 0;
          scene.traverse((o) => {
            objects++;
            const m = (o as { material?: unknown }).material;
            if (m) materials.add(m);
          });
          const info = renderer()?.info;
          const kills = events.filter((e) => e.type === 'loot').length;
          // The test page's own log would grow for ever; it is not the game's.
          events.length = 0;
          return {
            kills,
            targets: sim.targets.length,
            arrows: sim.arrows.length,
            particles: sim.particles.length,
            blooms: sim.glows.length,
            objects,
            materials: materials.size,
            geometries: info?.memory.geometries ?? -1,
            textures: info?.memory.textures ?? -1,
            programs: info?.programs?.length ?? -1,
          };
        })
      : ((await page.evaluate(`(() => {
          const g = window.__gl;
          const s = JSON.parse(localStorage.getItem('avatarPlayer.v2') || '{}').score || {};
          return { kills: Object.values(s).reduce((a, b) => a + b, 0), draws: g.frameDraws,
            glTextures: g.textures, glBuffers: g.buffers, glPrograms: g.programs };
        })()`)) as Record<string, number>);
  return { ...game, ...dom, heapMB: +(heap / 1048576).toFixed(1) };
}

const rows: Record<string, number | string>[] = [];
const t0 = Date.now();
for (let i = 0; i * SAMPLE_S <= minutes * 60; i++) {
  if (i > 0) await page.waitForTimeout(SAMPLE_S * 1000);
  rows.push({ t: `${Math.round((Date.now() - t0) / 1000)}s`, ...(await sample()) });
  if (shot && i === 1) await page.screenshot({ path: shot, omitBackground: true });
}
console.log(`${mode} page, gameSpeed ${mode === 'harness' ? speed : 1}, ${units} units, ${minutes} min`);
console.table(rows);
for (const c of Object.keys(rows[0] ?? {}).filter((k) => k !== 't' && k !== 'kills')) {
  const v = rows.map((r) => Number(r[c]));
  console.log(`${c}: min ${Math.min(...v)}, max ${Math.max(...v)}, last ${v.at(-1)}`);
}
console.log(errors.length ? `page errors:\n${errors.join('\n')}` : 'no page errors');
await browser.close();
await site.close();
if (tmp) rmSync(tmp, { recursive: true, force: true });
