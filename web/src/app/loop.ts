// The frame loop: runs the page's frame at the pace what shows needs, on the
// display's frames when it draws and on a timer when it only keeps the clocks.
// A change the user should see at once (a drag, a menu request, the world
// shown again) wakes it before its timer runs out.

import { CLOCK_MS, type SecondClock } from './clock';
import { DT_MAX } from './frame';
import { FULL_RATE_MS, type Pace } from './pacing';

/** A deliberately long pass counts its full time, but a stalled timer no more than this. */
export const IDLE_DT_MAX = 3;

/** Seconds since the previous pass, never more than `max` and never negative. */
export function frameDt(nowMs: number, prevMs: number, max = DT_MAX): number {
  const dt = (nowMs - prevMs) / 1000;
  if (!(dt > 0)) return 0;
  return Math.min(max, dt);
}

export interface LoopDeps {
  /** One pass of the page; `draw` false runs the clocks and the game unseen. */
  frame(dt: number, draw: boolean): void;
  /** What the page needs now. */
  pace(): Pace;
  requestFrame(cb: () => void): void;
  setTimer(cb: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  now(): number;
  /** The page's one-second clock: a wait of a second or more rides it (whole ticks) instead of a timer of its own. */
  clock?: Pick<SecondClock, 'next'>;
}

export interface FrameLoop {
  /** Runs the first pass at dt 0 and keeps the loop going. */
  start(): void;
  /** Runs the next pass on the next display frame instead of after its wait. */
  wake(): void;
}

export function createFrameLoop(d: LoopDeps): FrameLoop {
  let prev: number | null = null;
  // Cancels the wait for the coming pass (a timer or the clock), if one is set.
  let cancelWait: (() => void) | null = null;
  let framePending = false;
  // The wait the coming pass was scheduled after, in ms: its step may be that long.
  let expected = 0;

  function onFrame(): void {
    framePending = false;
    tick();
  }

  function requestFrame(): void {
    if (framePending) return;
    framePending = true;
    d.requestFrame(onFrame);
  }

  function tick(): void {
    cancelWait = null;
    const t = d.now();
    // A dropped display frame is capped at DT_MAX; a pass that was meant to wait counts its wait.
    const cap = Math.min(IDLE_DT_MAX, Math.max(DT_MAX, (2 * expected) / 1000));
    const dt = prev === null ? 0 : frameDt(t, prev, cap);
    prev = t;
    try {
      d.frame(dt, d.pace().draw);
    } finally {
      // Even after a throwing frame, so one bad step can't stop the loop.
      schedule(t);
    }
  }

  function schedule(passStart: number): void {
    // Woken during the pass: the next display frame is already asked for.
    if (framePending) return;
    const p = d.pace();
    expected = p.intervalMs;
    if (p.intervalMs <= FULL_RATE_MS) {
      requestFrame();
      return;
    }
    // A drawing pass waits, then lines up with a display frame.
    const then = p.draw ? requestFrameFromTimer : tick;
    if (d.clock && p.intervalMs >= CLOCK_MS) {
      cancelWait = d.clock.next(then, p.intervalMs / CLOCK_MS);
      return;
    }
    const timer = d.setTimer(then, Math.max(0, p.intervalMs - (d.now() - passStart)));
    cancelWait = () => d.clearTimer(timer);
  }

  function requestFrameFromTimer(): void {
    cancelWait = null;
    requestFrame();
  }

  return {
    start: tick,
    wake() {
      if (framePending) return;
      cancelWait?.();
      cancelWait = null;
      requestFrame();
    },
  };
}
