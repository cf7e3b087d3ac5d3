#!/usr/bin/env -S npx tsx
// Writes the whole character tree: rigged models, role clips, portraits and sprites.
// Usage: tsx tools/art/generate.mjs [outDir]   (default: web/generated/docs/characters)
import { mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { CHAMPIONS, buildChampion } from './lib/champions.mjs';
import { paletteTexture } from './lib/texture.mjs';
import { writeRigged, writeClip } from './lib/gltf.mjs';
import { ROLES, clipFrames } from './lib/anim.mjs';
import { fk } from './lib/rig.mjs';
import { spriteFiles } from './lib/sprites.mjs';
import { TRAY_ICON_PATH, trayIconFiles } from './icon.mjs';

const here = dirname(fileURLToPath(import.meta.url));
/** Everything the art tools write; the build ships it as it is laid out here. */
export const GENERATED = resolve(here, '../../generated');
export const DEFAULT_OUT = join(GENERATED, 'docs/characters');

/** Mean crown height over the idle clip at model scale 1: the manifests' `normHeight`. */
export function normHeight(champ) {
  const frames = clipFrames(champ.id, 'idle', champ.skel);
  let sum = 0;
  for (const f of frames) {
    const { wp } = fk(champ.skel, f.rot, f.hips);
    sum += Math.max(wp.Head[1], wp.head_end[1], wp.headfront[1]) * 0.01;
  }
  return sum / frames.length;
}

export async function generate(out = DEFAULT_OUT) {
  // Clear only the folders this generator owns, so a mistyped target loses nothing else.
  for (const d of [...CHAMPIONS, 'sprites', 'weapons', dirname(TRAY_ICON_PATH)])
    rmSync(join(out, d), { recursive: true, force: true });
  const put = (rel, bytes) => {
    const file = join(out, rel);
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, bytes);
  };
  const stats = {};
  for (const id of CHAMPIONS) {
    const champ = buildChampion(id);
    put(`${id}/${id}_rigged.glb`, await writeRigged(champ, paletteTexture(champ.palette)));
    for (const role of ROLES)
      put(`${id}/anim/${role}.glb`, await writeClip(champ, role, clipFrames(id, role, champ.skel)));
    stats[id] = {
      vertices: champ.mesh.vertexCount,
      triangles: champ.mesh.idx.length / 3,
      normHeight: normHeight(champ),
    };
  }
  for (const [rel, bytes] of [...spriteFiles(), ...trayIconFiles()]) put(rel, bytes);
  return stats;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const t0 = performance.now();
  const out = resolve(process.argv[2] ?? DEFAULT_OUT);
  const stats = await generate(out);
  for (const [id, s] of Object.entries(stats)) {
    console.log(
      `${id.padEnd(7)} vertices ${s.vertices}  triangles ${s.triangles}  normHeight ${s.normHeight.toFixed(3)}`,
    );
  }
  console.log(`wrote ${out} in ${((performance.now() - t0) / 1000).toFixed(2)} s`);
}
