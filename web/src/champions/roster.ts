import { ELEMENT_COLORS, NATURE_ACCENT } from '../elements';
import { animDir, modelPath } from '../sprites';
import { archer } from './archer';
import type { ChampionManifest, ProjectileArt } from './archer';
import { CHAMPION_IDS, type ChampionId, type ElementName } from '../types';

export { archer };
export { CHAMPION_IDS };
export type { ChampionId, ChampionManifest, ElementName };

// Nature is deliberately greener here than in the target and menu tables:
// it is the archer's own starting accent.
export const ELEMENT_COLOR: Readonly<Record<ElementName, number>> = {
  ...ELEMENT_COLORS,
  Nature: NATURE_ACCENT,
};

// Mean crown height over each model's idle clip at scale 1. Measured from the
// shipped art by `npm run measure-height`; re-measure whenever a model changes.
export const NORM: Readonly<Record<ChampionId, number>> = {
  archer: 1.668,
  mage: 1.525,
  wizard: 1.718,
  rogue: 1.472,
};

export function mk(
  id: ChampionId,
  elementName: ElementName,
  projectile: ProjectileArt,
  tempo: number,
): ChampionManifest {
  // Shallow copy on purpose: `roles` and `jitterFrac` stay shared.
  return {
    ...archer,
    name: id,
    dir: animDir(id),
    model: modelPath(id),
    normHeight: NORM[id],
    element: { name: elementName, color: ELEMENT_COLOR[elementName] },
    projectile,
    tempo,
  };
}

export const roster: Readonly<Record<ChampionId, ChampionManifest>> = {
  archer: { ...archer, normHeight: NORM.archer },
  mage: mk('mage', 'Arcane', { sprite: 'magic', angle: 0 }, 1.05),
  wizard: mk('wizard', 'Arcane', { sprite: 'lightning', angle: 0 }, 1.3),
  // The knife art points tip down-left.
  rogue: mk('rogue', 'Storm', { sprite: 'knife', angle: -0.75 * Math.PI }, 0.75),
};

export function isChampionId(id: unknown): id is ChampionId {
  return typeof id === 'string' && Object.hasOwn(roster, id);
}

/** The HUD name: `display`, else the id with a capital first letter. */
export function displayName(m: Pick<ChampionManifest, 'name' | 'display'>): string {
  return m.display ?? m.name.charAt(0).toUpperCase() + m.name.slice(1);
}
