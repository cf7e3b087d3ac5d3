import { describe, expect, it } from 'vitest';
import { ASLEEP_FPS, FIGHT_FPS } from '../app/pacing';
import { driftPhase, easeFill, FILL_EASE_SEC, sleepMark, Z_DRIFT_SEC } from './dom';

describe('easeFill', () => {
  it.each([
    { name: 'no time keeps what shows', shown: 80, target: 20, dt: 0, want: 80 },
    { name: 'a whole ease lands on the value', shown: 80, target: 20, dt: FILL_EASE_SEC, want: 20 },
    { name: 'a long pass (asleep) lands on it too', shown: 0, target: 100, dt: 1, want: 100 },
    { name: 'within half a percent it lands', shown: 50.3, target: 50, dt: 0.01, want: 50 },
    { name: 'a negative step changes nothing', shown: 30, target: 60, dt: -1, want: 30 },
  ])('$name', ({ shown, target, dt, want }) => expect(easeFill(shown, target, dt)).toBe(want));

  it('closes most of the gap each fight-paced frame without overshooting', () => {
    let shown = 100;
    const seen: number[] = [];
    for (let i = 0; i < 10 && shown !== 0; i++) seen.push((shown = easeFill(shown, 0, 1 / 15)));
    expect(seen[0]).toBeLessThan(50);
    expect(seen.every((v) => v >= 0)).toBe(true);
    expect(seen.length).toBeLessThanOrEqual(6);
    expect(shown).toBe(0);
  });
});

describe('the sleep mark', () => {
  it.each([
    {
      name: 'at the fight pace it follows the clock',
      dt: 1 / FIGHT_FPS,
      passes: 12,
      want: (12 / FIGHT_FPS / Z_DRIFT_SEC) % 1,
    },
    { name: 'a whole drift wraps round', dt: Z_DRIFT_SEC / 4, passes: 4, want: 0 },
  ])('$name', ({ dt, passes, want }) => {
    let t = 0;
    for (let i = 0; i < passes; i++) t = driftPhase(t, dt);
    expect(t).toBeCloseTo(want, 9);
  });

  it('at the sleeping pace still rises between the wraps, never seeming to sink', () => {
    // Each pass shows the mark higher than the last, unless it has started a new drift.
    let t = 0;
    let wraps = 0;
    for (let i = 0; i < 20; i++) {
      const next = driftPhase(t, 1 / ASLEEP_FPS);
      if (next < t) wraps++;
      else expect(sleepMark(next).y).toBeLessThan(sleepMark(t).y);
      t = next;
    }
    // Rising takes a few passes: wrapping at most passes would read as a sinking mark.
    expect(wraps).toBeLessThanOrEqual(10);
  });
});
