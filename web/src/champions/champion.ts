import {
  AnimationMixer,
  Box3,
  LoopOnce,
  LoopRepeat,
  MeshLambertMaterial,
  Vector3,
  type AnimationAction,
  type AnimationClip,
  type Material,
  type Mesh,
  type MeshStandardMaterial,
  type Object3D,
  type Texture,
} from 'three';
import { GLTFLoader, type GLTF } from 'three/addons/loaders/GLTFLoader.js';
import { clipPath, type ChampionManifest } from './archer';
import type { Role } from '../types';

/** What the runtime needs of a loaded GLB file. */
export type LoadedGlb = Pick<GLTF, 'scene' | 'animations'>;
export type GlbLoader = (url: string) => Promise<LoadedGlb>;

/** Roles that play once and hold their last frame; the rest loop. */
export const ONE_SHOT: ReadonlySet<Role> = new Set<Role>([
  'attack',
  'attack_crit',
  'attack_boss',
  'celebrate',
  'emote',
  'miss',
  'ascend',
  'alert',
]);

export const BASE_MESH_MISSING = 'base mesh GLB missing (model or baseRole)';

let pageLoader: GLTFLoader | null = null;

/** Fetches a GLB relative to the page, which serves the character tree. */
export const loadGlbFromPage: GlbLoader = (url) => {
  pageLoader ??= new GLTFLoader();
  return pageLoader.loadAsync(url);
};

const isMesh = (o: Object3D): o is Mesh => (o as Mesh).isMesh === true;
const isTexture = (v: unknown): v is Texture =>
  typeof v === 'object' && v !== null && (v as Texture).isTexture === true;

/** A live champion figure: one skeleton, one mixer, one action per role clip. */
export class Champion {
  readonly m: ChampionManifest;
  clips: Partial<Record<Role, AnimationClip>> = {};
  object: Object3D | null = null;
  mixer: AnimationMixer | null = null;
  current: AnimationAction | null = null;
  currentRole: Role | null = null;
  onFinish: ((role: Role) => void) | null = null;
  private readonly loadGlb: GlbLoader;

  constructor(m: ChampionManifest, loadGlb: GlbLoader = loadGlbFromPage) {
    this.m = m;
    this.loadGlb = loadGlb;
  }

  async load(scene: Object3D): Promise<this> {
    const { m } = this;
    const clipFiles = m.roles.map((role) =>
      this.loadGlb(clipPath(m, role)).catch((err: unknown) => {
        // A missing clip only costs that role; the figure still stands.
        console.warn(`[champion ${m.name}] clip "${role}" failed`, err);
        return null;
      }),
    );
    const modelFile = m.model ? this.loadGlb(m.model) : Promise.resolve(null);
    // A model failure rejects at once, without waiting for the clips.
    const [model, files] = await Promise.all([modelFile, Promise.all(clipFiles)]);

    const base = model ?? files[m.roles.indexOf(m.baseRole)] ?? null;
    if (!base) throw new Error(BASE_MESH_MISSING);

    const object = base.scene;
    object.traverse((o) => {
      if (isMesh(o)) {
        o.frustumCulled = false;
        o.castShadow = false;
        o.material = Array.isArray(o.material) ? o.material.map(matte) : matte(o.material);
      }
    });

    const mixer = new AnimationMixer(object);
    mixer.timeScale = m.animSpeed ?? 1;

    const clips: Partial<Record<Role, AnimationClip>> = {};
    m.roles.forEach((role, i) => {
      const clip = files[i]?.animations[0];
      if (clip) clips[role] = clip;
    });

    mixer.addEventListener('finished', () => {
      if (this.onFinish && this.currentRole) this.onFinish(this.currentRole);
    });

    this.object = object;
    this.mixer = mixer;
    this.clips = clips;
    scene.add(object);
    this.play(m.baseRole, 0);
    return this;
  }

  play(role: Role, fade = 0.25, speed = 1): void {
    const clip = Object.hasOwn(this.clips, role) ? this.clips[role] : undefined;
    if (!this.mixer || !clip || role === this.currentRole) return;

    const action = this.mixer.clipAction(clip);
    action.reset();
    if (ONE_SHOT.has(role)) {
      action.setLoop(LoopOnce, 1);
      action.clampWhenFinished = true;
    } else {
      action.setLoop(LoopRepeat, Infinity);
      action.clampWhenFinished = false;
    }
    action.enabled = true;
    action.setEffectiveTimeScale(speed);
    // The fade scales `weight`, so it must start from full.
    action.setEffectiveWeight(1);
    // Fades run on the mixer's clock. A zero fade is applied directly so the
    // switch shows on the very next update, even a zero-length one.
    if (fade > 0) action.fadeIn(fade);
    action.play();

    const prev = this.current;
    if (prev && prev !== action) {
      if (fade > 0) prev.fadeOut(fade);
      else {
        prev.stopFading();
        prev.enabled = false;
      }
    }

    this.current = action;
    this.currentRole = role;
  }

  update(dt: number): void {
    this.mixer?.update(dt);
  }

  height(): number {
    if (!this.object) return 0;
    refreshWorld(this.object);
    const box = new Box3().setFromObject(this.object);
    return box.isEmpty() ? 0 : box.max.y - box.min.y;
  }

  headHeight(): number {
    const object = this.object;
    if (!object) return 0;
    refreshWorld(object);
    const p = new Vector3();
    let best = -Infinity;
    object.traverse((o) => {
      if (isMesh(o) || !/head/i.test(o.name)) return;
      best = Math.max(best, o.getWorldPosition(p).y);
    });
    // A head below the feet would turn the figure upside down once scaled.
    return best > 0 ? best : this.height();
  }

  dispose(scene: Object3D): void {
    this.mixer?.stopAllAction();
    const object = this.object;
    if (object) {
      scene.remove(object);
      object.traverse((o) => {
        const mesh = o as Partial<Mesh>;
        mesh.geometry?.dispose();
        const mats = mesh.material;
        if (!mats) return;
        for (const mat of Array.isArray(mats) ? mats : [mats]) disposeMaterial(mat);
      });
    }
    this.object = null;
    this.mixer = null;
    this.clips = {};
    this.current = null;
    this.currentRole = null;
  }
}

// updateMatrixWorld, unlike updateWorldMatrix, also refreshes a skinned mesh's
// bind inverse; without it a moved figure's skinned bounds are off.
function refreshWorld(object: Object3D): void {
  object.updateWorldMatrix(true, false);
  object.updateMatrixWorld(true);
}

const isStandard = (m: Material): m is MeshStandardMaterial =>
  (m as MeshStandardMaterial).isMeshStandardMaterial === true;

/**
 * The figure's file material drawn with diffuse light only. Its emissive
 * colour already carries the texture at full strength, so the faint, rough
 * specular of the physical model is all that goes, and on a software
 * renderer that shading took about a tenth of each frame's rasterising.
 */
export function matte(mat: Material): Material {
  if (!isStandard(mat)) return mat;
  const out = new MeshLambertMaterial({
    name: mat.name,
    color: mat.color,
    map: mat.map,
    emissive: mat.emissive,
    emissiveMap: mat.emissiveMap,
    emissiveIntensity: mat.emissiveIntensity,
    alphaMap: mat.alphaMap,
    alphaTest: mat.alphaTest,
    transparent: mat.transparent,
    opacity: mat.opacity,
    side: mat.side,
    vertexColors: mat.vertexColors,
  });
  // The textures now belong to the copy.
  mat.dispose();
  return out;
}

function disposeMaterial(mat: Material): void {
  for (const value of Object.values(mat)) {
    if (isTexture(value)) value.dispose();
  }
  mat.dispose();
}
