// Measures each champion's normHeight: the mean head height over its idle
// clip with the model at the origin and scale 1.
//
//   npm run measure-height            print measured vs roster values
//   npm run measure-height -- --write also update NORM in the roster
//   npm run measure-height -- --root DIR  read the art under DIR instead of web/generated/
import { readFile, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { NodeIO } from '@gltf-transform/core';
import { ALL_EXTENSIONS } from '@gltf-transform/extensions';
import { Scene } from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { Champion, type GlbLoader } from '../src/champions/champion';
import { clipPath, type ChampionManifest } from '../src/champions/archer';
import { CHAMPION_IDS, roster, type ChampionId } from '../src/champions/roster';

export const WEB_ROOT = resolve(fileURLToPath(import.meta.url), '../..');
const ROSTER_FILE = resolve(WEB_ROOT, 'src/champions/roster.ts');
/** Where the art tools write; the manifests' paths resolve against it. */
export const ART_ROOT = resolve(WEB_ROOT, 'generated');

/** Evenly spaced poses over one idle loop. */
export const SAMPLES = 120;

/**
 * Loads GLBs from disk under `root`. Node cannot decode images, and sizes do
 * not depend on them, so textures are dropped before three.js sees the file.
 */
export function diskGlbLoader(root: string): GlbLoader {
  const io = new NodeIO().registerExtensions(ALL_EXTENSIONS);
  const loader = new GLTFLoader();
  return async (url) => {
    const doc = await io.readBinary(await readFile(resolve(root, url)));
    for (const t of doc.getRoot().listTextures()) t.dispose();
    const bytes = await io.writeBinary(doc);
    const buf = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
    return loader.parseAsync(buf, '');
  };
}

export async function measureNormHeight(m: ChampionManifest, loadGlb: GlbLoader, samples = SAMPLES): Promise<number> {
  const champ = new Champion({ ...m, roles: ['idle'], baseRole: 'idle' }, loadGlb);
  const scene = new Scene();
  await champ.load(scene);
  const clip = champ.clips.idle;
  const mixer = champ.mixer!;
  if (!clip) throw new Error(`${m.name}: no idle clip to measure`);
  mixer.timeScale = 1;
  let sum = 0;
  for (let i = 0; i < samples; i++) {
    mixer.setTime((clip.duration * i) / samples);
    sum += champ.headHeight();
  }
  champ.dispose(scene);
  return sum / samples;
}

export function artPresent(root = ART_ROOT, ids: readonly ChampionId[] = CHAMPION_IDS): boolean {
  return ids.every((id) => {
    const m = roster[id];
    return existsSync(resolve(root, m.model!)) && existsSync(resolve(root, clipPath(m, 'idle')));
  });
}

export async function measureRoster(root = ART_ROOT): Promise<Record<ChampionId, number>> {
  const load = diskGlbLoader(root);
  const out = {} as Record<ChampionId, number>;
  for (const id of CHAMPION_IDS) out[id] = await measureNormHeight(roster[id], load);
  return out;
}

/** Rewrites the `NORM` table in the roster source with new values. */
export function withNorm(source: string, values: Record<ChampionId, number>): string {
  const block = /(export const NORM[^{]*\{)([^}]*)(\})/;
  if (!block.test(source)) throw new Error('NORM table not found in roster source');
  return source.replace(block, (_, head: string, body: string, tail: string) => {
    let next = body;
    for (const id of CHAMPION_IDS) {
      const line = new RegExp(`(\\n\\s*${id}:\\s*)[0-9.]+`);
      if (!line.test(next)) throw new Error(`NORM has no entry for ${id}`);
      next = next.replace(line, `$1${values[id].toFixed(3)}`);
    }
    return head + next + tail;
  });
}

async function main(): Promise<void> {
  const args = process.argv.slice(2);
  const write = args.includes('--write');
  const rootAt = args.indexOf('--root');
  const root = rootAt >= 0 && args[rootAt + 1] ? resolve(args[rootAt + 1]!) : ART_ROOT;
  if (!artPresent(root)) {
    console.error(`character art not found under ${resolve(root, 'docs/characters')}; generate it first`);
    process.exitCode = 1;
    return;
  }
  const measured = await measureRoster(root);
  for (const id of CHAMPION_IDS) {
    const was = roster[id].normHeight ?? NaN;
    const now = measured[id];
    console.log(`${id.padEnd(8)} ${now.toFixed(3)}  (roster ${was.toFixed(3)}, drift ${(now - was).toFixed(4)})`);
  }
  if (write) {
    await writeFile(ROSTER_FILE, withNorm(await readFile(ROSTER_FILE, 'utf8'), measured));
    console.log(`updated ${ROSTER_FILE}`);
  }
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  main().catch((err: unknown) => {
    console.error(err);
    process.exitCode = 1;
  });
}
