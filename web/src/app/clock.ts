// The page's one-second clock. Everything a page does once a second (the
// run time, the hit-region refresh, a pass of the loop while nothing is
// drawn or the team sleeps) runs on this one timer, so an idle page wakes once
// a second rather than once per chore: here each wake-up costs more than the
// chores it runs.

export const CLOCK_MS = 1000;

export interface SecondClock {
  /** Runs `fn` on every tick, after the chores added before it. */
  every(fn: () => void): void;
  /** Runs `fn` once, on the `ticks`-th tick from now (the next by default); the returned function cancels it. */
  next(fn: () => void, ticks?: number): () => void;
}

export interface ClockDeps {
  setInterval(fn: () => void, ms: number): unknown;
  /** A chore threw: the others still run. */
  failed(err: unknown): void;
}

export function createSecondClock(d: ClockDeps): SecondClock {
  const chores: (() => void)[] = [];
  let once: (() => void)[] = [];

  function run(fn: () => void): void {
    try {
      fn();
    } catch (err) {
      d.failed(err);
    }
  }

  d.setInterval(() => {
    for (const fn of chores) run(fn);
    // Taken first: a one-shot that asks again waits for the next tick.
    const due = once;
    once = [];
    for (const fn of due) run(fn);
  }, CLOCK_MS);

  return {
    every(fn) {
      chores.push(fn);
    },
    next(fn, ticks = 1) {
      let left = Math.max(1, Math.round(ticks));
      // Its own entry, so cancelling one request never drops another; it
      // waits out a tick by asking again for the next.
      const entry = (): void => {
        if (--left > 0) once.push(entry);
        else fn();
      };
      once.push(entry);
      return () => {
        once = once.filter((f) => f !== entry);
      };
    },
  };
}
