// The record a champion carries across a monitor seam, and the checks a
// received one must pass: it comes from another page through the host, and a
// bad field would otherwise reach the roster, the kill count or the placement.

import type { TravelState } from '../bridge';
import { isChampionId } from '../champions/roster';
import type { ChampionId, ElementName } from '../companionBus';
import { hexColor, isElementName } from '../elements';
import { isRecord } from '../storage';
import { LIFT_MAX } from '../world';

/** A received travel state that passed the checks. */
export interface ArrivingState extends TravelState {
  id: ChampionId;
  element: { name: ElementName; color: string };
}

/** What a travel state is built from. */
export interface TravellingUnit {
  id: string;
  score: number;
  element: { name: string; color: number };
  liftFrac: number;
  curH: number;
  mana: number;
  farCost: number;
}

export function dragState(u: TravellingUnit): TravelState {
  return {
    id: u.id,
    score: u.score,
    element: { name: u.element.name, color: hexColor(u.element.color) },
    liftFrac: u.liftFrac,
    curH: u.curH,
    mana: u.mana,
    farCost: u.farCost,
  };
}

const HEX_COLOR = /^#[0-9a-f]{6}$/i;

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const count = (v: unknown): v is number => finite(v) && v >= 0;

/**
 * A checked copy of a received travel state, or why it was refused. The
 * carried extras (mana, far cost) are optional: a bad one is dropped, not the
 * champion.
 */
export function readTravelState(v: unknown): { state: ArrivingState } | { error: string } {
  if (!isRecord(v)) return { error: 'not an object' };
  const { id, score, element, liftFrac, curH, mana, farCost } = v;
  if (!isChampionId(id)) return { error: `unknown champion ${JSON.stringify(id)}` };
  if (!count(score)) return { error: 'score is not a count' };
  if (!isRecord(element) || !isElementName(element.name)) return { error: 'element is not one of the ring' };
  if (typeof element.color !== 'string' || !HEX_COLOR.test(element.color)) return { error: 'colour is not #rrggbb' };
  if (!finite(liftFrac) || liftFrac < 0 || liftFrac > LIFT_MAX) return { error: 'lift out of range' };
  const state: ArrivingState = {
    id,
    score: Math.floor(score),
    element: { name: element.name, color: element.color.toLowerCase() },
    liftFrac,
    curH: finite(curH) ? curH : 0,
  };
  if (count(mana)) state.mana = mana;
  if (count(farCost)) state.farCost = farCost;
  return { state };
}

/** The entry height as a fraction of the lift range; anything unusable enters at the bottom. */
export function entryFraction(v: unknown): number {
  return finite(v) ? Math.min(1, Math.max(0, v)) : 0;
}

/** Where an arrival stands: just inside the edge it came through, at its lift. */
export function entrySlot(edge: unknown, entryFracY: unknown, halfW: number): { x: number; liftFrac: number } {
  return {
    x: edge === 'left' ? -halfW + 0.3 : halfW - 0.3,
    liftFrac: entryFraction(entryFracY) * LIFT_MAX,
  };
}
