#!/usr/bin/env -S npx tsx
// Renders contact sheets of the generated tree with three.js in headless Chromium:
// one sheet per champion (several roles, large and at on-screen size) and one of all sprites.
// Usage: tsx tools/art/preview.mjs [--role ROLE]   (writes build/art-preview/ at the repo root;
// --role adds a filmstrip of that role for every champion)
import { mkdirSync, readFileSync, writeFileSync, existsSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, resolve, extname, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { CHAMPIONS } from './lib/champions.mjs';
import { generate, DEFAULT_OUT, GENERATED } from './generate.mjs';
import { LENGTHS } from './lib/anim.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const web = resolve(here, '../..');
const outDir = resolve(web, '../build/art-preview');
const ORIGIN = 'http://art.preview';
const TYPES = {
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.html': 'text/html',
  '.png': 'image/png',
  '.glb': 'model/gltf-binary',
};

// Roles and times (seconds) shown on each champion's sheet.
const SHOTS = [
  ['idle', 0],
  ['idle', 1.2],
  ['alert', 0.25],
  ['alert', 1.0],
  ['aim', 0.3],
  ['aim', 2.0],
  ['attack', 0.12],
  ['attack', 0.5],
  ['attack', 2.5],
  ['attack_crit', 1.3],
  ['attack_boss', 1.9],
  ['celebrate', 0.5],
  ['emote', 1.5],
  ['reposition', 0.25],
  ['reposition', 0.75],
  ['miss', 0.2],
  ['sleep', 0],
  ['sleep', 4],
  ['ascend', 0.3],
  ['ascend', 1.0],
];

const PAGE = `<!doctype html><html><body style="margin:0;background:#000">
<script type="importmap">{"imports":{"three":"/node_modules/three/build/three.module.js","three/addons/":"/node_modules/three/examples/jsm/"}}</script>
<script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
const loader = new GLTFLoader();
const load = (u) => new Promise((ok, ko) => loader.load(u, ok, undefined, ko));
window.renderSheet = async (id, roles, shots, normHeight) => {
  const W = 156, H = 230, SW = 50, SH = 66, COLS = 10;
  const rows = Math.ceil(shots.length / COLS);
  const canvas = document.createElement('canvas');
  canvas.width = COLS * W; canvas.height = rows * H;
  const renderer = new THREE.WebGLRenderer({ canvas, alpha: true, antialias: true, preserveDrawingBuffer: true });
  renderer.outputColorSpace = THREE.SRGBColorSpace;
  renderer.setScissorTest(true);
  const scene = new THREE.Scene();
  scene.add(new THREE.AmbientLight(0xffffff, 1.2));
  const key = new THREE.DirectionalLight(0xfff1dc, 2.2); key.position.set(2, 4, 5); scene.add(key);
  const fill = new THREE.DirectionalLight(0x9fc0ff, 0.8); fill.position.set(-3, 2, 3); scene.add(fill);
  const gltf = await load('/docs/characters/' + id + '/' + id + '_rigged.glb');
  const obj = gltf.scene;
  obj.traverse((o) => { if (o.isMesh) o.frustumCulled = false; });
  scene.add(obj);
  obj.scale.setScalar(1 / normHeight);
  const clips = {};
  for (const r of roles) clips[r] = (await load('/docs/characters/' + id + '/anim/' + r + '.glb')).animations[0];
  const mixer = new THREE.AnimationMixer(obj);
  const cam = new THREE.PerspectiveCamera(35, W / H, 0.1, 100);
  const small = new THREE.PerspectiveCamera(35, SW / SH, 0.1, 100);
  shots.forEach(([role, t], i) => {
    mixer.stopAllAction();
    const a = mixer.clipAction(clips[role]);
    a.reset(); a.setLoop(THREE.LoopOnce, 1); a.clampWhenFinished = true; a.play();
    a.time = Math.min(t, clips[role].duration);
    mixer.update(0);
    obj.updateMatrixWorld(true);
    const x = (i % COLS) * W, y = (rows - 1 - Math.floor(i / COLS)) * H;
    cam.position.set(0, 0.8, 3.3); cam.lookAt(0, 0.72, 0);
    renderer.setViewport(x, y, W, H); renderer.setScissor(x, y, W, H);
    renderer.setClearColor(0x3b4a5e, 1); renderer.clear();
    renderer.render(scene, cam);
    small.position.set(0, 0.62, 1.95); small.lookAt(0, 0.55, 0);
    renderer.setViewport(x + 2, y + H - SH - 2, SW, SH); renderer.setScissor(x + 2, y + H - SH - 2, SW, SH);
    renderer.setClearColor(i % 2 ? 0xd8d2c4 : 0x20262e, 1); renderer.clear();
    renderer.render(scene, small);
  });
  return canvas.toDataURL('image/png');
};
window.ready = true;
</script></body></html>`;

function spritePage(files) {
  const img = (f, s) => `<img src="/docs/characters/${f}" width="${s}" height="${s}">`;
  const cells = files
    .map(
      (f) =>
        `<div class="c"><div class="n">${f}</div>${img(f, 120)}<div class="s">${[58, 30, 18, 15].map((s) => img(f, s)).join('')}</div><div class="s l">${[58, 30, 18, 15].map((s) => img(f, s)).join('')}</div></div>`,
    )
    .join('');
  return `<!doctype html><html><head><style>
body{margin:0;background:#15110d;color:#a99a78;font:11px sans-serif;display:grid;grid-template-columns:repeat(8,200px);gap:4px;padding:4px;width:1632px}
.c{display:flex;flex-direction:column;align-items:center;gap:3px;border:1px solid #3a352b;padding:3px}
.n{white-space:nowrap;overflow:hidden;width:100%;text-align:center}
.s{display:flex;align-items:center;gap:6px;padding:2px 6px}.l{background:#d8d2c4}
</style></head><body>${cells}</body></html>`;
}

function listPngs(root) {
  const out = [];
  const walk = (d) => {
    for (const n of readdirSync(d).sort()) {
      const p = join(d, n);
      if (statSync(p).isDirectory()) walk(p);
      else if (n.endsWith('.png')) out.push(relative(root, p));
    }
  };
  walk(root);
  return out;
}

async function main() {
  const stats = await generate(DEFAULT_OUT);
  mkdirSync(outDir, { recursive: true });
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      '--disable-background-networking',
      '--no-first-run',
    ],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1640, height: 900 } });
    page.on('console', (m) => {
      if (m.type() === 'error' || m.type() === 'warning') console.log('page:', m.text());
    });
    page.on('pageerror', (e) => console.log('page error:', e.message));
    let html = PAGE;
    await page.route(`${ORIGIN}/**`, async (route) => {
      const path = decodeURIComponent(new URL(route.request().url()).pathname);
      if (path === '/' || path === '/index.html') return route.fulfill({ body: html, contentType: 'text/html' });
      const from = path.startsWith('/docs/') ? GENERATED : web;
      const file = resolve(from, `.${path}`);
      if (!file.startsWith(from) || !existsSync(file)) return route.fulfill({ status: 404, body: '' });
      return route.fulfill({
        body: readFileSync(file),
        contentType: TYPES[extname(file)] ?? 'application/octet-stream',
      });
    });
    await page.goto(`${ORIGIN}/`);
    await page.waitForFunction(() => window.ready === true);
    const roles = [...new Set(SHOTS.map(([r]) => r))];
    for (const id of CHAMPIONS) {
      const url = await page.evaluate(
        ([i, r, s, h]) => window.renderSheet(i, r, s, h),
        [id, roles, SHOTS, stats[id].normHeight],
      );
      writeFileSync(join(outDir, `${id}.png`), Buffer.from(url.split(',')[1], 'base64'));
    }
    const flag = process.argv.indexOf('--role');
    if (flag > 0) {
      const role = process.argv[flag + 1];
      for (const id of CHAMPIONS) {
        const L = LENGTHS[id][role];
        const shots = Array.from({ length: 20 }, (_, i) => [role, (L * i) / 19]);
        const url = await page.evaluate(
          ([i, r, s, h]) => window.renderSheet(i, r, s, h),
          [id, [role], shots, stats[id].normHeight],
        );
        writeFileSync(join(outDir, `${id}_${role}.png`), Buffer.from(url.split(',')[1], 'base64'));
      }
    }
    html = spritePage(listPngs(DEFAULT_OUT));
    await page.goto(`${ORIGIN}/`);
    await page.waitForLoadState('load');
    await page.screenshot({ path: join(outDir, 'sprites.png'), fullPage: true });
  } finally {
    await browser.close();
  }
  console.log(`contact sheets in ${outDir}`);
}

await main();
