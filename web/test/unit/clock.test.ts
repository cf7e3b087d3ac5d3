import { describe, expect, it } from 'vitest';
import { CLOCK_MS, createSecondClock } from '../../src/app/clock';

function rig() {
  const ticks: (() => void)[] = [];
  const periods: number[] = [];
  const errors: unknown[] = [];
  const clock = createSecondClock({
    setInterval: (fn, ms) => {
      ticks.push(fn);
      periods.push(ms);
    },
    failed: (err) => errors.push(err),
  });
  return { clock, errors, periods, tick: () => ticks.forEach((fn) => fn()) };
}

describe('second clock', () => {
  it('is one timer that runs each chore every tick, in order, past one that throws', () => {
    const r = rig();
    const seen: string[] = [];
    r.clock.every(() => seen.push('a'));
    r.clock.every(() => {
      throw new Error('broken chore');
    });
    r.clock.every(() => seen.push('c'));
    r.tick();
    r.tick();
    expect(r.periods).toEqual([CLOCK_MS]);
    expect(seen).toEqual(['a', 'c', 'a', 'c']);
    expect(r.errors).toHaveLength(2);
  });

  it('runs a one-shot on the next tick only, a cancelled one never', () => {
    const r = rig();
    const seen: string[] = [];
    const again = (): void => {
      seen.push('again');
      r.clock.next(again); // asked during a tick: waits for the next
    };
    r.clock.next(again);
    const cancel = r.clock.next(() => seen.push('cancelled'));
    r.clock.next(() => seen.push('kept'));
    cancel();
    r.tick();
    expect(seen).toEqual(['again', 'kept']);
    r.tick();
    expect(seen).toEqual(['again', 'kept', 'again']);
  });

  it('runs a one-shot asked for n ticks on the nth; cancelled midway, never', () => {
    const r = rig();
    const seen: string[] = [];
    r.clock.next(() => seen.push('third'), 3);
    const cancel = r.clock.next(() => seen.push('cancelled'), 3);
    r.tick();
    cancel();
    r.tick();
    expect(seen).toEqual([]);
    r.tick();
    r.tick();
    expect(seen).toEqual(['third']);
  });
});
