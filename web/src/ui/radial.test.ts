import { describe, expect, it } from 'vitest';
import { tokenOffsets } from './radial';

describe('the element wheel', () => {
  it('places Nature on top, then clockwise', () => {
    const r = tokenOffsets().map((p) => [+p.x.toFixed(2), +p.y.toFixed(2)]);
    expect(r).toEqual([
      [0, -78],
      [74.18, -24.1],
      [45.85, 63.1],
      [-45.85, 63.1],
      [-74.18, -24.1],
    ]);
  });
});
