import { beforeEach, describe, expect, it } from 'vitest';
import { PerspectiveCamera, Vector3 } from 'three';
import {
  B,
  CAMERA,
  DT_MAX,
  chestPos,
  clampLift,
  clampX,
  feetY,
  frameDt,
  hexColor,
  normColor,
  reachX,
  setView,
  toScreen,
  xFromClient,
  yFromClient,
} from '../../src/world';
import { S } from '../../src/scene';

beforeEach(() => {
  S.hudClearY = -Infinity;
  setView(1920, 1080);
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
    for (const [px, py] of [[0, 0], [1920, 1080], [333, 777], [960, 540]] as const) {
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
    setView(800, 1080);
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
    S.hudClearY = 0;
    expect(feetY({ liftFrac: 0.04 })).toBe(0);
    expect(feetY({ liftFrac: 0.14 })).toBeCloseTo(Math.max(0, B.floorY + 0.14 * B.visH), 9);
  });

  it('chestPos and reachX', () => {
    const u = { curH: 0.5, champ: { object: { position: { x: 1, y: -1 } } }, M: { reachFactor: 0.46 } };
    expect(chestPos(u)).toEqual({ x: 1, y: -0.7, z: 0.1 });
    expect(reachX(u)).toBeCloseTo(B.halfW * 0.92, 9);
  });
});

describe('colours', () => {
  it.each<[unknown, number]>([
    ['#86c05a', 0x86c05a],
    ['#C9A356', 0xc9a356],
    [0x9b6bff, 0x9b6bff],
    ['#000000', 0],
  ])('normColor(%s)', (c, want) => {
    expect(normColor(c)).toBe(want);
  });

  it.each<[unknown]>([['86c05a'], ['#86c05'], ['#86c05a0'], ['#zzzzzz'], [null]])(
    'normColor(%s) takes the fall-back',
    (c) => {
      expect(normColor(c, 0x123456)).toBe(0x123456);
    },
  );

  it.each([
    [0x86c05a, '#86c05a'],
    [0x0000ff, '#0000ff'],
    [0, '#000000'],
    [-1, '#ffffffff'], // read as unsigned 32-bit
  ])('hexColor(%d) = %s', (c, want) => {
    expect(hexColor(c)).toBe(want);
  });

  it('round-trips', () => {
    for (const c of [0x86c05a, 0xc9a356, 0x9b6bff, 0xe07a3a, 0x5aa9d8, 0x46d160]) {
      expect(normColor(hexColor(c))).toBe(c);
    }
  });
});

describe('frameDt', () => {
  it.each([
    ['a normal frame', 1000, 1016, 0.016],
    ['a two-second stall', 1000, 3000, DT_MAX],
    ['a clock that went backwards', 1000, 900, 0],
  ])('%s', (_name, prev, now, want) => {
    expect(frameDt(now, prev)).toBeCloseTo(want, 9);
  });
});
