// The three.js side of the falling-target game: meshes, sprites and labels that
// follow the simulation's records. The simulation says what exists; this module
// only draws it and frees what each object owned when the simulation drops it.

import * as THREE from 'three';
import type { CompanionBus } from './companionBus';
import type { DevSwitches } from './devSwitches';
import { FloatLabels } from './floatLabels';
import type { IdleState } from './idle';
import type { View } from './world';
import {
  createSim,
  MOTE_COLOR,
  spawnAdTarget,
  type Bloom,
  type BurstGroup,
  type Sim,
  type SimEvents,
  type SimHooks,
  type SimObject,
  type SimUnit,
  type Target,
} from './sim';
import './simScene.css';

/** A unit as the scene mounts it: the simulation's fields plus its projectile material. */
export interface SceneUnit extends SimUnit {
  projMat: THREE.Material;
}

interface SharedGeometries {
  target: THREE.BufferGeometry;
  arrow: THREE.BufferGeometry;
  particle: THREE.BufferGeometry;
}

/** The bloom's soft round glow, drawn once on a 64 × 64 canvas. */
export function makeGlowTexture(): THREE.Texture {
  const c = document.createElement('canvas');
  c.width = 64;
  c.height = 64;
  const g = c.getContext('2d');
  if (g) {
    const grad = g.createRadialGradient(32, 32, 0, 32, 32, 32);
    grad.addColorStop(0, 'rgba(255,244,212,0.95)');
    grad.addColorStop(0.45, 'rgba(246,224,168,0.5)');
    grad.addColorStop(1, 'rgba(246,224,168,0)');
    g.fillStyle = grad;
    g.fillRect(0, 0, 64, 64);
  }
  const t = new THREE.CanvasTexture(c);
  t.colorSpace = THREE.SRGBColorSpace;
  return t;
}

export interface SimSceneOptions {
  /** The scene's own list: a unit not in it has left the window. */
  units: SceneUnit[];
  /** Where the meshes go: the page's scene. */
  root: THREE.Object3D;
  view: View;
  dev?: DevSwitches;
  idle?: IdleState;
  /** The page's bus: loot and stats go out on it, the active champion comes from it. */
  bus?: Pick<CompanionBus, 'activeChampion' | 'emit'>;
  rand?: () => number;
  setSleeping?(u: SceneUnit, v: boolean): void;
  updateBar?(u: SceneUnit): void;
  save?(): void;
  updateNameplates?(): void;
  worldShown?(): boolean;
  /** Replaces the floating labels (tests). */
  label?: SimHooks['label'];
  /** Where drops and level-ups float; made on first use over the page's document by default. */
  floatLabels?: FloatLabels;
  /** Made on the first bloom; the canvas one by default. */
  glowTexture?: () => THREE.Texture;
}

export interface SimScene {
  sim: Sim;
  /** The mesh or sprite standing for each live record. */
  readonly meshes: ReadonlyMap<SimObject, THREE.Mesh | THREE.Sprite>;
  /** Copies each record's position, turn, size and fade onto its mesh (all of them by default). */
  sync(list?: readonly SimObject[]): void;
  /** Every live record's mesh follows it, and the floating labels move on. */
  mirror(): void;
  /** The AdEater bridge's way in: a hovering target at a window point. */
  spawnAd(x: number, y: number): void;
  /** Targets, projectiles, particles, blooms or floating labels are alive. */
  inFlight(): boolean;
  /**
   * Frees a departing unit's projectile material now, or, while its
   * projectiles still fly, once the last of them is gone.
   */
  releaseProjMat(u: SceneUnit): void;
}

export function createSimScene(o: SimSceneOptions): SimScene {
  const { root, bus } = o;
  const meshes = new Map<SimObject, THREE.Mesh | THREE.Sprite>();
  const burstMats = new Map<BurstGroup, THREE.MeshBasicMaterial>();
  let glow: THREE.Texture | null = null;
  // Made on first use and never freed: every target, projectile and particle
  // shares the geometries, every level-up mote the one material.
  let shared: SharedGeometries | null = null;
  const geometries = (): SharedGeometries =>
    (shared ??= {
      target: new THREE.IcosahedronGeometry(0.24, 0),
      arrow: new THREE.PlaneGeometry(0.21, 0.21),
      particle: new THREE.SphereGeometry(0.06, 6, 6),
    });
  let floats: FloatLabels | null = o.floatLabels ?? null;
  const labels = (): FloatLabels => (floats ??= new FloatLabels(document));
  let moteMat: THREE.MeshBasicMaterial | null = null;
  const moteMaterial = (): THREE.MeshBasicMaterial => (moteMat ??= new THREE.MeshBasicMaterial({ color: MOTE_COLOR }));

  function place(obj: SimObject, m: THREE.Object3D): void {
    switch (obj.kind) {
      case 'target':
        m.position.set(obj.position.x, obj.position.y, obj.position.z);
        m.rotation.x = obj.rotation.x;
        m.rotation.y = obj.rotation.y;
        break;
      case 'arrow':
        m.position.set(obj.position.x, obj.position.y, obj.position.z);
        m.rotation.z = obj.rotation.z;
        break;
      case 'particle':
        m.position.set(obj.position.x, obj.position.y, obj.position.z);
        m.scale.setScalar(obj.scale);
        break;
      case 'bloom':
        m.position.set(obj.position.x, obj.position.y, obj.position.z);
        m.scale.setScalar(obj.scale);
        ((m as THREE.Sprite).material as THREE.SpriteMaterial).opacity = obj.opacity;
        break;
      case 'burst':
        break;
    }
  }

  function targetMesh(t: Target): THREE.Mesh {
    const mat = new THREE.MeshStandardMaterial({
      color: 0x223322,
      emissive: t.color,
      emissiveIntensity: 1.5,
      roughness: 0.35,
      metalness: 0.1,
    });
    return new THREE.Mesh(geometries().target, mat);
  }

  function bloomSprite(b: Bloom): THREE.Sprite {
    glow ??= (o.glowTexture ?? makeGlowTexture)();
    const mat = new THREE.SpriteMaterial({
      map: glow,
      blending: THREE.AdditiveBlending,
      depthWrite: false,
      transparent: true,
      opacity: b.opacity,
    });
    return new THREE.Sprite(mat);
  }

  function added(obj: SimObject): void {
    let m: THREE.Mesh | THREE.Sprite;
    switch (obj.kind) {
      case 'burst':
        burstMats.set(obj, new THREE.MeshBasicMaterial({ color: obj.color }));
        return;
      case 'target':
        m = targetMesh(obj);
        break;
      case 'arrow':
        m = new THREE.Mesh(geometries().arrow, (obj.unit as SceneUnit).projMat);
        break;
      case 'particle': {
        const mat = obj.group ? burstMats.get(obj.group) : moteMaterial();
        m = new THREE.Mesh(geometries().particle, mat ?? moteMaterial());
        break;
      }
      case 'bloom':
        m = bloomSprite(obj);
        break;
    }
    place(obj, m);
    meshes.set(obj, m);
    root.add(m);
  }

  function removed(obj: SimObject): void {
    if (obj.kind === 'burst') {
      burstMats.get(obj)?.dispose();
      burstMats.delete(obj);
      return;
    }
    const m = meshes.get(obj);
    if (!m) return;
    meshes.delete(obj);
    root.remove(m);
    // Only targets and blooms own their material; the rest share one.
    if (obj.kind === 'target' || obj.kind === 'bloom') (m.material as THREE.Material).dispose();
    // A unit that left the window keeps its material while its projectiles
    // fly; the last one to go frees it (again, if the unit's removal already
    // did: a material drawn after its disposal is set up anew).
    if (obj.kind === 'arrow') {
      const u = obj.unit as SceneUnit;
      if (!o.units.includes(u) && !flying(u)) u.projMat.dispose();
    }
  }

  const flying = (u: SceneUnit): boolean => sim.arrows.some((a) => a.unit === u);

  const sim = createSim({
    units: o.units,
    view: o.view,
    ...(o.dev ? { dev: o.dev } : {}),
    ...(o.idle ? { idle: o.idle } : {}),
    ...(o.rand ? { rand: o.rand } : {}),
    hooks: {
      added,
      removed,
      setSleeping: (u, v) => o.setSleeping?.(u as SceneUnit, v),
      updateBar: (u) => o.updateBar?.(u as SceneUnit),
      save: () => o.save?.(),
      updateNameplates: () => o.updateNameplates?.(),
      worldShown: () => o.worldShown?.() ?? true,
      label:
        o.label ??
        ((text, cls, at, ms) => {
          const p = o.view.toScreen(at.x, at.y, at.z);
          labels().add(text, cls, p.x, p.y, ms);
        }),
      activeChampion: () => bus?.activeChampion ?? '',
      emit: <K extends keyof SimEvents>(type: K, detail: SimEvents[K]) =>
        bus && (bus.emit as (t: K, d: SimEvents[K]) => void)(type, detail),
    },
  });

  function sync(list?: readonly SimObject[]): void {
    if (!list) for (const [obj, m] of meshes) place(obj, m);
    else
      for (const obj of list) {
        const m = meshes.get(obj);
        if (m) place(obj, m);
      }
  }

  return {
    sim,
    meshes,
    sync,
    mirror() {
      sync();
      floats?.tick();
    },
    spawnAd: (x, y) => void spawnAdTarget(sim, x, y),
    inFlight: () =>
      sim.targets.length + sim.arrows.length + sim.particles.length + sim.glows.length > 0 || !!floats?.active,
    releaseProjMat(u) {
      if (!flying(u)) u.projMat.dispose();
    },
  };
}
