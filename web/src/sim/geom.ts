// Where a unit stands, as the engagement cycle sees it. Positions are read
// from the model, which is where the player sees the unit.

import type { Bounds, Sim, SimUnit, Vec3 } from './types';

/** The unit is still in this window and its model is live. */
export function isPresent(sim: Sim, u: SimUnit): boolean {
  return u.champ.object !== null && sim.units.includes(u);
}

/** Origin of projectiles and effects, just in front of the play plane. */
export function chestPos(u: SimUnit): Vec3 {
  const p = u.champ.object?.position;
  return { x: p?.x ?? 0, y: (p?.y ?? 0) + u.curH * 0.6, z: 0.1 };
}

/** How far left and right of itself a unit engages. */
export function reachX(B: Bounds, u: Pick<SimUnit, 'M'>): number {
  return B.halfW * u.M.reachFactor * 2;
}
