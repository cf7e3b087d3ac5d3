import { describe, expect, it } from 'vitest';
import { placeTip } from './tooltip';

const overlaps = (a: { x: number; y: number; w: number; h: number }, b: typeof a) =>
  a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

describe('placeTip', () => {
  const VW = 1024;
  const VH = 540;
  it.each([
    ['above, centred', { x: 500, y: 300, w: 40, h: 20 }, { x: 480, y: 274, side: 'above' }],
    ['at the top edge: below', { x: 500, y: 10, w: 40, h: 20 }, { x: 480, y: 36, side: 'below' }],
    [
      'at the right edge: shifted in, still above',
      { x: 1000, y: 300, w: 20, h: 20 },
      { x: 940, y: 274, side: 'above' },
    ],
    ['as tall as the window: to its right', { x: 100, y: 0, w: 60, h: 540 }, { x: 166, y: 260, side: 'right' }],
    [
      'as tall as the window at its right edge: to its left',
      { x: 960, y: 0, w: 60, h: 540 },
      { x: 874, y: 260, side: 'left' },
    ],
  ])('%s', (_, target, want) => {
    expect(placeTip(target, 80, 20, VW, VH)).toEqual(want);
  });

  it('never covers its target, wherever the target is', () => {
    for (let x = 0; x < VW; x += 37) {
      for (let y = 0; y < VH; y += 23) {
        const t = { x, y, w: 46, h: 60 };
        const p = placeTip(t, 120, 24, VW, VH);
        expect(overlaps({ x: p.x, y: p.y, w: 120, h: 24 }, t), `${x},${y}`).toBe(false);
      }
    }
  });
});
