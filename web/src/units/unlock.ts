// Unlocking a champion while the page runs, its rising reveal, and the roster
// report the menu builds its team from.

import type { Role } from '../types';
import { isChampionId } from '../champions/roster';
import type { ChampionId, CompanionBus } from '../companionBus';

/** After this long a reveal ends even if its clips never report back. */
export const REVEAL_SAFETY_MS = 4800;
/** The pale gold of the reveal's second burst. */
export const REVEAL_GLOW = 0xf6e6b8;

type Bus = Pick<CompanionBus, 'emit'>;

/** Sends the owned list (a copy), the active champion and whether onboarding is due. */
export function emitRosterState(owned: readonly ChampionId[], b: Bus, active: ChampionId): void {
  b.emit('roster-state', {
    owned: [...owned],
    active,
    needsOnboard: owned.length === 0,
  });
}

export interface RevealUnit {
  aiState: string;
  locked: unknown;
  element: { color: number };
  champ: {
    onFinish: ((role: Role) => void) | null;
    play(role: Role, fade?: number): void;
  };
}

/**
 * Plays ascend, then celebrate, then back to idle; the AI leaves the unit alone
 * meanwhile. `burst` draws one burst at the unit's chest in the given colour.
 */
export function startReveal(
  u: RevealUnit,
  burst: (u: RevealUnit, color: number) => void,
  later: (fn: () => void, ms: number) => unknown = setTimeout,
): void {
  u.aiState = 'reveal';
  u.locked = null;
  const champ = u.champ;
  champ.onFinish = (role) => {
    if (role === 'ascend') {
      champ.play('celebrate', 0.2);
    } else if (role === 'celebrate') {
      champ.onFinish = null;
      u.aiState = 'idle';
      champ.play('idle', 0.5);
    }
  };
  champ.play('ascend', 0.15);
  try {
    burst(u, u.element.color);
    burst(u, REVEAL_GLOW);
  } catch {
    // The reveal reads fine without its sparkle.
  }
  // A missing or never-finishing clip must not leave the unit out of the AI.
  later(() => {
    if (u.aiState !== 'reveal') return;
    champ.onFinish = null;
    u.aiState = 'idle';
  }, REVEAL_SAFETY_MS);
}

export interface UnlockDeps {
  /** The owned list, appended to in place. */
  owned: ChampionId[];
  /** Owned (paid for) but not yet shown: a held unlock waits here for its reveal. */
  held: Set<ChampionId>;
  mountUnit(id: ChampionId): Promise<unknown>;
  /** This window's unit of `id` now; a mount's own result may be stale. */
  findUnit(id: ChampionId): RevealUnit | undefined;
  placeUnplacedOnRibbon(): void;
  startReveal(u: RevealUnit): void;
  save(): void;
  bus: Bus;
  warn?: (...args: unknown[]) => void;
}

/**
 * Handles `unlock-champion`: owns the champion and saves that at once, then
 * deploys it and plays its reveal. With `hold` the champion is owned and saved
 * but shown only when the same id comes again without it. Missing, unknown and
 * already shown ids are ignored. A failed mount leaves the champion owned (it
 * deploys at the next start) and skips the rest.
 */
export async function unlockChampion(detail: unknown, deps: UnlockDeps): Promise<void> {
  const d = detail as { id?: unknown; hold?: unknown } | null | undefined;
  const id = d?.id;
  if (!isChampionId(id)) return;
  const hold = d?.hold === true;
  if (deps.owned.includes(id)) {
    // Only a held champion is still to be shown.
    if (hold || !deps.held.delete(id)) return;
  } else {
    // Owned before the load, so a repeated request during it is ignored, and
    // saved before it, so a reload or quit meanwhile keeps what was paid for.
    deps.owned.push(id);
    deps.save();
    if (hold) {
      deps.held.add(id);
      return;
    }
  }
  const b = deps.bus;
  try {
    await deps.mountUnit(id);
  } catch (e) {
    (deps.warn ?? console.warn)('unlock failed', e);
    return;
  }
  b.emit('switch-champion', id);
  deps.placeUnplacedOnRibbon();
  const u = deps.findUnit(id);
  if (u) deps.startReveal(u);
  deps.save();
  emitRosterState(deps.owned, b, id);
}
