// The window's set of mouse-capturing rectangles, keyed by stable ids. Pure: no
// page or bridge here, so the rules can be tested on their own.

import type { Rect } from './bridge';

export type { Rect };

/** `x`/`y`/`w`/`h`, or an element box's `left`/`top`/`width`/`height`, field by field. */
export interface RectLike {
  x?: number | null;
  y?: number | null;
  w?: number | null;
  h?: number | null;
  left?: number | null;
  top?: number | null;
  width?: number | null;
  height?: number | null;
}

function pick(a: number | null | undefined, b: number | null | undefined): number {
  return a ?? b ?? NaN;
}

/**
 * The rectangle in `x`/`y`/`w`/`h` form, or null when it can't capture anything.
 * Non-finite fields count as unusable: JSON turns them into null, and the host
 * would then reject the whole list and keep a stale one.
 */
export function normRect(r: RectLike | null | undefined): Rect | null {
  if (!r) return null;
  const out = {
    x: pick(r.x, r.left),
    y: pick(r.y, r.top),
    w: pick(r.w, r.width),
    h: pick(r.h, r.height),
  };
  if (!Number.isFinite(out.x) || !Number.isFinite(out.y)) return null;
  if (!Number.isFinite(out.w) || !Number.isFinite(out.h)) return null;
  if (out.w <= 0 || out.h <= 0) return null;
  return out;
}

export class RegionSet {
  // A Map keeps first-insertion order, keeps a replaced key in place and sends a
  // deleted-then-stored key to the end: exactly the order the host is given.
  private readonly byId = new Map<string, Rect>();

  set(id: string, rect: RectLike | null | undefined): this {
    const r = normRect(rect);
    if (r) this.byId.set(id, r);
    else this.byId.delete(id);
    return this;
  }

  clear(id: string): this {
    this.byId.delete(id);
    return this;
  }

  has(id: string): boolean {
    return this.byId.has(id);
  }

  get(id: string): Rect | undefined {
    return this.byId.get(id);
  }

  list(): Rect[] {
    return Array.from(this.byId.values(), (r) => ({ ...r }));
  }
}

/** Edges count as inside, as on the host. */
export function pointInAny(rects: readonly Rect[], px: number, py: number): boolean {
  return rects.some((r) => px >= r.x && px <= r.x + r.w && py >= r.y && py <= r.y + r.h);
}
