// The game waits while its overlay stands aside for a full-screen application
// (the home window's while any overlay does): nothing falls, flies or dies
// while the user cannot watch it.

import type { LoopDeps } from './loop';
import { QUIET_PASS_MS } from './pacing';

export interface Pause {
  paused: boolean;
}

export function createPause(): Pause {
  return { paused: false };
}

/** Applies a `step-aside` payload; true when the pause changed. A malformed one changes nothing. */
export function applyStepAside(pause: Pause, payload: unknown): boolean {
  const paused = payload && typeof payload === 'object' ? (payload as { paused?: unknown }).paused : undefined;
  if (typeof paused !== 'boolean' || paused === pause.paused) return false;
  pause.paused = paused;
  return true;
}

/** The loop's frame and pace, held still while paused: no game step, no draw, a slow timer. */
export function pausable<D extends Pick<LoopDeps, 'frame' | 'pace'>>(deps: D, pause: Pause): D {
  return {
    ...deps,
    frame: (dt, draw) => {
      if (!pause.paused) deps.frame(dt, draw);
    },
    pace: () => (pause.paused ? { intervalMs: QUIET_PASS_MS, draw: false } : deps.pace()),
  };
}
