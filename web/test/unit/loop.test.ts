import { describe, expect, it } from 'vitest';
import { createFrame } from '../../src/frame';
import { createIdleState } from '../../src/idle';
import { createFrameLoop, DT_MAX, frameDt, IDLE_PASS_MS } from '../../src/loop';
import { createSim } from '../../src/sim';

function fakeClock() {
  const frames: Array<() => void> = [];
  const dts: number[] = [];
  const clock = { t: 0 };
  const tick = createFrameLoop({
    frame: (dt) => dts.push(dt),
    requestFrame: (cb) => frames.push(cb),
    now: () => clock.t,
  });
  // Runs the pending frame at time t (ms).
  const frameAt = (t: number) => {
    clock.t = t;
    frames.shift()!();
  };
  return { tick, frames, frameAt, dts };
}

describe('frame loop', () => {
  it('caps the step at 0.05 s after a stall', () => {
    const { tick, frameAt, dts } = fakeClock();
    tick(); // first pass, at t = 0
    frameAt(16);
    frameAt(2016); // a two-second stall
    expect(dts[0]).toBe(0);
    expect(dts[1]).toBeCloseTo(0.016, 9);
    expect(dts[2]).toBe(0.05);
  });

  it('keeps running after a frame throws', () => {
    const frames: Array<() => void> = [];
    const tick = createFrameLoop({
      frame: () => {
        throw new Error('bad unit');
      },
      requestFrame: (cb) => frames.push(cb),
      now: () => 0,
    });
    expect(() => tick()).toThrow('bad unit');
    expect(frames).toHaveLength(1);
  });

  it('runs on the slow timer while the scene is empty, counting each slow pass in full, and back on frames once it is not', () => {
    let empty = true;
    let t = 0;
    const frames: Array<() => void> = [];
    const timers: Array<[() => void, number]> = [];
    const passes: number[] = [];
    const tick = createFrameLoop({
      frame: (dt) => passes.push(dt),
      requestFrame: (cb) => frames.push(cb),
      setTimer: (cb, ms) => timers.push([cb, ms]),
      now: () => t,
      idle: () => empty,
    });
    tick();
    expect(frames).toHaveLength(0);
    expect(timers).toEqual([[tick, IDLE_PASS_MS]]);
    t = 250;
    timers.shift()![0]();
    expect(passes).toEqual([0, 0.25]); // idle and spawn clocks keep real time
    empty = false; // something was added between passes
    t = 500;
    timers.shift()![0]();
    expect(frames).toHaveLength(1);
    expect(timers).toHaveLength(0);
    t = 2500; // a stalled animation frame is still capped
    frames.shift()!();
    expect(passes).toEqual([0, 0.25, 0.25, DT_MAX]);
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
  it('advances the clocks, then runs the page steps in reading order, the draw last', () => {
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
    frame(0.04);
    expect(order).toEqual(['mirror', 'animate', 'hover', 'hit boxes', 'hud order', 'render']);
    expect(idle.userIdle).toBeCloseTo(0.04, 9);
    expect(sim.spawnTimer).toBeCloseTo(-0.04, 9);
  });
});
