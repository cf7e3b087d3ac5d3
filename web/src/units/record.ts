// The unit record, and the plain fields of a new one: everything mounting sets
// that is not a model, a material or a page element.

import type { Champion } from '../champions/champion';
import type { ChampionManifest } from '../champions/archer';
import type { ChampionId } from '../types';
import { displayName } from '../champions/roster';
import { farCostFor, isElementName, normColor } from '../elements';
import type { AiState, Target } from '../sim/types';
import { type SaveBlob, type SeedOptions, unitSeed } from './save';

/** One champion standing in this window. */
export interface Unit {
  id: ChampionId;
  M: ChampionManifest;
  champ: Champion;
  champNatH: number;
  tempo: number;
  x: number;
  userPlaced: boolean;
  liftFrac: number;
  score: number;
  mana: number;
  aiState: AiState;
  aiTimer: number;
  locked: Target | null;
  focused: boolean;
  sleeping: boolean;
  curH: number;
  /** The projectile sprite's URL. */
  projSprite: string;
  projAngle: number;
  farCost: number;
  element: { name: string; color: number };
  hitEl: HTMLElement;
  barEl: HTMLElement;
  region: string;
  display: string;
}

export const DEFAULT_PROJECTILE = 'arrow';

export interface MountOptions extends SeedOptions {
  element?: { name: string; color: number | string };
  /** The far-element cost the champion had before it crossed. */
  farCost?: number;
}

export interface UnitFields {
  id: ChampionId;
  x: number;
  userPlaced: boolean;
  liftFrac: number;
  score: number;
  mana: number;
  element: { name: string; color: number };
  aiState: 'idle';
  aiTimer: number;
  locked: null;
  focused: boolean;
  sleeping: boolean;
  curH: number;
  farCost: number;
  projAngle: number;
  region: string;
  display: string;
}

/** The projectile sprite name and its drawn direction; an arrow at 0 when absent. */
export function projectileArt(M: Pick<ChampionManifest, 'projectile'>): {
  sprite: string;
  angle: number;
} {
  return { sprite: M.projectile?.sprite ?? DEFAULT_PROJECTILE, angle: M.projectile?.angle ?? 0 };
}

/**
 * Fields of a unit about to be mounted: slot, pinning, lift, kills and mana from
 * `opts`, else the save snapshot; the element from `opts` (its colour read as a
 * number), else a copy of the manifest's, so a later change leaves the manifest alone.
 */
export function unitFields(
  id: ChampionId,
  M: Pick<ChampionManifest, 'element' | 'projectile' | 'name' | 'display'>,
  snapshot: SaveBlob,
  opts: MountOptions,
  idleH: number,
): UnitFields {
  // An element from outside counts only when it names one of the ring.
  const e = opts.element && isElementName(opts.element.name) ? opts.element : undefined;
  const name = e ? e.name : M.element.name;
  return {
    id,
    ...unitSeed(snapshot, id, opts),
    // A colour that can't be read keeps the champion's own accent.
    element: e
      ? { name: e.name, color: normColor(e.color, M.element.color) }
      : { name: M.element.name, color: M.element.color },
    aiState: 'idle',
    aiTimer: 0,
    locked: null,
    focused: false,
    sleeping: false,
    curH: idleH,
    // What the champion paid on its last monitor travels with it; otherwise
    // the weapon of its element sets what a far catch costs.
    farCost:
      typeof opts.farCost === 'number' && opts.farCost >= 0 && Number.isFinite(opts.farCost)
        ? opts.farCost
        : farCostFor(name),
    projAngle: projectileArt(M).angle,
    region: `avatar_${id}`,
    display: displayName(M),
  };
}
