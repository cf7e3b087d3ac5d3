// The home window's start-up deploy of the owned team.

import type { ChampionId } from '../companionBus';

export interface DeployDeps {
  owned: readonly ChampionId[];
  mountUnit(id: ChampionId): Promise<unknown>;
  /** `champion-stats` for the units now here. */
  reportStats(): void;
  placeUnplacedOnRibbon(): void;
  emitRosterState(): void;
  /** Re-applies visibility when peek mode is on, so the newcomers hide too. */
  afterDeploy?(): void;
  error?: (...args: unknown[]) => void;
}

/**
 * Mounts the owned champions one after another, in owned order, then reports.
 * A failure stops the deploy there: later champions stay unmounted and no
 * roster report goes out (the menu still gets one on `request-roster`).
 * Returns whether the deploy completed.
 */
export async function deployOwned(deps: DeployDeps): Promise<boolean> {
  // A copy: an unlock during the deploy appends to the list and mounts its own unit.
  const ids = [...deps.owned];
  try {
    for (const id of ids) await deps.mountUnit(id);
    deps.reportStats();
    deps.placeUnplacedOnRibbon();
    deps.emitRosterState();
    deps.afterDeploy?.();
    return true;
  } catch (e) {
    (deps.error ?? console.error)('deploy failed', e);
    return false;
  }
}
