// The palette texture: one cell per colour, shaded by the normal lookup that
// MeshBuilder writes into the texture coordinates.
import { CELL, CELLS, SPREAD, TEX } from './mesh.mjs';
import { encodePNG } from './png.mjs';

const toLin = (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
const toSrgb = (c) => (c <= 0.0031308 ? c * 12.92 : 1.055 * c ** (1 / 2.4) - 0.055);
export const hexRgb = (hex) => [(hex >> 16) & 255, (hex >> 8) & 255, hex & 255].map((v) => v / 255);

// The material is lit by the scene on top of its full-strength emissive, so
// texels sit about half-way below the colour meant to be seen.
const LIFT = 1.9;
const LIGHT = (() => {
  const l = [-0.35, 0.7, 0.62];
  const m = Math.hypot(...l);
  return l.map((v) => v / m);
})();

/** palette: array of { hex, glow } in cell order. */
export function paletteTexture(palette) {
  if (palette.length > CELLS * CELLS) throw new Error('palette too large');
  const px = new Uint8Array(TEX * TEX * 4);
  for (let i = 0; i < CELLS * CELLS; i++) {
    const entry = palette[i] ?? palette[0];
    const base = hexRgb(entry.hex).map(toLin);
    const cx = (i % CELLS) * CELL;
    const cy = Math.floor(i / CELLS) * CELL;
    for (let y = 0; y < CELL; y++) {
      for (let x = 0; x < CELL; x++) {
        let nx = (x + 0.5 - CELL / 2) / SPREAD;
        let ny = -(y + 0.5 - CELL / 2) / SPREAD;
        const r = Math.hypot(nx, ny);
        if (r > 1) {
          nx /= r;
          ny /= r;
        }
        const nz = Math.sqrt(Math.max(0, 1 - nx * nx - ny * ny));
        const lam = Math.max(0, nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2]);
        const rim = (1 - nz) ** 2;
        const shade = entry.glow ? 1 : 0.72 + 0.42 * lam - 0.3 * rim;
        const o = ((cy + y) * TEX + cx + x) * 4;
        for (let c = 0; c < 3; c++) {
          const lin = entry.glow ? base[c] : (base[c] * shade) / LIFT;
          px[o + c] = Math.round(Math.min(1, Math.max(0, toSrgb(lin))) * 255);
        }
        px[o + 3] = 255;
      }
    }
  }
  return encodePNG(TEX, TEX, px);
}
