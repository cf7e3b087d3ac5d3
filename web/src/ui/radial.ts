// The element wheel's geometry and what a pick does.

import { ORDER } from './catalog';

/** The tokens' orbit, in px. */
export const R = 78;
/** The square around the centre that takes the mouse, in px. */
export const RADIAL_REGION = 220;

/** Each ring element's offset from the centre: Nature on top, then clockwise. */
export function tokenOffsets(): { x: number; y: number }[] {
  return ORDER.map((_, i) => {
    const a = ((-90 + i * 72) * Math.PI) / 180;
    return { x: Math.cos(a) * R, y: Math.sin(a) * R };
  });
}

/** The pointer is off the square that takes the mouse around `center`. */
export function leftRegion(center: { x: number; y: number }, p: { x: number; y: number }): boolean {
  const half = RADIAL_REGION / 2;
  return Math.abs(p.x - center.x) > half || Math.abs(p.y - center.y) > half;
}
