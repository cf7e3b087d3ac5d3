// The frame loop: one pass per animation frame with a capped step, so a stalled
// or throttled window never makes the world jump; an empty window runs on a
// slow timer instead.

/** Longest step the world takes in one animation frame, in seconds. */
export const DT_MAX = 0.05;
/** The slow pass's period while idle. */
export const IDLE_PASS_MS = 250;
/** A slow pass counts its full time, but a stalled timer no more than this. */
export const IDLE_DT_MAX = 1;

/** Seconds since the previous frame, never more than `max` and never negative. */
export function frameDt(nowMs: number, prevMs: number, max = DT_MAX): number {
  const dt = (nowMs - prevMs) / 1000;
  if (!(dt > 0)) return 0;
  return Math.min(max, dt);
}

export interface LoopDeps {
  /** One frame of the page: the world's steps and the draw. */
  frame(dt: number): void;
  requestFrame: (cb: () => void) => void;
  now: () => number;
  /**
   * True while nothing can move by itself (an empty scene): the loop then runs
   * on a slow timer instead of every animation frame, so an overlay with
   * nothing on it costs next to nothing. Events that add things still land at
   * once; the loop is back on animation frames by the next slow pass.
   */
  idle?: () => boolean;
  setTimer?: (cb: () => void, ms: number) => void;
}

/** Returns `tick`; the first call runs a pass at dt 0 and arms the loop. */
export function createFrameLoop(deps: LoopDeps): () => void {
  let prev: number | null = null;
  // Whether this pass was the slow timer's: its step is meant to be long.
  let slow = false;
  function tick(): void {
    const thisSlow = slow;
    // Next pass first, so a throwing step can't stop the loop.
    slow = Boolean(deps.idle?.() && deps.setTimer);
    if (slow) deps.setTimer?.(tick, IDLE_PASS_MS);
    else deps.requestFrame(tick);
    const t = deps.now();
    const dt = prev === null ? 0 : frameDt(t, prev, thisSlow ? IDLE_DT_MAX : DT_MAX);
    prev = t;
    deps.frame(dt);
  }
  return tick;
}
