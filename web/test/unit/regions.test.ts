import { describe, expect, it } from 'vitest';
import { RegionSet, normRect, pointInAny, type RectLike } from '../../src/regions';

describe('normRect', () => {
  it.each<[string, RectLike | null | undefined, ReturnType<typeof normRect>]>([
    ['x/y/w/h form', { x: 1, y: 2, w: 3, h: 4 }, { x: 1, y: 2, w: 3, h: 4 }],
    ['element-box form', { left: 1.5, top: 2, width: 3, height: 4 }, { x: 1.5, y: 2, w: 3, h: 4 }],
    [
      'first form wins field by field',
      { x: 0, top: 9, y: null, w: 5, width: 7, height: 6 },
      { x: 0, y: 9, w: 5, h: 6 },
    ],
    ['zero width', { x: 1, y: 2, w: 0, h: 4 }, null],
    ['negative height', { x: 1, y: 2, w: 3, h: -1 }, null],
    ['missing field', { x: 1, y: 2, w: 3 }, null],
    ['NaN position', { x: NaN, y: 2, w: 3, h: 4 }, null],
    ['infinite width', { x: 0, y: 0, w: Infinity, h: 4 }, null],
    ['none', null, null],
  ])('%s', (_name, input, want) => {
    expect(normRect(input)).toEqual(want);
  });
});

describe('RegionSet', () => {
  const r = (x: number) => ({ x, y: 0, w: 10, h: 10 });

  it('keeps first-store order; a replacement keeps its place, a re-store goes to the end', () => {
    const s = new RegionSet().set('a', r(1)).set('b', r(2)).set('c', r(3));
    s.set('a', r(11));
    expect(s.list().map((q) => q.x)).toEqual([11, 2, 3]);
    s.clear('b').set('b', r(22));
    expect(s.list().map((q) => q.x)).toEqual([11, 3, 22]);
  });

  it('removes an id given an empty or missing rectangle', () => {
    const s = new RegionSet().set('a', r(1)).set('b', r(2));
    s.set('a', { x: 0, y: 0, w: 0, h: 5 }).set('b', null);
    expect(s.list()).toEqual([]);
  });

  it('hands out copies, so callers cannot change the stored set', () => {
    const s = new RegionSet().set('a', r(1));
    const first = s.list()[0]!;
    first.x = 99;
    expect(s.get('a')?.x).toBe(1);
  });
});

describe('pointInAny', () => {
  const rects = [{ x: 10, y: 20, w: 30, h: 40 }];
  it.each([
    [10, 20, true], // top-left corner
    [40, 60, true], // bottom-right corner
    [25, 60, true], // on the bottom edge
    [40.01, 30, false],
    [25, 60.01, false],
    [9.99, 30, false],
  ])('(%d, %d) → %s', (px, py, want) => {
    expect(pointInAny(rects, px, py)).toBe(want);
  });

  it('no rectangles: nothing captures', () => {
    expect(pointInAny([], 0, 0)).toBe(false);
  });
});
