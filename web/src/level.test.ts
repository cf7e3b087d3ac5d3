import { describe, expect, it } from 'vitest';
import { killsForLevel, levelFromKills, levelProgress } from './level';

describe('level curve', () => {
  it.each([
    [0, 1],
    [4, 1],
    [5, 2],
    [14, 2],
    [15, 3],
    [29, 3],
    [30, 4],
    [undefined, 1],
    [null, 1],
    // A count that can't be one reads as none, never as NaN.
    [-1, 1],
    [NaN, 1],
    [-Infinity, 1],
  ])('%s kills is level %i', (kills, level) => {
    expect(levelFromKills(kills)).toBe(level);
  });

  const starts = [0, 5, 15, 30, 50, 75, 105, 140, 180, 225, 275, 330];

  it('level starts match the table and the boundaries are exact', () => {
    starts.forEach((k, i) => {
      const level = i + 1;
      expect(killsForLevel(level)).toBe(k);
      expect(levelFromKills(k)).toBe(level);
      if (k > 0) expect(levelFromKills(k - 1)).toBe(level - 1);
    });
  });

  it('stays exact at boundaries far up the curve', () => {
    for (let level = 2; level <= 5000; level++) {
      const k = killsForLevel(level);
      expect(levelFromKills(k)).toBe(level);
      expect(levelFromKills(k - 1)).toBe(level - 1);
    }
  });

  it.each([
    [0, { level: 1, into: 0, need: 5, frac: 0 }],
    [7, { level: 2, into: 2, need: 10, frac: 0.2 }],
    [15, { level: 3, into: 0, need: 15, frac: 0 }],
    [undefined, { level: 1, into: 0, need: 5, frac: 0 }],
  ])('levelProgress(%s)', (kills, want) => {
    expect(levelProgress(kills)).toEqual(want);
  });
});
