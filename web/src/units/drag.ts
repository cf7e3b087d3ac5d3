// One drag of a unit along the rail, from the press on its hit box to the
// release: arming, the edge test that hands over to a neighbour, the clamps,
// the lift, and whether it was a click after all.

import type { Neighbors } from '../bridge';
import { clampLift, type View } from '../world';

/** A drag arms (may cross) only once it has been this far inside either edge. */
export const ARM_INSET = 0.5;
/** How close to an edge that has a neighbour the drag must come to cross. */
export const EDGE_INSET = 0.05;
/** Moves up to this far, in world units, still count as a click. */
export const CLICK_SLOP = 0.002;

export type CrossDir = 'left' | 'right';

/** The window a drag runs in: its view, and which sides have a neighbour now. */
export interface DragWorld {
  view: View;
  neighbors: Readonly<Neighbors>;
}

/** What the drag changes on the unit itself. */
export interface DragUnit {
  x: number;
  liftFrac: number;
}

export interface DragPointer {
  clientX: number;
  clientY: number;
  /** Buttons still held; 0 once the release happened where the page could not see it. */
  buttons: number;
}

export interface DragHooks {
  /** Where the model stands now. */
  modelPos(): { x: number; y: number };
  /** Moves the model to (x, y) and places the hit box. */
  place(x: number, y: number): void;
  /** Crossing to the neighbour on `dir`; true once the host has taken the champion. */
  cross(dir: CrossDir): Promise<boolean>;
  /** Stops listening to the window's moves and releases. */
  detach(): void;
  /** The release, after the listeners are gone; `moved` false means a click. */
  finish(moved: boolean): void;
}

/** The crossing hook while no neighbour takes champions: held at the edge. */
export const noNeighbour = (): Promise<boolean> => Promise.resolve(false);

/** Offsets that keep the model where it was grabbed relative to the cursor. */
export function grabOffsets(
  view: View,
  model: { x: number; y: number },
  clientX: number,
  clientY: number,
): { grabX: number; grabY: number } {
  return { grabX: model.x - view.xFromClient(clientX), grabY: model.y - view.yFromClient(clientY) };
}

export class DragSession {
  /** The release will pin the unit rather than open the menu. */
  moved: boolean;
  /** May cross; a drag that arrived through a seam arms only once back inside. */
  armed: boolean;
  /** Waiting for the host's answer to a crossing; moves and releases are ignored. */
  crossed = false;
  /** A crossing was refused: no further crossing until this drag ends. */
  noCross = false;
  done = false;

  constructor(
    readonly unit: DragUnit,
    readonly grabX: number,
    readonly grabY: number,
    synthetic: boolean,
    private readonly hooks: DragHooks,
    private readonly world: DragWorld,
  ) {
    this.moved = synthetic;
    this.armed = !synthetic;
  }

  move(p: DragPointer): void {
    if (this.done || this.crossed) return;
    if (p.buttons === 0) {
      this.release();
      return;
    }
    const { view, neighbors } = this.world;
    const B = view.B;
    const desiredX = view.xFromClient(p.clientX) + this.grabX;
    if (!this.armed && Math.abs(desiredX) < B.halfW - ARM_INSET) this.armed = true;
    if (this.armed && !this.noCross) {
      if (neighbors.right && desiredX > B.halfW - EDGE_INSET) return this.crossOut('right');
      if (neighbors.left && desiredX < -B.halfW + EDGE_INSET) return this.crossOut('left');
    }
    const u = this.unit;
    const nx = view.clampX(desiredX);
    u.liftFrac = clampLift((view.yFromClient(p.clientY) + this.grabY - B.floorY) / B.visH);
    const ny = view.feetY(u);
    const m = this.hooks.modelPos();
    if (Math.abs(nx - m.x) > CLICK_SLOP || Math.abs(ny - m.y) > CLICK_SLOP) this.moved = true;
    u.x = nx;
    this.hooks.place(nx, ny);
  }

  release(): void {
    if (this.done || this.crossed) return;
    this.done = true;
    this.hooks.detach();
    this.hooks.finish(this.moved);
  }

  private crossOut(dir: CrossDir): void {
    this.crossed = true;
    this.hooks.cross(dir).then(
      (ok) => this.afterCross(ok),
      () => this.afterCross(false),
    );
  }

  private afterCross(ok: boolean): void {
    if (ok) {
      // The host removes the unit here with `depart`; this drag has ended.
      this.done = true;
      this.hooks.detach();
      return;
    }
    this.crossed = false;
    this.noCross = true;
  }
}

/** The window's move and release events, as the drag needs them. */
export interface DragTarget {
  addEventListener(type: 'mousemove' | 'mouseup', fn: (e: DragPointer) => void): void;
  removeEventListener(type: 'mousemove' | 'mouseup', fn: (e: DragPointer) => void): void;
}

/**
 * Starts a drag that listens on `target` (the page's window) until it ends.
 * `hooks` supplies everything but the listener removal.
 */
export function startDrag(
  target: DragTarget,
  world: DragWorld,
  unit: DragUnit,
  grabX: number,
  grabY: number,
  synthetic: boolean,
  hooks: Omit<DragHooks, 'detach'>,
): DragSession {
  const onMove = (e: DragPointer): void => session.move(e);
  const onUp = (): void => session.release();
  const session = new DragSession(
    unit,
    grabX,
    grabY,
    synthetic,
    {
      ...hooks,
      detach() {
        target.removeEventListener('mousemove', onMove);
        target.removeEventListener('mouseup', onUp);
      },
    },
    world,
  );
  target.addEventListener('mousemove', onMove);
  target.addEventListener('mouseup', onUp);
  return session;
}
