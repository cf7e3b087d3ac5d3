import { beforeEach, describe, expect, it } from 'vitest';
import type { Neighbors } from '../bridge';
import { View } from '../world';
import {
  type CrossDir,
  type DragPointer,
  type DragTarget,
  DragSession,
  grabOffsets,
  noNeighbour,
  startDrag,
} from './drag';

const W = 1920;
const H = 1080;
const view = new View(W, H);
const B = view.B;
const neighbors: Neighbors = { left: null, right: null };
const world = { view, neighbors };
const setNeighbors = (n: Neighbors): void => void Object.assign(neighbors, n);

// Window px of a world point on the plane (the inverse of xFromClient/yFromClient).
const cxOf = (x: number): number => (x / B.halfW + 1) * 0.5 * W;
const cyOf = (y: number): number => (1 - (y - 1.4) / (B.visH / 2)) * 0.5 * H;

const flush = (): Promise<void> => new Promise((r) => setTimeout(r, 0));

interface RigOpts {
  synthetic?: boolean;
  model?: { x: number; y: number };
  answer?: boolean | 'never';
}

function rig(o: RigOpts = {}) {
  const unit = { x: 0, liftFrac: 0.04 };
  const model = { ...(o.model ?? { x: 0, y: B.floorY + 0.04 * B.visH }) };
  const log = { cross: [] as CrossDir[], places: 0, detach: 0, finish: [] as boolean[] };
  const s = new DragSession(
    unit,
    0,
    0,
    o.synthetic ?? false,
    {
      modelPos: () => model,
      place(x, y) {
        model.x = x;
        model.y = y;
        log.places++;
      },
      cross(dir) {
        log.cross.push(dir);
        if (o.answer === 'never') return new Promise(() => {});
        return Promise.resolve(o.answer ?? false);
      },
      detach: () => void log.detach++,
      finish: (moved) => void log.finish.push(moved),
    },
    world,
  );
  // Drags to world (x, feet height y); buttons held unless told otherwise.
  const to = (x: number, y = B.floorY + 0.04 * B.visH, buttons = 1): void =>
    s.move({ clientX: cxOf(x), clientY: cyOf(y), buttons });
  return { s, unit, model, log, to };
}

beforeEach(() => {
  view.setSize(W, H);
  setNeighbors({ left: null, right: null });
  view.hudClearY = -Infinity;
});

describe('drag along the rail', () => {
  const edge = (): number => B.halfW - 0.2;

  it.each<[string, { left?: string; right?: string }, () => number, () => number, CrossDir[]]>([
    ['no neighbour: held at the right edge', {}, () => B.halfW + 3, () => edge(), []],
    ['no neighbour: held at the left edge', {}, () => -B.halfW - 3, () => -edge(), []],
    ['a neighbour, short of the edge band', { right: 'overlay-1' }, () => B.halfW - 0.06, () => edge(), []],
    ['a right neighbour, inside the band', { right: 'overlay-1' }, () => B.halfW - 0.04, () => edge(), ['right']],
    ['a left neighbour, inside the band', { left: 'overlay-1' }, () => -B.halfW + 0.04, () => -edge(), ['left']],
    ['a neighbour only on the other side', { left: 'overlay-1' }, () => B.halfW + 1, () => edge(), []],
  ])('%s', async (_, nb, x, want, crosses) => {
    setNeighbors({ left: nb.left ?? null, right: nb.right ?? null });
    const r = rig();
    r.to(x());
    await flush();
    expect(r.log.cross).toEqual(crosses);
    if (crosses.length === 0) expect(r.unit.x).toBeCloseTo(want(), 9);
  });

  it('a refused crossing holds the unit at the edge and is not retried in this drag', async () => {
    setNeighbors({ left: null, right: 'overlay-1' });
    const r = rig({ answer: false });
    r.to(B.halfW);
    await flush();
    r.to(B.halfW + 1);
    r.to(1);
    r.to(B.halfW);
    await flush();
    expect(r.log.cross).toEqual(['right']);
    expect(r.unit.x).toBeCloseTo(B.halfW - 0.2, 9);
  });

  it('a failed crossing call counts as refused', async () => {
    setNeighbors({ left: null, right: 'overlay-1' });
    const r = rig();
    const s = new DragSession(
      r.unit,
      0,
      0,
      false,
      {
        modelPos: () => r.model,
        place: () => {},
        cross: () => Promise.reject(new Error('host gone')),
        detach: () => {},
        finish: () => {},
      },
      world,
    );
    s.move({ clientX: cxOf(B.halfW), clientY: cyOf(0), buttons: 1 });
    await flush();
    expect(s.crossed).toBe(false);
    expect(s.noCross).toBe(true);
  });

  it('while the host answers a crossing, moves and the release are ignored', async () => {
    setNeighbors({ left: null, right: 'overlay-1' });
    const r = rig({ answer: 'never' });
    r.to(B.halfW);
    r.to(0);
    r.s.release();
    await flush();
    expect(r.log).toMatchObject({ places: 0, detach: 0, finish: [] });
  });

  it('an accepted crossing ends the drag without a release', async () => {
    setNeighbors({ left: null, right: 'overlay-1' });
    const r = rig({ answer: true });
    r.to(B.halfW);
    await flush();
    r.to(0);
    r.s.release();
    expect(r.log).toMatchObject({ places: 0, detach: 1, finish: [] });
  });

  it('a drag that came through a seam arms only once well inside', async () => {
    setNeighbors({ left: 'overlay-1', right: 'overlay-2' });
    const r = rig({ synthetic: true });
    r.to(B.halfW - 0.01); // the entry edge
    r.to(B.halfW - 0.45); // not yet inside halfW - 0.5
    r.to(B.halfW);
    await flush();
    expect(r.log.cross).toEqual([]);
    r.to(B.halfW - 0.55);
    r.to(B.halfW);
    await flush();
    expect(r.log.cross).toEqual(['right']);
  });
});

describe('lift', () => {
  // Cursor height and the resulting lift, both in fractions of visH above the floor.
  it.each<[string, number, number]>([
    ['follows the cursor', 0.1, 0.1],
    ['is capped at LIFT_MAX', 0.5, 0.14],
    ['never goes below the floor', -0.2, 0],
  ])('%s', (_, cursor, lift) => {
    const r = rig();
    r.to(0, B.floorY + cursor * B.visH);
    expect(r.unit.liftFrac).toBeCloseTo(lift, 9);
    expect(r.model.y).toBeCloseTo(B.floorY + lift * B.visH, 9);
  });

  it('keeps the feet on the HUD line when dragged down onto the HUD', () => {
    view.hudClearY = B.floorY + 0.1 * B.visH;
    const r = rig();
    r.to(1, B.floorY);
    expect(r.unit.liftFrac).toBe(0);
    expect(r.model.y).toBe(view.hudClearY);
  });
});

describe('click versus drag', () => {
  const feet = (): number => B.floorY + 0.04 * B.visH;

  it.each<[string, () => { x: number; y: number }, boolean, boolean]>([
    ['no movement is a click', () => ({ x: 0, y: feet() }), false, false],
    ['0.002 across is still a click', () => ({ x: 0.002, y: feet() }), false, false],
    ['just over 0.002 across is a drag', () => ({ x: 0.0021, y: feet() }), false, true],
    ['0.001 up is a click', () => ({ x: 0, y: feet() + 0.001 }), false, false],
    ['0.003 up is a drag', () => ({ x: 0, y: feet() + 0.003 }), false, true],
    ['a synthetic drag always counts as moved', () => ({ x: 0, y: feet() }), true, true],
  ])('%s', (_, model, synthetic, moved) => {
    const r = rig({ model: model(), synthetic });
    r.to(0);
    r.s.release();
    expect(r.log.finish).toEqual([moved]);
    expect(r.log.detach).toBe(1);
  });

  it('a move with no button held finishes the drag once', () => {
    const r = rig();
    r.to(2);
    r.to(2, undefined, 0);
    r.s.release();
    expect(r.log.finish).toEqual([true]);
    expect(r.log.detach).toBe(1);
  });
});

describe('grab and listeners', () => {
  it('grab offsets keep the model under the same point of the cursor', () => {
    const r = rig();
    const model = { x: 1.5, y: 0.2 };
    const g = grabOffsets(view, model, cxOf(1.2), cyOf(0.5));
    const s = new DragSession(
      r.unit,
      g.grabX,
      g.grabY,
      false,
      {
        modelPos: () => r.model,
        place: () => {},
        cross: noNeighbour,
        detach: () => {},
        finish: () => {},
      },
      world,
    );
    s.move({ clientX: cxOf(2.2), clientY: cyOf(0.5), buttons: 1 });
    expect(r.unit.x).toBeCloseTo(2.5, 9);
  });

  it('startDrag listens on the window until the release', () => {
    const fns = new Map<string, Set<(e: DragPointer) => void>>();
    const target: DragTarget = {
      addEventListener: (t, fn) => void (fns.get(t) ?? fns.set(t, new Set()).get(t)!).add(fn),
      removeEventListener: (t, fn) => void fns.get(t)?.delete(fn),
    };
    const fire = (t: string, e: DragPointer): void => fns.get(t)?.forEach((fn) => fn(e));
    const unit = { x: 0, liftFrac: 0.04 };
    const finished: boolean[] = [];
    startDrag(target, world, unit, 0, 0, false, {
      modelPos: () => ({ x: 0, y: 0 }),
      place: () => {},
      cross: noNeighbour,
      finish: (m) => void finished.push(m),
    });
    fire('mousemove', { clientX: cxOf(1), clientY: cyOf(0), buttons: 1 });
    fire('mouseup', { clientX: cxOf(1), clientY: cyOf(0), buttons: 0 });
    fire('mouseup', { clientX: cxOf(1), clientY: cyOf(0), buttons: 0 });
    expect(unit.x).toBeCloseTo(1, 9);
    expect(finished).toEqual([true]);
    expect([...fns.values()].every((s) => s.size === 0)).toBe(true);
  });
});
