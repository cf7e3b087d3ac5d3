// Shared pacing: per-champion pace plus fresh jitter per phase, so several
// champions never settle into firing on the same frame.

/** A uniform source in [0, 1). */
export type Rand = () => number;

/** Global liveliness; scales every jitter spread. */
export const CHAOS = 1;

// Never fire instantly, however small the base delay.
const MIN_DELAY = 0.3;

export function jitter(base: number, frac?: number, rand: Rand = Math.random): number {
  const span = (frac ?? 0) * CHAOS;
  const f = 1 + (2 * rand() - 1) * span;
  return Math.max(MIN_DELAY, base * f);
}

export function rollTempo(baseTempo?: number, rand: Rand = Math.random): number {
  const t = (baseTempo || 1) * (0.9 + 0.25 * rand());
  return Math.min(1.5, Math.max(0.6, t));
}

export function animVary(rand: Rand = Math.random): number {
  return 0.92 + 0.16 * rand();
}
