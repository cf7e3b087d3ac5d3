import { describe, expect, it } from 'vitest';
import { placeWheel, RADIAL_REGION, tokenOffsets, WHEEL_GAP } from './radial';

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

describe('placeWheel', () => {
  const VW = 1366;
  const VH = 614;
  // The HUD in the bottom right corner: the ribbon's pills over the status bar.
  const RIBBON = { x: 1030, y: 470, w: 326, h: 64 };
  const STATUS = { x: 1120, y: 540, w: 236, h: 34 };
  const half = RADIAL_REGION / 2;

  it.each([
    ['well inside: unchanged', { x: 600, y: 300 }, [], { x: 600, y: 300 }],
    ['near the bottom edge: lifted inside', { x: 600, y: 590 }, [], { x: 600, y: VH - half - WHEEL_GAP }],
    ['past the left and top edges', { x: 20, y: -40 }, [], { x: half + WHEEL_GAP, y: half + WHEEL_GAP }],
    [
      'over the ribbon: lifted above it',
      { x: 1200, y: 560 },
      [RIBBON, STATUS],
      { x: 1200, y: RIBBON.y - WHEEL_GAP - half },
    ],
    [
      'beside the ribbon: moved left of it, less than lifting',
      { x: 950, y: 560 },
      [RIBBON, STATUS],
      { x: RIBBON.x - WHEEL_GAP - half, y: VH - half - WHEEL_GAP },
    ],
    ['a box of no area is ignored', { x: 600, y: 300 }, [{ x: 600, y: 300, w: 0, h: 40 }], { x: 600, y: 300 }],
  ])('%s', (_, want, avoid, expected) => {
    expect(placeWheel(want, VW, VH, avoid)).toEqual(expected);
  });

  it('keeps the whole square inside and clear of the HUD at every short window', () => {
    for (const [vw, vh] of [
      [1024, 540],
      [1366, 614],
    ] as const) {
      const hud = [
        { x: vw - 336, y: vh - 144, w: 326, h: 64 },
        { x: vw - 246, y: vh - 74, w: 236, h: 34 },
      ];
      for (let x = 0; x <= vw; x += 64) {
        for (let y = 0; y <= vh; y += 64) {
          const c = placeWheel({ x, y }, vw, vh, hud);
          expect(c.x - half).toBeGreaterThanOrEqual(0);
          expect(c.y - half).toBeGreaterThanOrEqual(0);
          expect(c.x + half).toBeLessThanOrEqual(vw);
          expect(c.y + half).toBeLessThanOrEqual(vh);
          for (const b of hud) {
            const apart = c.x + half <= b.x || c.x - half >= b.x + b.w || c.y + half <= b.y || c.y - half >= b.y + b.h;
            expect(apart, `${x},${y} -> ${c.x},${c.y}`).toBe(true);
          }
        }
      }
    }
  });

  it('a window smaller than the wheel centres it', () => {
    expect(placeWheel({ x: 10, y: 10 }, 200, 150)).toEqual({ x: 100, y: 75 });
  });
});
