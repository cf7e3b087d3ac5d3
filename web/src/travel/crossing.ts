// Asking the host to take a champion across a seam. The drag waits on the
// answer with the whole window captured, so an answer that never comes must
// not hold it for ever: after a second it counts as a refusal.

import type { TravelState } from '../bridge';
import type { CrossDir } from '../units/drag';
import { LIFT_MAX } from '../world';
import { dragState, type TravellingUnit } from './state';

export const CROSS_TIMEOUT_MS = 1000;

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const pageTimers: Timers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

/**
 * True only when the host answered true in time. A failed call or one past
 * the time-out is logged as "cross_drag failed" and counts as false.
 */
export function askToCross(
  call: () => Promise<unknown>,
  opts: { timeoutMs?: number; timers?: Timers; warn?: (...args: unknown[]) => void } = {},
): Promise<boolean> {
  const timers = opts.timers ?? pageTimers;
  const warn = opts.warn ?? console.warn;
  const ms = opts.timeoutMs ?? CROSS_TIMEOUT_MS;
  return new Promise<boolean>((resolve) => {
    let settled = false;
    const settle = (ok: boolean, err?: unknown): void => {
      if (settled) return;
      settled = true;
      timers.clearTimeout(timer);
      if (err !== undefined) warn('cross_drag failed', err);
      resolve(ok);
    };
    const timer = timers.setTimeout(() => settle(false, new Error(`no answer within ${ms} ms`)), ms);
    let answer: Promise<unknown>;
    try {
      answer = call();
    } catch (err) {
      settle(false, err);
      return;
    }
    answer.then(
      (v) => settle(v === true),
      (err: unknown) => settle(false, err ?? new Error('rejected')),
    );
  });
}

/** The `cross_drag` command: the champion's state and where on the edge it left. */
export type CrossDrag = (args: { dir: CrossDir; payload: TravelState; entryFracY: number }) => Promise<unknown>;

/**
 * The drag's edge hook: hands the champion to the neighbour on `dir`; true
 * once the host has taken it. It needs only the host, so it exists before the
 * units whose drags call it.
 */
export function createCrossing(
  crossDrag: CrossDrag,
  opts: { timers?: Timers; warn?: (...args: unknown[]) => void } = {},
): (u: TravellingUnit, dir: CrossDir) => Promise<boolean> {
  return (u, dir) => {
    const payload = dragState(u);
    const entryFracY = u.liftFrac / LIFT_MAX;
    return askToCross(() => crossDrag({ dir, payload, entryFracY }), opts);
  };
}
