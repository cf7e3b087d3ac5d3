// Triangular level curve shared by scene and menu: each level needs BASE more
// kills than the one before.

export const BASE = 5;

export interface LevelProgress {
  level: number;
  /** Kills earned toward the next level. */
  into: number;
  /** Kills the whole level spans. */
  need: number;
  frac: number;
}

/** A kill count as the curve reads it: anything but a finite count ≥ 0 is 0. */
export function killCount(kills?: number | null): number {
  return typeof kills === 'number' && Number.isFinite(kills) && kills > 0 ? kills : 0;
}

export function levelFromKills(kills?: number | null): number {
  const k = killCount(kills);
  // Exact at every level start: 8k/BASE + 1 is then (2L - 1)^2.
  return Math.floor((Math.sqrt((8 * k) / BASE + 1) - 1) / 2) + 1;
}

export function killsForLevel(level: number): number {
  return (BASE * (level - 1) * level) / 2;
}

export function levelProgress(kills?: number | null): LevelProgress {
  const k = killCount(kills);
  const level = levelFromKills(k);
  const start = killsForLevel(level);
  const into = k - start;
  const need = killsForLevel(level + 1) - start;
  return { level, into, need, frac: need > 0 ? into / need : 0 };
}
