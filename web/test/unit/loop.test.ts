import { afterEach, describe, expect, it } from 'vitest';
import { createFrameLoop, IDLE_PASS_MS } from '../../src/loop';
import { frameHooks, S } from '../../src/scene';

function fakeClock() {
  const frames: Array<() => void> = [];
  const clock = { t: 0 };
  const tick = createFrameLoop({
    requestFrame: (cb) => frames.push(cb),
    now: () => clock.t,
    render: () => {},
  });
  // Runs the pending frame at time t (ms).
  const frameAt = (t: number) => {
    clock.t = t;
    frames.shift()!();
  };
  return { tick, frames, frameAt };
}

const offs: Array<() => void> = [];
afterEach(() => {
  offs.splice(0).forEach((off) => off());
  S.userIdle = 0;
  S.spawnTimer = 0;
});

describe('frame loop', () => {
  it('caps the step at 0.05 s after a stall and advances the clocks by it', () => {
    const dts: number[] = [];
    offs.push(frameHooks.add('spawn', (dt) => dts.push(dt)));
    const { tick, frameAt } = fakeClock();
    tick(); // first pass, at t = 0
    frameAt(16);
    frameAt(2016); // a two-second stall
    expect(dts[0]).toBe(0);
    expect(dts[1]).toBeCloseTo(0.016, 9);
    expect(dts[2]).toBe(0.05);
    expect(S.userIdle).toBeCloseTo(0.066, 9);
    expect(S.spawnTimer).toBeCloseTo(-0.066, 9);
  });

  it('runs the steps in frame order whatever order they joined in', () => {
    const order: string[] = [];
    for (const p of ['adventure', 'units', 'spawn', 'ribbon', 'targets'] as const) {
      offs.push(frameHooks.add(p, () => order.push(p)));
    }
    fakeClock().tick();
    expect(order).toEqual(['spawn', 'targets', 'units', 'ribbon', 'adventure']);
  });

  it('keeps running after a step throws', () => {
    offs.push(
      frameHooks.add('units', () => {
        throw new Error('bad unit');
      }),
    );
    const { tick, frames } = fakeClock();
    expect(() => tick()).toThrow('bad unit');
    expect(frames).toHaveLength(1);
  });

  it('runs on the slow timer while the scene is empty and back on frames once it is not', () => {
    let empty = true;
    const frames: Array<() => void> = [];
    const timers: Array<[() => void, number]> = [];
    const passes: number[] = [];
    offs.push(frameHooks.add('spawn', (dt) => passes.push(dt)));
    const tick = createFrameLoop({
      requestFrame: (cb) => frames.push(cb),
      setTimer: (cb, ms) => timers.push([cb, ms]),
      now: () => passes.length * 250,
      render: () => {},
      idle: () => empty,
    });
    tick();
    expect(frames).toHaveLength(0);
    expect(timers).toEqual([[tick, IDLE_PASS_MS]]);
    empty = false; // something was added between passes
    timers.shift()![0]();
    expect(frames).toHaveLength(1);
    expect(timers).toHaveLength(0);
    expect(passes).toEqual([0, 0.05]); // the slow pass still advances by at most the cap
  });
});

