// Where a unit's page elements go and where it stands on the rail: the hit box
// and stat bars around its projected feet and crown, the nameplate slot, and the
// height its model is scaled by.

import type { View } from '../world';

/** A hit box is never shorter than this, so small champions stay easy to grab. */
export const HIT_MIN_H = 70;
export const HIT_ASPECT = 0.5;
export const BAR_MIN_W = 56;
export const BAR_MAX_W = 120;
/** The bars sit this far above the feet or the HUD line, whichever is higher. */
export const BAR_GAP = 2;
/** Taken as the height of a model that can't be measured. */
export const FALLBACK_NAT_H = 1.7;

interface Px {
  x: number;
  y: number;
}

/** The hit box's centre and size in window px, from the projected feet and crown. */
export function hitBoxLayout(feet: Px, crown: Px): { x: number; y: number; w: number; h: number } {
  const h = Math.max(HIT_MIN_H, Math.abs(feet.y - crown.y));
  return { x: feet.x, y: (feet.y + crown.y) / 2, w: h * HIT_ASPECT, h };
}

/**
 * The stat bars' bottom-centre anchor and width. `clearPx` is the HUD line's
 * pixel y, or undefined while there is no line.
 */
export function barLayout(
  feet: Px,
  clearPx: number | undefined,
  hitW: number,
): { x: number; bottom: number; width: number } {
  return {
    x: feet.x,
    bottom: Math.min(feet.y, clearPx ?? feet.y) - BAR_GAP,
    width: Math.min(BAR_MAX_W, Math.max(BAR_MIN_W, hitW * 1.15)),
  };
}

/** The mana fill in percent, and whether the pool is drained. */
export function manaFill(mana: number, maxMana: number): { pct: number; empty: boolean } {
  const f = mana / maxMana;
  return { pct: Number.isFinite(f) ? Math.min(1, Math.max(0, f)) * 100 : 0, empty: mana <= 0 };
}

/**
 * The rail x above a nameplate cell (its box in window px), or null when the
 * cell is missing or not laid out.
 */
export function ribbonSlotX(view: View, cell: { left: number; width: number } | null | undefined): number | null {
  if (!cell || !(cell.width > 0)) return null;
  return view.clampX(view.xFromClient(cell.left + cell.width / 2));
}

const usable = (v: number | undefined): v is number => typeof v === 'number' && Number.isFinite(v) && v !== 0;

/**
 * The model's natural standing height: the manifest's measured height, else the
 * runtime's head height, else its bounding height, else FALLBACK_NAT_H; over
 * `bodyScale`. The measures are only taken when needed.
 */
export function naturalHeight(
  M: { normHeight?: number; bodyScale?: number },
  headHeight: () => number,
  boundingHeight: () => number,
): number {
  let h = M.normHeight;
  if (!usable(h)) h = headHeight();
  if (!usable(h)) h = boundingHeight();
  if (!usable(h)) h = FALLBACK_NAT_H;
  return h / (usable(M.bodyScale) ? M.bodyScale : 1);
}
