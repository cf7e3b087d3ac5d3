#!/usr/bin/env node
// The application's icon for desktops and package managers: the tray icon's
// orange field and dark play mark, as one SVG and PNGs of every hicolor size.
// Usage: node tools/art/icon.mjs <outDir>   (writes <outDir>/hicolor/...)
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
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
