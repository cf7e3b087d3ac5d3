import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as THREE from 'three';
import { createFrame } from '../../src/frame';
import { createSimScene, type SceneUnit, type SimScene } from '../../src/simScene';
import { View } from '../../src/world';
import { makeUnit, seeded } from '../../src/sim/testing';
import { handleBusEvent } from '../../src/sim';
import { createBus } from '../../src/companionBus';
import { FloatLabels } from '../../src/floatLabels';

// A real three.js scene graph without WebGL: one archer at the centre of a
// 16:9 window, the page's frame and a bus, and a log of freed materials.

let root: THREE.Group;
let disposed: THREE.Material[];
let labels: string[];
let ss: SimScene | null = null;
let advance: (dt: number) => void = () => {};
const view = new View(1920, 1080);

function unit(over: Partial<SceneUnit> = {}): SceneUnit {
  return { ...makeUnit({ y: view.B.floorY }), projMat: new THREE.MeshBasicMaterial(), ...over };
}

function install(units: SceneUnit[]): SimScene {
  ss = createSimScene({
    units,
    root,
    view,
    rand: seeded(7),
    label: (text) => labels.push(text),
    glowTexture: () => new THREE.Texture(),
  });
  // The page's own frame, with the meshes following the records.
  advance = createFrame({ idle: ss.sim.idle, sim: ss.sim, mirror: ss.mirror });
  return ss;
}

function run(seconds: number, until: () => boolean = () => false): void {
  for (let t = 0; t < seconds && !until(); t += 1 / 60) advance(1 / 60);
}

beforeEach(() => {
  root = new THREE.Group();
  disposed = [];
  labels = [];
  const dispose = THREE.Material.prototype.dispose;
  vi.spyOn(THREE.Material.prototype, 'dispose').mockImplementation(function (this: THREE.Material) {
    disposed.push(this);
    dispose.call(this);
  });
});

afterEach(() => {
  ss = null;
  vi.restoreAllMocks();
});

describe('the scene side of a fight', () => {
  it('draws targets, projectiles and effects as the records say and frees each owned material once', () => {
    const u = unit({ score: 4 }); // the first kill crosses to level 2
    const s = install([u]).sim;
    const seen = new Map<string, Set<THREE.Object3D>>();
    const materials = new Set<THREE.Material>();
    const geometries = new Map<string, Set<THREE.BufferGeometry>>();
    const frame = (): void => {
      advance(1 / 60);
      for (const [obj, m] of ss!.meshes) {
        if (!seen.has(obj.kind)) seen.set(obj.kind, new Set());
        seen.get(obj.kind)!.add(m);
        materials.add(m.material as THREE.Material);
        if (m instanceof THREE.Mesh) {
          if (!geometries.has(obj.kind)) geometries.set(obj.kind, new Set());
          geometries.get(obj.kind)!.add(m.geometry);
        }
        // Every mesh stands where its record is, after the whole frame.
        expect(m.parent).toBe(root);
        const p = (obj as { position: { x: number; y: number; z: number } }).position;
        expect(m.position.toArray()).toEqual([p.x, p.y, p.z]);
      }
    };
    for (let i = 0; i < 60 * 30 && u.score < 6; i++) frame();
    expect(u.score).toBe(6);
    expect([...seen.keys()].sort()).toEqual(['arrow', 'bloom', 'particle', 'target']);
    expect(labels).toContain('Level Up! · Lv 2');
    for (const kind of ['arrow', 'particle', 'target']) expect(geometries.get(kind)?.size).toBe(1);

    // Quiet the sky and let everything run out.
    s.dev.spawnEnabled = false;
    const left = () => s.targets.length + s.arrows.length + s.particles.length + s.glows.length;
    for (let i = 0; i < 60 * 30 && left() > 0; i++) frame();
    expect(root.children).toEqual([]);
    expect(ss!.meshes.size).toBe(0);

    const mote = [...seen.get('particle')!]
      .map((m) => (m as THREE.Mesh).material)
      .find((m) => (m as THREE.MeshBasicMaterial).color.getHex() === 0xf6e6b8);
    const shared = new Set([u.projMat, mote]);
    const owned = [...materials].filter((m) => !shared.has(m));
    // Targets, bursts and blooms: each freed exactly once; shared ones never.
    expect(owned.length).toBeGreaterThan(3);
    expect(disposed.filter((m) => shared.has(m))).toEqual([]);
    expect(new Set(disposed).size).toBe(disposed.length);
    expect(disposed.length).toBe(owned.length);
    expect(owned.every((m) => disposed.includes(m))).toBe(true);
  });

  it('frees a departed unit’s projectile material once its last projectile is gone', () => {
    const u = unit();
    const units = [u];
    const s = install(units).sim;
    run(10, () => s.arrows.length > 0);
    expect(s.arrows).toHaveLength(1);
    units.splice(0, 1); // crossed to another screen
    ss!.releaseProjMat(u);
    expect(disposed).not.toContain(u.projMat);
    run(3, () => s.arrows.length === 0);
    expect(s.arrows).toHaveLength(0);
    expect(disposed.filter((m) => m === u.projMat)).toHaveLength(1);

    // With nothing in flight it goes at once.
    const idle = unit();
    ss!.releaseProjMat(idle);
    expect(disposed).toContain(idle.projMat);
  });

  it('answers the bus events it is handed', () => {
    const u = unit({ score: 0 });
    const s = install([u]).sim;
    const bus = createBus();
    const off = bus.on((type, detail) => handleBusEvent(s, type, detail));
    bus.emit('grant-xp', { champion: 'archer', amount: 5 });
    expect(u.score).toBe(5);
    expect(labels).toEqual(['Level Up! · Lv 2']);
    off();
    bus.emit('grant-xp', { champion: 'archer', amount: 5 });
    expect(u.score).toBe(5);
  });

  it('keeps the frames coming while a label floats, and lets them go once it has left', () => {
    let now = 0;
    const floated: { remove(): void }[] = [];
    const doc = {
      body: { appendChild: (el: { remove(): void }) => void floated.push(el) },
      createElement: () => ({ style: {}, remove() {} }),
    } as unknown as Document;
    const u = unit({ score: 0 });
    ss = createSimScene({
      units: [u],
      root,
      view,
      rand: seeded(7),
      glowTexture: () => new THREE.Texture(),
      floatLabels: new FloatLabels(doc, () => now),
    });
    ss.sim.dev.spawnEnabled = false;
    handleBusEvent(ss.sim, 'grant-xp', { champion: 'archer', amount: 5 });
    expect(floated).toHaveLength(1);
    const sky = () => ss!.sim.targets.length + ss!.sim.arrows.length + ss!.sim.particles.length + ss!.sim.glows.length;
    // The level-up's burst fades first; the label outlives it.
    for (let i = 0; i < 200 && sky() > 0; i++) createFrame({ idle: ss.sim.idle, sim: ss.sim })(1 / 60);
    expect(sky()).toBe(0);
    expect(ss.inFlight()).toBe(true);
    now = 1700;
    ss.mirror();
    expect(ss.inFlight()).toBe(false);
  });
});
