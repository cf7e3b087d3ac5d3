// Which champion is active: the one last grabbed, clicked or picked in the
// menu. It has one owner, changed only by the bus's `switch-champion` (the
// scene and the menu alike send it) and read through `get`.

import { isChampionId } from './champions/roster';
import type { ChampionId, CompanionBus } from './companionBus';

export interface ActiveChampion {
  get(): ChampionId;
}

/** Subscribes at once: create it before anything that may switch. */
export function trackActiveChampion(bus: Pick<CompanionBus, 'on'>, first: ChampionId = 'archer'): ActiveChampion {
  let active = first;
  bus.on((type, detail) => {
    if (type === 'switch-champion' && isChampionId(detail)) active = detail;
  });
  return { get: () => active };
}
