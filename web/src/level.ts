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

export function levelFromKills(kills?: number | null): number {
  const k = kills ?? 0;
  // Exact at every level start: 8k/BASE + 1 is then (2L - 1)^2.
  return Math.floor((Math.sqrt((8 * k) / BASE + 1) - 1) / 2) + 1;
}

export function killsForLevel(level: number): number {
  return (BASE * (level - 1) * level) / 2;
}

export function levelProgress(kills?: number | null): LevelProgress {
  const k = kills ?? 0;
  const level = levelFromKills(k);
  const start = killsForLevel(level);
  const into = k - start;
  const need = killsForLevel(level + 1) - start;
  return { level, into, need, frac: need > 0 ? into / need : 0 };
}
