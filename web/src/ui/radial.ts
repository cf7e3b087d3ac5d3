// The element wheel's geometry and what a pick does.

import { ORDER } from './catalog';

/** The tokens' orbit, in px. */
export const R = 78;
/** The square around the centre that takes the mouse, in px. */
export const RADIAL_REGION = 220;
/** The wheel's least distance from the window's edges and from the HUD, in px. */
export const WHEEL_GAP = 6;

export interface Point {
  x: number;
  y: number;
}

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Each ring element's offset from the centre: Nature on top, then clockwise. */
export function tokenOffsets(): { x: number; y: number }[] {
  return ORDER.map((_, i) => {
    const a = ((-90 + i * 72) * Math.PI) / 180;
    return { x: Math.cos(a) * R, y: Math.sin(a) * R };
  });
}

const HALF = RADIAL_REGION / 2;

function hits(c: Point, b: Box, gap: number): boolean {
  return (
    c.x + HALF + gap > b.x && c.x - HALF - gap < b.x + b.w && c.y + HALF + gap > b.y && c.y - HALF - gap < b.y + b.h
  );
}

/** The centre moved the least so the wheel's square lies `gap` inside a vw × vh window (centred when it cannot). */
function inWindow(c: Point, vw: number, vh: number, gap: number): Point {
  const fit = (v: number, size: number) => {
    const lo = HALF + gap;
    const hi = size - HALF - gap;
    return lo > hi ? size / 2 : Math.max(lo, Math.min(v, hi));
  };
  return { x: fit(c.x, vw), y: fit(c.y, vh) };
}

/**
 * Where the wheel asked for at `want` is drawn: its whole square inside the
 * window and clear of the boxes in `avoid` (the HUD's pills), moved as little
 * as it can be. When nothing clears every box, it stays inside the window.
 */
export function placeWheel(want: Point, vw: number, vh: number, avoid: readonly Box[] = [], gap = WHEEL_GAP): Point {
  const start = inWindow(want, vw, vh, gap);
  const boxes = avoid.filter((b) => b.w > 0 && b.h > 0);
  const clear = (c: Point) => !boxes.some((b) => hits(c, b, gap));
  if (clear(start)) return start;
  // Step off each box in turn, a few boxes deep (pills stack beside each other).
  let frontier = [start];
  let best: Point | null = null;
  let bestD = Infinity;
  for (let depth = 0; depth < 3 && frontier.length; depth++) {
    const next: Point[] = [];
    for (const c of frontier) {
      for (const b of boxes) {
        if (!hits(c, b, gap)) continue;
        const moves = [
          { x: c.x, y: b.y - gap - HALF },
          { x: c.x, y: b.y + b.h + gap + HALF },
          { x: b.x - gap - HALF, y: c.y },
          { x: b.x + b.w + gap + HALF, y: c.y },
        ].map((m) => inWindow(m, vw, vh, gap));
        for (const m of moves) {
          const d = Math.hypot(m.x - start.x, m.y - start.y);
          if (clear(m)) {
            if (d < bestD) [best, bestD] = [m, d];
          } else next.push(m);
        }
      }
    }
    frontier = next;
  }
  return best ?? start;
}

/** The pointer is off the square that takes the mouse around `center`. */
export function leftRegion(center: { x: number; y: number }, p: { x: number; y: number }): boolean {
  const half = RADIAL_REGION / 2;
  return Math.abs(p.x - center.x) > half || Math.abs(p.y - center.y) > half;
}
