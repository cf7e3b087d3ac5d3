import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  Color,
  DoubleSide,
  MeshBasicMaterial,
  MeshLambertMaterial,
  MeshPhysicalMaterial,
  Scene,
  Texture,
  type Mesh,
  type Object3D,
} from 'three';
import { archer, clipPath, type ChampionManifest } from './archer';
import { ROLES, type Role } from '../types';
import { BASE_MESH_MISSING, Champion, matte, ONE_SHOT } from './champion';
import { buildGlb, fakeLoader, HAT_TOP_Y, HEAD_END_Y, HIPS_CM, type FakeFile } from '../../test/fixtures/rig';

const M: ChampionManifest = { ...archer, normHeight: 1.6 };
const MODEL = M.model!;

// Clip shapes: the hips' height in cm over the clip, and its length.
const SHAPES: Partial<Record<Role, { duration: number; hipsCm: number[] }>> = {
  idle: { duration: 2, hipsCm: [95, 85, 95] },
  aim: { duration: 2, hipsCm: [70, 70] },
  attack: { duration: 1, hipsCm: [95, 50] },
};

let rigged: Uint8Array;
let headless: Uint8Array;
let noAnim: Uint8Array;
const clipBytes = {} as Record<Role, Uint8Array>;

beforeAll(async () => {
  rigged = await buildGlb({ mesh: true, anim: { duration: 0, hipsCm: [HIPS_CM] } });
  headless = await buildGlb({ mesh: true, headless: true });
  noAnim = await buildGlb({});
  for (const role of ROLES) {
    clipBytes[role] = await buildGlb({ anim: SHAPES[role] ?? { duration: 1, hipsCm: [95, 90] } });
  }
});

afterEach(() => vi.restoreAllMocks());

function tree(overrides: Partial<Record<string, FakeFile>> = {}, model: FakeFile = rigged) {
  const files: Record<string, FakeFile> = { [MODEL]: model };
  for (const role of ROLES) files[clipPath(M, role)] = clipBytes[role];
  for (const [k, v] of Object.entries(overrides)) {
    if (v === undefined) delete files[k];
    else files[k] = v;
  }
  return files;
}

const clip = (role: Role) => clipPath(M, role);
const hipsY = (c: Champion) => c.object!.getObjectByName('Hips')!.position.y;
const weight = (c: Champion, role: Role) => c.mixer!.existingAction(c.clips[role]!)?.getEffectiveWeight() ?? 0;

async function loaded(files = tree(), m: ChampionManifest = M) {
  const scene = new Scene();
  const c = new Champion(m, fakeLoader(files));
  await c.load(scene);
  return { c, scene };
}

describe('Champion.load', () => {
  it('starts the model and every clip side by side, then builds the figure', async () => {
    const scene = new Scene();
    const loader = fakeLoader(tree());
    const c = new Champion(M, loader);
    const done = c.load(scene);
    // Everything is requested before any file has been parsed.
    expect(loader.requested.sort()).toEqual([MODEL, ...ROLES.map(clip)].sort());
    expect(await done).toBe(c);

    expect(c.object!.parent).toBe(scene);
    expect(Object.keys(c.clips)).toEqual([...ROLES]);
    expect(c.mixer!.timeScale).toBe(1.6);
    expect(c.currentRole).toBe('idle');
    c.update(0);
    expect(weight(c, 'idle')).toBe(1);

    const meshes: Mesh[] = [];
    c.object!.traverse((o) => (o as Mesh).isMesh && meshes.push(o as Mesh));
    expect(meshes.map((o) => o.name).sort()).toEqual(['Headwear', 'char1']);
    for (const o of meshes) expect([o.frustumCulled, o.castShadow]).toEqual([false, false]);
    for (const o of meshes) expect(o.material).toBeInstanceOf(MeshLambertMaterial);
  });

  it('turns shadow casting off even when the file asked for it', async () => {
    const inner = fakeLoader(tree());
    const shadowy = async (url: string) => {
      const glb = await inner(url);
      glb.scene.traverse((o) => (o.castShadow = true));
      return glb;
    };
    const c = new Champion(M, shadowy);
    await c.load(new Scene());
    c.object!.traverse((o) => {
      if ((o as Mesh).isMesh) expect(o.castShadow).toBe(false);
    });
  });

  it('uses a mixer time scale of 1 when the manifest has no animSpeed', async () => {
    const { animSpeed: _, ...rest } = M;
    const { c } = await loaded(tree(), rest);
    expect(c.mixer!.timeScale).toBe(1);
  });

  it('warns about missing or broken clips and carries on; a file without animation is silent', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { c } = await loaded(
      tree({
        [clip('emote')]: undefined,
        [clip('miss')]: new Uint8Array([1, 2, 3, 4]),
        [clip('sleep')]: noAnim,
      }),
    );
    expect(Object.keys(c.clips)).toEqual(ROLES.filter((r) => !['emote', 'miss', 'sleep'].includes(r)));
    expect(warn).toHaveBeenCalledTimes(2);
    const calls = warn.mock.calls.map(([msg, err]) => [msg, err instanceof Error]);
    expect(calls).toEqual(
      expect.arrayContaining([
        ['[champion archer] clip "emote" failed', true],
        ['[champion archer] clip "miss" failed', true],
      ]),
    );
  });

  it('still stands in its rest pose when every clip fails, and ignores play', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const missing = Object.fromEntries(ROLES.map((r) => [clip(r), undefined]));
    const { c, scene } = await loaded(tree(missing));
    expect(c.object!.parent).toBe(scene);
    expect(c.clips).toEqual({});
    c.play('attack', 0);
    c.update(0.5);
    expect([c.currentRole, c.current]).toEqual([null, null]);
    expect(hipsY(c)).toBe(HIPS_CM);
  });

  it('fails with the loader error for a missing model, without waiting for clips', async () => {
    const err = new Error('404 model');
    const pendingClips = Object.fromEntries(ROLES.map((r) => [clip(r), 'pending' as const]));
    const scene = new Scene();
    const c = new Champion(M, fakeLoader(tree(pendingClips, err)));
    await expect(c.load(scene)).rejects.toBe(err);
    expect(scene.children).toEqual([]);
    expect(c.object).toBeNull();
  });

  it('fails with the loader error for a broken model', async () => {
    const c = new Champion(M, fakeLoader(tree({}, new Uint8Array(64))));
    await expect(c.load(new Scene())).rejects.toThrow();
    expect(c.object).toBeNull();
  });

  describe('without a model in the manifest', () => {
    const { model: _, ...noModel } = M;

    it('uses the base role file when it carries the mesh', async () => {
      const withMesh = await buildGlb({ mesh: true, anim: SHAPES.idle });
      const { c } = await loaded(tree({ [clip('idle')]: withMesh }), noModel);
      expect(c.object!.getObjectByName('char1')).toBeTruthy();
      expect(c.currentRole).toBe('idle');
    });

    it('fails when the base role file is missing', async () => {
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      const scene = new Scene();
      const c = new Champion(noModel, fakeLoader(tree({ [clip('idle')]: undefined })));
      await expect(c.load(scene)).rejects.toThrow(BASE_MESH_MISSING);
      expect(scene.children).toEqual([]);
    });
  });
});

describe('Champion.play', () => {
  it('does nothing for the current role: no restart, no new fade', async () => {
    const { c } = await loaded();
    c.play('aim', 0.5);
    c.update(0.1); // 0.16 s of mixer time
    const aim = c.current!;
    const w1 = aim.getEffectiveWeight();
    expect(w1).toBeGreaterThan(0);
    expect(w1).toBeLessThan(1);
    const t1 = aim.time;

    c.play('aim', 0.5);
    c.update(0.1);
    expect(c.current).toBe(aim);
    expect(aim.time).toBeGreaterThan(t1);
    expect(aim.getEffectiveWeight()).toBeGreaterThan(w1);
  });

  it('crossfades weights in and out over the fade', async () => {
    const { c } = await loaded();
    c.play('aim', 0.4);
    c.update(0.125); // 0.2 s of mixer time: halfway
    expect(weight(c, 'aim')).toBeCloseTo(0.5, 5);
    expect(weight(c, 'idle')).toBeCloseTo(0.5, 5);
    c.update(0.25);
    expect(weight(c, 'aim')).toBe(1);
    expect(weight(c, 'idle')).toBe(0);
  });

  it('with fade 0 shows the new role at full weight on the next update', async () => {
    const { c } = await loaded();
    c.play('aim', 0.3);
    c.update(0.05);
    c.play('attack', 0);
    c.update(0);
    // Only the current action is faded out; idle keeps its own fade.
    expect([weight(c, 'attack'), weight(c, 'aim')]).toEqual([1, 0]);
    // A role shown instantly and later faded back in really fades in.
    c.play('aim', 0.4);
    c.update(0.125);
    expect(weight(c, 'aim')).toBeCloseTo(0.5, 5);
  });

  it('ignores a role without a clip and keeps the current one', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { c } = await loaded(tree({ [clip('miss')]: undefined }));
    const idle = c.current;
    c.play('miss', 0.1);
    expect([c.current, c.currentRole]).toEqual([idle, 'idle']);
  });

  it('plays a one-shot once, holds its last frame and reports it once', async () => {
    const { c } = await loaded();
    const finished: Role[] = [];
    c.onFinish = (role) => finished.push(role);
    c.play('attack', 0);
    for (let i = 0; i < 20; i++) c.update(0.1); // 3.2 s of mixer time on a 1 s clip
    expect(finished).toEqual(['attack']);
    expect(hipsY(c)).toBeCloseTo(50, 4);
    expect(c.currentRole).toBe('attack');
  });

  it('lets onFinish switch roles from inside update', async () => {
    const { c } = await loaded();
    c.onFinish = (role) => {
      if (role === 'attack') c.play('idle', 0);
    };
    c.play('attack', 0);
    c.update(1); // past the end
    expect(c.currentRole).toBe('idle');
    c.update(0.01);
    expect(weight(c, 'idle')).toBe(1);
    expect(weight(c, 'attack')).toBe(0);
  });

  it('loops the other roles without end and never finishes them', async () => {
    const { c } = await loaded();
    const onFinish = vi.fn();
    c.onFinish = onFinish;
    for (let i = 0; i < 50; i++) c.update(0.1);
    expect(onFinish).not.toHaveBeenCalled();
    expect(c.current!.isRunning()).toBe(true);
  });

  it('replays a one-shot from its start', async () => {
    const { c } = await loaded();
    c.play('attack', 0);
    c.update(1);
    c.play('idle', 0);
    c.play('attack', 0);
    expect(c.current!.time).toBe(0);
    expect(c.current!.paused).toBe(false);
  });

  it('applies the per-action speed on top of the mixer and resets it on reuse', async () => {
    const { c } = await loaded();
    c.play('aim', 0, 2);
    c.update(0.25);
    expect(c.current!.time).toBeCloseTo(0.25 * 1.6 * 2, 6);
    c.play('idle', 0);
    c.play('aim', 0);
    c.update(0.25);
    expect(c.current!.time).toBeCloseTo(0.25 * 1.6, 6);
  });

  it('classifies the roles', () => {
    expect(ROLES.filter((r) => !ONE_SHOT.has(r))).toEqual(['idle', 'aim', 'reposition', 'sleep']);
  });
});

describe('Champion sizes', () => {
  it('measures the whole figure, hat included, and the head from the head joints', async () => {
    const { c } = await loaded();
    expect(c.height()).toBeCloseTo(HAT_TOP_Y, 4);
    // The hat is a mesh, so it does not count as a head even though it is higher.
    expect(c.headHeight()).toBeCloseTo(HEAD_END_Y, 4);
  });

  it('follows the pose and the object transform', async () => {
    const { c } = await loaded();
    c.play('aim', 0); // hips at 70 cm instead of 95
    c.update(0.1);
    expect(c.headHeight()).toBeCloseTo(HEAD_END_Y - 0.25, 4);
    c.object!.scale.setScalar(2);
    expect(c.headHeight()).toBeCloseTo(2 * (HEAD_END_Y - 0.25), 4);
  });

  it('keeps the figure height when the object moves', async () => {
    const { c } = await loaded();
    c.object!.position.set(3, 2, -1);
    expect(c.height()).toBeCloseTo(HAT_TOP_Y, 4);
  });

  it('falls back to the bounding box when no node is a head', async () => {
    const { c } = await loaded(tree({}, headless));
    expect(c.headHeight()).toBeCloseTo(HAT_TOP_Y, 4);
    expect(c.headHeight()).toBe(c.height());
  });

  it('falls back to the bounding box when every head is below the ground', async () => {
    const { c } = await loaded();
    c.object!.position.y = -5;
    expect(c.headHeight()).toBeCloseTo(HAT_TOP_Y, 4);
  });

  it('is 0 before load', () => {
    const c = new Champion(M, fakeLoader({}));
    expect([c.height(), c.headHeight()]).toEqual([0, 0]);
  });
});

describe('matte', () => {
  it("keeps the file material's colours, textures and sides, and frees the original", () => {
    const tex = new Texture();
    const src = new MeshPhysicalMaterial({
      name: 'skin',
      color: 0x336699,
      map: tex,
      emissive: 0xffffff,
      emissiveMap: tex,
      emissiveIntensity: 0.8,
      side: DoubleSide,
      transparent: true,
      opacity: 0.5,
      specularIntensity: 0.3,
    });
    const freed = vi.spyOn(src, 'dispose');
    const texFreed = vi.spyOn(tex, 'dispose');

    const out = matte(src) as MeshLambertMaterial;

    expect(out).toBeInstanceOf(MeshLambertMaterial);
    expect(out.color.equals(new Color(0x336699))).toBe(true);
    expect(out.emissive.equals(new Color(0xffffff))).toBe(true);
    expect([out.name, out.map, out.emissiveMap, out.emissiveIntensity]).toEqual(['skin', tex, tex, 0.8]);
    expect([out.side, out.transparent, out.opacity]).toEqual([DoubleSide, true, 0.5]);
    expect(freed).toHaveBeenCalled();
    // Shared with the copy, so still alive.
    expect(texFreed).not.toHaveBeenCalled();
  });

  it('leaves a material without lighting model of its own alone', () => {
    const basic = new MeshBasicMaterial();
    expect(matte(basic)).toBe(basic);
  });
});

describe('Champion.dispose', () => {
  it('removes the figure, frees geometry, materials and textures, and clears the fields', async () => {
    const { c, scene } = await loaded();
    const texture = new Texture();
    const spies: ReturnType<typeof vi.spyOn>[] = [vi.spyOn(texture, 'dispose')];
    c.object!.traverse((o: Object3D) => {
      const mesh = o as Mesh;
      if (!mesh.isMesh) return;
      spies.push(vi.spyOn(mesh.geometry, 'dispose'));
      const mats = Array.isArray(mesh.material) ? mesh.material : [mesh.material];
      for (const mat of mats) {
        (mat as unknown as { map: Texture }).map = texture;
        spies.push(vi.spyOn(mat, 'dispose'));
      }
    });
    const idleAction = c.current!;

    c.dispose(scene);

    expect(scene.children).toEqual([]);
    for (const spy of spies) expect(spy).toHaveBeenCalled();
    expect(idleAction.isRunning()).toBe(false);
    expect([c.object, c.mixer, c.current, c.currentRole]).toEqual([null, null, null, null]);
    expect(c.clips).toEqual({});

    // Twice, and any later call, is harmless.
    c.dispose(scene);
    c.play('attack', 0);
    c.update(0.1);
    expect([c.object, c.currentRole]).toEqual([null, null]);
  });

  it('is harmless before load, and so are play and update', () => {
    const c = new Champion(M, fakeLoader({}));
    c.play('idle');
    c.update(0.1);
    c.dispose(new Scene());
    expect(c.currentRole).toBeNull();
  });
});
