#!/usr/bin/env node
// The application's icons, drawn only here: for desktops and package managers
// an orange plate with a dark play mark, as one SVG and PNGs of every hicolor
// size; for the tray the same mark on a full orange field, which the host
// reads from the page's asset tree (tools/art/generate.mjs puts it there).
// Usage: node tools/art/icon.mjs <outDir>   (writes <outDir>/hicolor/...)
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Resvg } from '@resvg/resvg-js';
import { render } from './lib/sprites.mjs';

export const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];

// Same geometry as the tray icon (a 32-unit grid: the mark's upright side at
// 8, its point at 24), on a rounded plate so it sits well among other icons.
export const ICON_SVG = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" width="512" height="512">
<defs><linearGradient id="field" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#f8873a"/><stop offset="1" stop-color="#e0661a"/></linearGradient></defs>
<rect x="1" y="1" width="30" height="30" rx="6" fill="url(#field)" stroke="#b9520f" stroke-width="0.75"/>
<path d="M9 8 L24 16 L9 24 Z" fill="#0f0f0f" stroke="#0f0f0f" stroke-width="1" stroke-linejoin="round"/>
</svg>
`;

export const TRAY_ICON_SIZE = 32;
/** Where the host looks for the tray's image, relative to the character tree. */
export const TRAY_ICON_PATH = 'app/tray-icon.pam';

// Fully opaque, so it reads on any panel: the upright side of the mark on
// column 8, its point at (24, 16).
export const TRAY_ICON_SVG = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" width="32" height="32">
<rect width="32" height="32" fill="#f47521"/>
<path d="M8 8 L24 16 L8 24 Z" fill="#0f0f0f"/>
</svg>
`;

/**
 * An SVG as a netpbm PAM image (RGB_ALPHA, straight alpha): a format the host
 * reads without an image library.
 */
export function renderPam(svg, size) {
  const image = new Resvg(svg, { fitTo: { mode: 'width', value: size }, font: { loadSystemFonts: false } }).render();
  const px = Buffer.from(image.pixels);
  // resvg keeps its colours premultiplied by alpha.
  for (let i = 0; i < px.length; i += 4) {
    const a = px[i + 3];
    if (a === 0 || a === 255) continue;
    for (let c = 0; c < 3; c++) px[i + c] = Math.min(255, Math.round((px[i + c] * 255) / a));
  }
  const header = `P7\nWIDTH ${image.width}\nHEIGHT ${image.height}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n`;
  return Buffer.concat([Buffer.from(header, 'ascii'), px]);
}

/** [relative path, bytes] of the tray's image, for the character tree. */
export function trayIconFiles() {
  return [[TRAY_ICON_PATH, renderPam(TRAY_ICON_SVG, TRAY_ICON_SIZE)]];
}

/** [relative path, bytes] of every icon file. */
export function iconFiles() {
  const files = [['hicolor/scalable/apps/brindlow.svg', Buffer.from(ICON_SVG)]];
  for (const n of ICON_SIZES) files.push([`hicolor/${n}x${n}/apps/brindlow.png`, render(ICON_SVG, n)]);
  return files;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (!out) {
    console.error('usage: node tools/art/icon.mjs <outDir>');
    process.exit(2);
  }
  for (const [rel, bytes] of iconFiles()) {
    const file = join(resolve(out), rel);
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, bytes);
  }
}
