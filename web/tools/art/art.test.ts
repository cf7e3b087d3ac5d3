// Contract test over the generated character tree: the paths the page requests and
// what the champion runtime relies on inside the models and clips.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { NodeIO, type AnimationChannel, type Document, type Node } from '@gltf-transform/core';
import { KHRMaterialsIOR, KHRMaterialsSpecular } from '@gltf-transform/extensions';
import { CHAMPION_IDS, ROLES } from '../../src/types';

const WEB = resolve(fileURLToPath(import.meta.url), '../../..');
const IDS = CHAMPION_IDS;
const LOOPS = new Set(['idle', 'aim', 'reposition', 'sleep']);
const MOODS = ['neutral', 'happy', 'sleepy'];
const WEAPONS: Record<string, string[]> = {
  archer: ['thornsong', 'glyphstring', 'voltquiver', 'embercall', 'rimeglass'],
  mage: ['verdant', 'glyphcore', 'tempest', 'embercrown', 'rimecrystal'],
  wizard: ['thornwood', 'runeknot', 'sparkknot', 'cinderbrand', 'frostbough'],
  rogue: ['thornfang', 'glyphedge', 'voltfang', 'emberpoint', 'rimeshard'],
};
const LENGTHS: Record<string, number[]> = {
  archer: [4.033, 4.033, 5.033, 5.033, 7.333, 3.4, 1.567, 4.133, 3.033, 2.033, 17.333, 1.867],
  mage: [1.7, 4.033, 2.7, 2.3, 4.333, 3.033, 6.033, 6.2, 3.033, 1.667, 17.333, 1.867],
  wizard: [4.033, 4.033, 2.7, 2.3, 4.333, 3.033, 8.6, 2.033, 4.233, 1.667, 5.767, 1.867],
  rogue: [1.7, 4.033, 4.033, 4.333, 1.233, 4.367, 1.567, 3.333, 2.9, 1.667, 17.333, 1.867],
};
// joint -> parent; char1 hangs from Armature beside Hips
const PARENTS: Record<string, string> = {
  Hips: 'Armature',
  char1: 'Armature',
  LeftUpLeg: 'Hips',
  LeftLeg: 'LeftUpLeg',
  LeftFoot: 'LeftLeg',
  LeftToeBase: 'LeftFoot',
  RightUpLeg: 'Hips',
  RightLeg: 'RightUpLeg',
  RightFoot: 'RightLeg',
  RightToeBase: 'RightFoot',
  Spine02: 'Hips',
  Spine01: 'Spine02',
  Spine: 'Spine01',
  LeftShoulder: 'Spine',
  LeftArm: 'LeftShoulder',
  LeftForeArm: 'LeftArm',
  LeftHand: 'LeftForeArm',
  RightShoulder: 'Spine',
  RightArm: 'RightShoulder',
  RightForeArm: 'RightArm',
  RightHand: 'RightForeArm',
  neck: 'Spine',
  Head: 'neck',
  head_end: 'Head',
  headfront: 'Head',
};
const JOINTS = Object.keys(PARENTS).filter((n) => n !== 'char1');

const requested = (): string[] => [
  ...IDS.flatMap((id) => [
    `${id}/${id}_rigged.glb`,
    ...ROLES.map((r) => `${id}/anim/${r}.glb`),
    ...MOODS.map((m) => `${id}/${id}_portrait_${m}.png`),
  ]),
  ...['nature', 'arcane', 'storm', 'fire', 'frost'].map((e) => `sprites/elements/${e}.png`),
  ...['arrow', 'magic', 'lightning', 'knife'].map((p) => `sprites/projectiles/${p}.png`),
  ...[
    'home',
    'bell',
    'team',
    'weapon',
    'omens',
    'inventory',
    'upgrades',
    'unlock',
    'cosmetics',
    'deploy',
    'settings',
  ].map((m) => `sprites/menu/${m}.png`),
  ...['lure', 'potion', 'scroll', 'gem', 'key', 'chest', 'shards', 'essence'].map((i) => `sprites/items/${i}.png`),
  'sprites/icons/gold.png',
  'app/tray-icon.pam',
  ...Object.entries(WEAPONS).flatMap(([id, ws]) => ws.map((w) => `weapons/${id}/${w}.png`)),
];

const io = new NodeIO().registerExtensions([KHRMaterialsSpecular, KHRMaterialsIOR]);
const generate = (out: string) =>
  execFileSync(process.execPath, ['--import', 'tsx', join(WEB, 'tools/art/generate.mjs'), out], { stdio: 'pipe' });

function listFiles(root: string): string[] {
  const out: string[] = [];
  const walk = (d: string) => {
    for (const n of readdirSync(d).sort()) {
      const p = join(d, n);
      if (statSync(p).isDirectory()) walk(p);
      else out.push(relative(root, p));
    }
  };
  walk(root);
  return out;
}

const parentName = (doc: Document, n: Node) =>
  doc
    .getRoot()
    .listNodes()
    .find((p) => p.listChildren().includes(n))
    ?.getName() ?? null;
const byName = (doc: Document) =>
  new Map(
    doc
      .getRoot()
      .listNodes()
      .map((n) => [n.getName(), n]),
  );

function checkArmature(doc: Document) {
  const scenes = doc.getRoot().listScenes();
  expect(scenes).toHaveLength(1);
  const roots = scenes[0]!.listChildren();
  expect(roots.map((n) => n.getName())).toEqual(['Armature']);
  expect(roots[0]!.getScale()).toEqual([0.01, 0.01, 0.01]);
  const nodes = doc.getRoot().listNodes();
  expect(nodes.map((n) => n.getName()).sort()).toEqual([...Object.keys(PARENTS), 'Armature'].sort());
  for (const n of nodes)
    if (n.getName() !== 'Armature')
      expect([n.getName(), parentName(doc, n)]).toEqual([n.getName(), PARENTS[n.getName()]]);
}

function rotate(q: number[], v: number[]): number[] {
  const [x, y, z, w] = q as [number, number, number, number];
  const t = [2 * (y * v[2]! - z * v[1]!), 2 * (z * v[0]! - x * v[2]!), 2 * (x * v[1]! - y * v[0]!)];
  return [
    v[0]! + w * t[0]! + (y * t[2]! - z * t[1]!),
    v[1]! + w * t[1]! + (z * t[0]! - x * t[2]!),
    v[2]! + w * t[2]! + (x * t[1]! - y * t[0]!),
  ];
}

/** A channel's value at time t, blended linearly between its keys as the page's player does. */
function sample(ch: AnimationChannel, t: number): number[] {
  const sampler = ch.getSampler()!;
  const input = sampler.getInput()!;
  const out = sampler.getOutput()!;
  const n = input.getCount();
  let k = 0;
  while (k + 1 < n && input.getScalar(k + 1) <= t) k++;
  const a: number[] = out.getElement(k, []);
  if (k + 1 >= n) return a;
  const b: number[] = out.getElement(k + 1, []);
  const s = (t - input.getScalar(k)) / (input.getScalar(k + 1) - input.getScalar(k));
  const v = a.map((x, i) => x + (b[i]! - x) * s);
  if (ch.getTargetPath() !== 'rotation') return v;
  const m = Math.hypot(...v);
  return v.map((x) => x / m);
}

/** Poses the clip's own nodes at time t and returns world translations by joint name. */
function poseAt(doc: Document, t: number): Map<string, number[]> {
  const anim = doc.getRoot().listAnimations()[0]!;
  for (const ch of anim.listChannels()) {
    const node = ch.getTargetNode()!;
    const el = sample(ch, t);
    const path = ch.getTargetPath();
    if (path === 'translation') node.setTranslation(el as [number, number, number]);
    else if (path === 'rotation') node.setRotation(el as [number, number, number, number]);
  }
  return new Map(
    doc
      .getRoot()
      .listNodes()
      .map((n) => [n.getName(), n.getWorldTranslation()]),
  );
}

let dir = '';
let models: Record<string, Document> = {};

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'brindlow-art-'));
  generate(join(dir, 'a'));
  models = {};
  for (const id of IDS) models[id] = await io.readBinary(readFileSync(join(dir, 'a', id, `${id}_rigged.glb`)));
}, 60_000);

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true });
});

describe('character tree', () => {
  it('holds every requested file and nothing unrequested', () => {
    expect(listFiles(join(dir, 'a')).sort()).toEqual(requested().sort());
  });

  it('writes PNGs as RGBA at the sizes the menu scales from', () => {
    for (const rel of requested().filter((p) => p.endsWith('.png'))) {
      const b = readFileSync(join(dir, 'a', rel));
      const [w, h, type] = [b.readUInt32BE(16), b.readUInt32BE(20), b[25]];
      const size = rel.includes('_portrait_') ? 512 : 256;
      expect([rel, w, h, type]).toEqual([rel, size, size, 6]);
    }
  });

  it('is the same bytes on a second run', () => {
    generate(join(dir, 'b'));
    const hash = (root: string) =>
      Object.fromEntries(
        listFiles(root).map((f) => [
          f,
          createHash('sha256')
            .update(readFileSync(join(root, f)))
            .digest('hex'),
        ]),
      );
    expect(hash(join(dir, 'b'))).toEqual(hash(join(dir, 'a')));
  }, 60_000);
});

describe.each(IDS)('%s rigged model', (id) => {
  it('has the armature, joint hierarchy and one skin over the 24 joints', () => {
    const doc = models[id]!;
    checkArmature(doc);
    const skins = doc.getRoot().listSkins();
    expect(skins.map((s) => s.getName())).toEqual(['Armature']);
    expect(
      skins[0]!
        .listJoints()
        .map((j) => j.getName())
        .sort(),
    ).toEqual([...JOINTS].sort());
    const char1 = byName(doc).get('char1')!;
    expect(char1.getSkin()).toBe(skins[0]);
  });

  it('has one mesh with one fully skinned primitive, within the triangle budget', () => {
    const doc = models[id]!;
    const meshes = doc.getRoot().listMeshes();
    expect(meshes).toHaveLength(1);
    const prims = meshes[0]!.listPrimitives();
    expect(prims).toHaveLength(1);
    const prim = prims[0]!;
    expect(prim.listSemantics().sort()).toEqual(['JOINTS_0', 'NORMAL', 'POSITION', 'TEXCOORD_0', 'WEIGHTS_0']);
    const n = prim.getAttribute('POSITION')!.getCount();
    expect(n).toBeGreaterThan(800);
    expect(n).toBeLessThan(20000);
    // Every triangle costs a software rasteriser a block of pixels, however small it is.
    expect(prim.getIndices()!.getCount() / 3).toBeLessThanOrEqual(2500);
    const J = prim.getAttribute('JOINTS_0')!;
    const W = prim.getAttribute('WEIGHTS_0')!;
    for (let i = 0; i < n; i++) {
      const w = W.getElement(i, []);
      expect(Math.abs(w.reduce((a, b) => a + b, 0) - 1)).toBeLessThan(1e-3);
      for (const j of J.getElement(i, [])) expect(j).toBeLessThan(24);
    }
  });

  it('has one double-sided material lit by its own texture, with specular and ior', () => {
    const doc = models[id]!;
    const mats = doc.getRoot().listMaterials();
    expect(mats).toHaveLength(1);
    const m = mats[0]!;
    expect(m.getDoubleSided()).toBe(true);
    expect(m.getBaseColorTexture()).not.toBeNull();
    expect(m.getEmissiveTexture()).toBe(m.getBaseColorTexture());
    expect(m.getEmissiveFactor()).toEqual([1, 1, 1]);
    expect(m.getBaseColorTexture()!.getMimeType()).toBe('image/png');
    expect(m.getExtension('KHR_materials_specular')).not.toBeNull();
    expect(m.getExtension('KHR_materials_ior')).not.toBeNull();
    expect(doc.getRoot().listTextures()).toHaveLength(1);
  });

  it('stands about 1.7 tall with its feet at 0, facing +Z, and carries a one-key animation', () => {
    const doc = models[id]!;
    const prim = doc.getRoot().listMeshes()[0]!.listPrimitives()[0]!;
    // bind pose: joints at rest, so the skinned position is the mesh position under Armature
    const pos = prim.getAttribute('POSITION')!;
    let lo = Infinity;
    let hi = -Infinity;
    for (let i = 0; i < pos.getCount(); i++) {
      const y = pos.getElement(i, [])[1]! * 0.01;
      lo = Math.min(lo, y);
      hi = Math.max(hi, y);
    }
    expect(Math.abs(lo)).toBeLessThan(0.02);
    expect(hi).toBeGreaterThan(1.5);
    expect(hi).toBeLessThan(2.2);
    const nodes = byName(doc);
    const head = nodes.get('Head')!.getWorldTranslation();
    expect(nodes.get('headfront')!.getWorldTranslation()[2]).toBeGreaterThan(head[2]);
    expect(nodes.get('LeftToeBase')!.getWorldTranslation()[2]).toBeGreaterThan(
      nodes.get('LeftFoot')!.getWorldTranslation()[2],
    );
    const anims = doc.getRoot().listAnimations();
    expect(anims).toHaveLength(1);
    for (const s of anims[0]!.listSamplers()) expect(s.getInput()!.getCount()).toBe(1);
  });
});

describe.each(IDS)('%s clips', (id) => {
  const clip = (role: string) => io.readBinary(readFileSync(join(dir, 'a', id, 'anim', `${role}.glb`)));

  it.each(ROLES.map((r, i) => [r, LENGTHS[id]![i]!] as const))(
    '%s: animation only, every rotation and the hips keyed on the 30 fps grid, facing +Z',
    async (role, length) => {
      const doc = await clip(role);
      checkArmature(doc);
      const root = doc.getRoot();
      expect([
        root.listMeshes().length,
        root.listSkins().length,
        root.listMaterials().length,
        root.listTextures().length,
      ]).toEqual([0, 0, 0, 0]);
      const anims = root.listAnimations();
      expect(anims).toHaveLength(1);
      const channels = anims[0]!.listChannels();
      const targets = channels.map((c) => `${c.getTargetNode()!.getName()}.${c.getTargetPath()}`).sort();
      expect(targets).toEqual([...JOINTS.map((j) => `${j}.rotation`), 'Hips.translation'].sort());
      // clip joints are the model's joints, by name and rest offset
      const model = byName(models[id]!);
      for (const j of JOINTS) expect(byName(doc).get(j)!.getTranslation()).toEqual(model.get(j)!.getTranslation());
      // a NaN or a non-unit rotation anywhere collapses the skinned mesh
      const bad: string[] = [];
      for (const c of channels) {
        const out = c.getSampler()!.getOutput()!;
        const rot = c.getTargetPath() === 'rotation';
        for (let k = 0; k < out.getCount(); k++) {
          const v = out.getElement(k, []);
          if (!v.every(Number.isFinite) || (rot && Math.abs(Math.hypot(...v) - 1) > 1e-3))
            bad.push(`${c.getTargetNode()!.getName()}.${c.getTargetPath()}@${k}`);
        }
      }
      expect(bad).toEqual([]);
      // every channel runs the clip's whole length, its keys on the frame grid
      for (const c of channels) {
        const input = c.getSampler()!.getInput()!;
        const times = Array.from({ length: input.getCount() }, (_, i) => input.getScalar(i));
        expect(times[0]).toBe(0);
        expect(Math.abs(times[times.length - 1]! - length)).toBeLessThan(0.02);
        times.forEach((t, i) => {
          expect(Math.abs(t * 30 - Math.round(t * 30))).toBeLessThan(1e-3);
          if (i > 0) expect(t).toBeGreaterThan(times[i - 1]!);
        });
      }
      const hips = channels.find((c) => c.getTargetNode()!.getName() === 'Hips' && c.getTargetPath() === 'rotation')!;
      const hipsOut = hips.getSampler()!.getOutput()!;
      for (let k = 0; k < hipsOut.getCount(); k++)
        expect(rotate(hipsOut.getElement(k, []), [0, 0, 1])[2]).toBeGreaterThan(0.3);
      for (const k of [0, hipsOut.getCount() - 1])
        expect(rotate(hipsOut.getElement(k, []), [0, 0, 1])[2]).toBeGreaterThan(0.9);
      if (LOOPS.has(role)) {
        // loops close: the last key repeats the first
        for (const c of channels) {
          const out = c.getSampler()!.getOutput()!;
          const a = out.getElement(0, []);
          const b = out.getElement(out.getCount() - 1, []);
          a.forEach((v, i) => expect(Math.abs(v - b[i]!)).toBeLessThan(1e-4));
        }
      } else {
        // one-shots end standing on the floor, so the held last frame looks planted
        const last = poseAt(doc, length + 1);
        for (const f of ['LeftFoot', 'RightFoot']) expect(last.get(f)![1]).toBeLessThan(0.12);
        expect(last.get('head_end')![1]).toBeGreaterThan(1.2);
      }
    },
  );

  it('idle keeps the crown between 1.4 and 1.9 (its normHeight)', async () => {
    const doc = await clip('idle');
    const length = LENGTHS[id]![ROLES.indexOf('idle')]!;
    const n = Math.round(length * 30);
    let sum = 0;
    for (let k = 0; k < n; k++) {
      const p = poseAt(doc, k / 30);
      sum += Math.max(p.get('Head')![1]!, p.get('head_end')![1]!, p.get('headfront')![1]!);
    }
    const mean = sum / n;
    expect(mean).toBeGreaterThan(1.4);
    expect(mean).toBeLessThan(1.9);
  });
});

// The host reads this one itself: a PAM it can parse without an image library.
describe('tray icon', () => {
  function readPam(bytes: Buffer) {
    const end = bytes.indexOf('ENDHDR\n');
    const lines = bytes.subarray(0, end).toString('ascii').split('\n').filter(Boolean);
    const header = Object.fromEntries(lines.slice(1).map((l) => l.split(' ')));
    return { magic: lines[0], header, pixels: bytes.subarray(end + 'ENDHDR\n'.length) };
  }
  const ORANGE = [0xf4, 0x75, 0x21, 255];
  const DARK = [0x0f, 0x0f, 0x0f, 255];

  it('is 32 x 32 RGBA, fully opaque: the dark play mark on the orange field', () => {
    const { magic, header, pixels } = readPam(readFileSync(join(dir, 'a', 'app/tray-icon.pam')));
    expect([magic, header]).toEqual([
      'P7',
      { WIDTH: '32', HEIGHT: '32', DEPTH: '4', MAXVAL: '255', TUPLTYPE: 'RGB_ALPHA' },
    ]);
    expect(pixels.length).toBe(32 * 32 * 4);
    for (let i = 3; i < pixels.length; i += 4) expect(pixels[i]).toBe(255);
    const px = (col: number, row: number) => [...pixels.subarray((row * 32 + col) * 4, (row * 32 + col + 1) * 4)];
    const field = [
      [0, 0],
      [31, 31],
      [7, 16],
      [24, 16],
      [20, 8],
      [16, 24],
    ] as const;
    const mark = [
      [8, 12],
      [8, 19],
      [8, 16],
      [12, 16],
      [20, 15],
      [20, 16],
    ] as const;
    for (const [c, r] of field) expect([c, r, ...px(c, r)]).toEqual([c, r, ...ORANGE]);
    for (const [c, r] of mark) expect([c, r, ...px(c, r)]).toEqual([c, r, ...DARK]);
    // The point sits on rows 15 and 16 alike; slanted edges are darker orange.
    expect(px(23, 15)).toEqual(px(23, 16));
    const edge = px(16, 12)[0]!;
    expect(edge).toBeLessThan(ORANGE[0]!);
    expect(edge).toBeGreaterThan(DARK[0]!);
  });
});
