// The frame loop: one pass per animation frame with a capped step, so a stalled
// or throttled window never makes the world jump.

import { frameHooks, S } from './scene';
import { DT_MAX, frameDt } from './world';

/** One pass of the world: the clocks, then every frame hook in order. */
export function advance(dt: number): void {
  const step = Math.min(DT_MAX, Math.max(0, dt));
  S.userIdle += step;
  S.spawnTimer -= step;
  frameHooks.run(step);
}

export interface LoopDeps {
  requestFrame: (cb: () => void) => void;
  now: () => number;
  /** Draws the frame after the world has advanced. */
  render: () => void;
  /**
   * True while nothing can move by itself (an empty scene): the loop then runs
   * on a slow timer instead of every animation frame, so an overlay with
   * nothing on it costs next to nothing. Events that add things still land at
   * once; the loop is back on animation frames by the next slow pass.
   */
  idle?: () => boolean;
  setTimer?: (cb: () => void, ms: number) => void;
}

/** The slow pass's period while idle. */
export const IDLE_PASS_MS = 250;

/** Returns `tick`; the first call runs a pass at dt 0 and arms the loop. */
export function createFrameLoop(deps: LoopDeps): () => void {
  let prev: number | null = null;
  function tick(): void {
    // Next pass first, so a throwing step can't stop the loop.
    if (deps.idle?.() && deps.setTimer) deps.setTimer(tick, IDLE_PASS_MS);
    else deps.requestFrame(tick);
    const t = deps.now();
    const dt = prev === null ? 0 : frameDt(t, prev);
    prev = t;
    advance(dt);
    deps.render();
  }
  return tick;
}
