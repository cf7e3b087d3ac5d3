// The element wheel's geometry and what a pick does.

import type { ElementName } from './catalog';
import { elementColor, ORDER } from './catalog';
import type { ChampionRecord } from './store';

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

/** Equips the champion's weapon of `e` (when it has one) and re-elements it; the `set-element` detail. */
export function pickElement(
  c: ChampionRecord,
  e: ElementName,
): { name: ElementName; color: string; manaCost?: number } {
  const w = c.weapons.find((x) => x.element === e);
  if (w) for (const x of c.weapons) x.equipped = x === w;
  c.element = e;
  return w ? { name: e, color: elementColor(e), manaCost: w.manaCost } : { name: e, color: elementColor(e) };
}
