import { describe, expect, it } from 'vitest';
import { animVary, CHAOS, jitter, rollTempo } from './timing';
import { roster } from './champions/roster';

const fixed = (r: number) => () => r;
const JUST_BELOW_1 = 1 - 2 ** -40;

describe('jitter', () => {
  it.each([
    { base: 1, frac: 0.5, r: 0, want: 0.5 },
    { base: 1, frac: 0.5, r: 0.5, want: 1 },
    { base: 1, frac: 0.5, r: JUST_BELOW_1, want: 1.5 },
    { base: 1, frac: undefined, r: 0, want: 1 },
    { base: 1, frac: undefined, r: JUST_BELOW_1, want: 1 },
    { base: 0.2, frac: 0, r: 0.7, want: 0.3 },
    { base: 0.4, frac: 0.5, r: 0, want: 0.3 }, // floor binds: 0.2 -> 0.3
    { base: 2, frac: 0, r: 0.99, want: 2 },
  ])('jitter($base, $frac) with r=$r is $want', ({ base, frac, r, want }) => {
    expect(jitter(base, frac, fixed(r))).toBeCloseTo(want, 9);
  });

  it('stays below the upper bound', () => {
    expect(jitter(1, 0.5, fixed(JUST_BELOW_1))).toBeLessThan(1.5);
  });

  it('draws exactly one number per call', () => {
    let calls = 0;
    jitter(1, 0.3, () => (calls++, 0.4));
    rollTempo(1, () => (calls++, 0.4));
    animVary(() => (calls++, 0.4));
    expect(calls).toBe(3);
  });
});

describe('rollTempo', () => {
  it.each([
    { tempo: undefined, r: 0, want: 0.9 },
    { tempo: 0, r: 0, want: 0.9 },
    { tempo: 1, r: JUST_BELOW_1, want: 1.15 },
    { tempo: 2, r: JUST_BELOW_1, want: 1.5 }, // clamped from 2.3
    { tempo: 0.5, r: 0, want: 0.6 }, // clamped from 0.45
    { tempo: 1.1, r: 0, want: 0.99 },
  ])('rollTempo($tempo) with r=$r is $want', ({ tempo, r, want }) => {
    expect(rollTempo(tempo, fixed(r))).toBeCloseTo(want, 9);
  });
});

describe('animVary', () => {
  it.each([
    { r: 0, want: 0.92 },
    { r: 0.5, want: 1 },
    { r: JUST_BELOW_1, want: 1.08 },
  ])('r=$r gives $want', ({ r, want }) => {
    expect(animVary(fixed(r))).toBeCloseTo(want, 9);
  });
});

describe('ranges with the shipped manifests', () => {
  // [pace lo, hi], spot, spot after sleep, draw, recover; seconds, 2 decimals.
  const table = {
    archer: [0.99, 1.265, 0.51, 1.37, 0.84, 2.22, 0.89, 1.9, 0.65, 1.95],
    mage: [0.945, 1.2075, 0.49, 1.3, 0.8, 2.12, 0.85, 1.81, 0.62, 1.86],
    wizard: [1.17, 1.495, 0.61, 1.61, 0.99, 2.62, 1.05, 2.24, 0.77, 2.3],
    rogue: [0.675, 0.8625, 0.35, 0.93, 0.57, 1.51, 0.61, 1.29, 0.45, 1.33],
  } as const;

  it.each(Object.entries(table))('%s', (id, row) => {
    expect(CHAOS).toBe(1);
    const m = roster[id as keyof typeof roster];
    const J = m.jitterFrac;
    const lo = rollTempo(m.tempo, fixed(0));
    const hi = rollTempo(m.tempo, fixed(JUST_BELOW_1));
    const range = (base: (pace: number) => number, frac: number) => [
      jitter(base(lo), frac, fixed(0)),
      jitter(base(hi), frac, fixed(JUST_BELOW_1)),
    ];
    const got = [
      lo,
      hi,
      ...range((p) => m.spotDelaySec * p, J.spot),
      ...range((p) => (m.spotDelaySec + 0.5) * p, J.spot),
      ...range((p) => m.drawDelaySec * p, J.draw),
      ...range((p) => m.recoverSec * p, J.recover),
    ];
    got.forEach((v, i) => expect(v, `column ${i}`).toBeCloseTo(row[i]!, i < 2 ? 6 : 2));
  });
});
