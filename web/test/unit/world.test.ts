import { beforeEach, describe, expect, it } from 'vitest';
import { PerspectiveCamera, Vector3 } from 'three';
import { CAMERA, clampLift, View } from '../../src/world';
import { chestPos, reachX } from '../../src/sim/geom';
import type { SimUnit } from '../../src/sim/types';

let view: View;
let B: View['B'];
const xFromClient = (px: number) => view.xFromClient(px);
const yFromClient = (py: number) => view.yFromClient(py);
const toScreen = (x: number, y: number, z?: number) => view.toScreen(x, y, z);
const clampX = (x: number) => view.clampX(x);
const feetY = (u: { liftFrac: number }) => view.feetY(u);

beforeEach(() => {
  view = new View(1920, 1080);
  B = view.B;
});

describe('world bounds and pixel conversions in a 1920 × 1080 window', () => {
  it('derives B from the camera', () => {
    expect(B.visH).toBeCloseTo(5.0448, 4);
    expect(B.visW).toBeCloseTo(8.9685, 4);
    expect(B.halfW).toBeCloseTo(4.4842, 4);
    expect(B.floorY).toBeCloseTo(-1.1224, 4);
    expect(B.topY).toBeCloseTo(3.9224, 4);
  });

  it.each([
    ['x', 0, -4.4842],
    ['x', 960, 0],
    ['x', 1920, 4.4842],
    ['y', 1080, -1.1224],
    ['y', 0, 3.9224],
    ['y', 540, 1.4],
  ] as const)('%sFromClient(%d) ≈ %d', (axis, px, want) => {
    expect(axis === 'x' ? xFromClient(px) : yFromClient(px)).toBeCloseTo(want, 4);
  });

  it('projects world points back to the pixels they came from, as three.js does', () => {
    const cam = new PerspectiveCamera(CAMERA.fov, 1920 / 1080, CAMERA.near, CAMERA.far);
    cam.position.set(CAMERA.x, CAMERA.y, CAMERA.z);
    cam.lookAt(CAMERA.x, CAMERA.y, 0);
    cam.updateMatrixWorld();
    for (const [px, py] of [
      [0, 0],
      [1920, 1080],
      [333, 777],
      [960, 540],
    ] as const) {
      const wx = xFromClient(px);
      const wy = yFromClient(py);
      const s = toScreen(wx, wy);
      expect(s.x).toBeCloseTo(px, 6);
      expect(s.y).toBeCloseTo(py, 6);
      const ndc = new Vector3(wx, wy, 0.1).project(cam);
      const off = toScreen(wx, wy, 0.1);
      expect(off.x).toBeCloseTo((ndc.x * 0.5 + 0.5) * 1920, 6);
      expect(off.y).toBeCloseTo((-ndc.y * 0.5 + 0.5) * 1080, 6);
    }
  });

  it('narrows the bounds after a resize to a narrower window', () => {
    view.setSize(800, 1080);
    expect(B.visH).toBeCloseTo(5.0448, 4); // height-bound: the world scales with the window height
    expect(B.halfW).toBeCloseTo((5.0448 * 800) / 1080 / 2, 4);
    expect(clampX(4)).toBeCloseTo(B.halfW - 0.2, 6);
  });
});

describe('clamps and unit positions', () => {
  it.each([
    [0, 0],
    [10, 4.4842 - 0.2],
    [-10, -(4.4842 - 0.2)],
  ])('clampX(%d) ≈ %d', (x, want) => {
    expect(clampX(x)).toBeCloseTo(want, 4);
  });

  it.each([
    [-0.1, 0],
    [0.05, 0.05],
    [0.5, 0.14],
  ])('clampLift(%d) = %d', (v, want) => {
    expect(clampLift(v)).toBe(want);
  });

  it('feetY lifts from the floor and never goes below the HUD clearance line', () => {
    expect(feetY({ liftFrac: 0.04 })).toBeCloseTo(B.floorY + 0.04 * B.visH, 9);
    view.hudClearY = 0;
    expect(feetY({ liftFrac: 0.04 })).toBe(0);
    expect(feetY({ liftFrac: 0.14 })).toBeCloseTo(Math.max(0, B.floorY + 0.14 * B.visH), 9);
  });

  it('chestPos and reachX', () => {
    const u = { curH: 0.5, champ: { object: { position: { x: 1, y: -1, z: 0 } } }, M: { reachFactor: 0.46 } };
    expect(chestPos(u as unknown as SimUnit)).toEqual({ x: 1, y: -0.7, z: 0.1 });
    expect(reachX(B, u as unknown as SimUnit)).toBeCloseTo(B.halfW * 0.92, 9);
  });
});
