import { describe, expect, it } from 'vitest';
import { createSecondClock } from '../../src/app/clock';
import { createFrame, DT_MAX } from '../../src/app/frame';
import { createIdleState } from '../../src/idle';
import { createFrameLoop, frameDt } from '../../src/app/loop';
import type { Pace } from '../../src/app/pacing';
import { createSim } from '../../src/sim';
import { makeUnit } from '../fixtures/sim';

/** A loop over fake time: display frames and timers run only when the test says. */
function rig(pace: Pace = { intervalMs: 0, draw: true }, withClock = false) {
  const clock = { t: 0, pace };
  // The page's second clock, ticked by the test.
  const secondTicks: (() => void)[] = [];
  const second = withClock
    ? createSecondClock({
        setInterval: (fn) => secondTicks.push(fn),
        failed: (err) => {
          throw err;
        },
      })
    : undefined;
  const frames: Array<() => void> = [];
  const timers = new Map<number, [() => void, number]>();
  let nextTimer = 1;
  const passes: [dt: number, draw: boolean][] = [];
  let throwNext = false;
  const hooks = { duringPass: () => {} };
  const loop = createFrameLoop({
    frame: (dt, draw) => {
      passes.push([dt, draw]);
      hooks.duringPass();
      if (throwNext) {
        throwNext = false;
        throw new Error('bad unit');
      }
    },
    pace: () => clock.pace,
    requestFrame: (cb) => frames.push(cb),
    setTimer: (cb, ms) => {
      timers.set(nextTimer, [cb, ms]);
      return nextTimer++;
    },
    clearTimer: (h) => timers.delete(h as number),
    now: () => clock.t,
    clock: second,
  });
  return {
    loop,
    set duringPass(fn: () => void) {
      hooks.duringPass = fn;
    },
    clock,
    frames,
    timers,
    passes,
    throwOnce: () => void (throwNext = true),
    /** Runs the pending display frame at t ms. */
    frameAt(t: number) {
      clock.t = t;
      frames.shift()!();
    },
    /** Ticks the second clock at t ms. */
    secondAt(t: number) {
      clock.t = t;
      secondTicks[0]!();
    },
    /** Runs the only pending timer at t ms. */
    timerAt(t: number) {
      clock.t = t;
      const [id, [cb]] = [...timers][0]!;
      timers.delete(id);
      cb();
    },
  };
}

describe('frame loop', () => {
  it('at full rate runs on display frames and caps a stalled one at DT_MAX', () => {
    const r = rig();
    r.loop.start(); // first pass, at t = 0
    r.frameAt(16);
    r.frameAt(2016); // a two-second stall
    expect(r.passes).toEqual([
      [0, true],
      [0.016, true],
      [DT_MAX, true],
    ]);
    expect(r.timers.size).toBe(0);
  });

  it('a quiet pass waits on a timer, draws nothing and counts its whole wait', () => {
    const r = rig({ intervalMs: 250, draw: false });
    r.loop.start();
    expect([...r.timers.values()].map(([, ms]) => ms)).toEqual([250]);
    r.timerAt(250);
    expect(r.passes).toEqual([
      [0, false],
      [0.25, false],
    ]);
    expect(r.frames).toHaveLength(0);
  });

  it('a paced drawing pass waits, then lines up with a display frame', () => {
    const r = rig({ intervalMs: 200, draw: true });
    r.loop.start();
    r.timerAt(200);
    expect(r.passes).toHaveLength(1);
    expect(r.frames).toHaveLength(1);
    r.frameAt(210);
    expect(r.passes[1]).toEqual([0.21, true]);
  });

  it('a wake cancels the wait and runs on the next display frame, once', () => {
    const r = rig({ intervalMs: 250, draw: false });
    r.loop.start();
    r.clock.pace = { intervalMs: 0, draw: true }; // something to show now
    r.loop.wake();
    r.loop.wake();
    expect(r.timers.size).toBe(0);
    expect(r.frames).toHaveLength(1);
    r.frameAt(40);
    expect(r.passes[1]).toEqual([0.04, true]);
  });

  it('a wake during a pass leaves one pass pending, not a frame and a timer', () => {
    const r = rig({ intervalMs: 250, draw: false });
    r.duringPass = () => r.loop.wake(); // a draw asked for while the pass runs
    r.loop.start();
    expect(r.frames).toHaveLength(1);
    expect(r.timers.size).toBe(0);
  });

  it.each([
    // pace, rides the clock
    [{ intervalMs: 1000, draw: false }, true],
    [{ intervalMs: 1000, draw: true }, true],
    [{ intervalMs: 66, draw: true }, false],
  ])('with the second clock, a %o wait rides it: %s', (pace, rides) => {
    const r = rig(pace, true);
    r.loop.start();
    expect(r.timers.size).toBe(rides ? 0 : 1);
    if (!rides) return;
    r.secondAt(1000);
    if (pace.draw) r.frameAt(1010);
    expect(r.passes[1]).toEqual([pace.draw ? 1.01 : 1, pace.draw]);
    r.secondAt(2000); // asked again by the pass, not run twice by one tick
    expect(r.passes).toHaveLength(pace.draw ? 2 : 3);
  });

  it('a two-second wait rides two ticks of the clock and counts its whole time', () => {
    const r = rig({ intervalMs: 2000, draw: true }, true);
    r.loop.start();
    r.secondAt(1000);
    expect(r.frames).toHaveLength(0);
    r.secondAt(2000);
    r.frameAt(2010);
    expect(r.passes).toEqual([
      [0, true],
      [2.01, true],
    ]);
    expect(r.timers.size).toBe(0);
  });

  it('a wake cancels the wait on the clock', () => {
    const r = rig({ intervalMs: 1000, draw: false }, true);
    r.loop.start();
    r.clock.pace = { intervalMs: 66, draw: true };
    r.loop.wake();
    r.frameAt(30);
    r.secondAt(1000);
    expect(r.passes).toEqual([
      [0, false],
      [0.03, true],
    ]);
    expect(r.timers.size).toBe(1);
  });

  it('keeps running after a pass throws', () => {
    const r = rig();
    r.throwOnce();
    expect(() => r.loop.start()).toThrow('bad unit');
    expect(r.frames).toHaveLength(1);
  });
});

describe('frameDt', () => {
  it.each([
    ['a normal frame', 1000, 1016, 0.016],
    ['a two-second stall', 1000, 3000, DT_MAX],
    ['a clock that went backwards', 1000, 900, 0],
  ])('%s', (_name, prev, now, want) => {
    expect(frameDt(now, prev)).toBeCloseTo(want, 9);
  });
});

describe('one frame', () => {
  function parts() {
    const order: string[] = [];
    const idle = createIdleState();
    const sim = createSim({ idle });
    const frame = createFrame({
      idle,
      sim,
      mirror: () => order.push('mirror'),
      units: {
        animate: () => order.push('animate'),
        hover: () => order.push('hover'),
        placeHitBoxes: () => order.push('hit boxes'),
      },
      hudOrder: () => order.push('hud order'),
      render: () => order.push('render'),
    });
    return { order, idle, sim, frame };
  }

  it('advances the clocks, then runs the page steps in reading order, the draw last', () => {
    const { order, idle, sim, frame } = parts();
    frame(0.04);
    expect(order).toEqual(['mirror', 'animate', 'hover', 'hit boxes', 'hud order', 'render']);
    expect(idle.userIdle).toBeCloseTo(0.04, 9);
    expect(sim.spawnTimer).toBeCloseTo(-0.04, 9);
  });

  it('moves the game of a long pass in slices and leaves the page alone when not drawing', () => {
    const { order, sim, frame } = parts();
    sim.units.push(makeUnit());
    // Each slice may spawn once its timer has run out (every 0.09 s here): one
    // step of 0.25 s would spawn one target.
    sim.rand = () => 0;
    sim.dev.gameSpeed = 10;
    frame(0.25, false);
    expect(order).toEqual([]);
    expect(sim.targets.length).toBeGreaterThan(1);
  });
});
