import { beforeEach, describe, expect, it } from 'vitest';
import { View } from '../world';

const view = new View(1920, 1080);
const B = view.B;
import { barLayout, hitBoxLayout, manaFill, naturalHeight, ribbonSlotX } from './rail';

beforeEach(() => void view.setSize(1920, 1080));

describe('hit box', () => {
  it.each([
    ['a tall model', { x: 500, y: 1000 }, { x: 500, y: 800 }, { x: 500, y: 900, w: 100, h: 200 }],
    [
      'a short model keeps the minimum height',
      { x: 300, y: 1000 },
      { x: 300, y: 960 },
      { x: 300, y: 980, w: 35, h: 70 },
    ],
  ])('%s', (_, feet, crown, want) => {
    expect(hitBoxLayout(feet, crown)).toEqual(want);
  });
});

describe('stat bars', () => {
  it.each<[string, number | undefined, number, { bottom: number; width: unknown }]>([
    ['under the feet without a HUD line', undefined, 100, { bottom: 998, width: expect.closeTo(115, 9) }],
    ['above the HUD line when it is higher', 950, 100, { bottom: 948, width: expect.closeTo(115, 9) }],
    ['the feet when they stand higher', 1020, 100, { bottom: 998, width: expect.closeTo(115, 9) }],
    ['never narrower than 56 px', undefined, 20, { bottom: 998, width: 56 }],
    ['never wider than 120 px', undefined, 400, { bottom: 998, width: 120 }],
  ])('%s', (_, clear, hitW, want) => {
    expect(barLayout({ x: 40, y: 1000 }, clear, hitW)).toEqual({ x: 40, ...want });
  });

  it.each([
    [55, 110, 50, false],
    [0, 100, 0, true],
    [-3, 100, 0, true],
    [130, 100, 100, false],
  ])('mana %s of %s fills %s%%', (mana, max, pct, empty) => {
    expect(manaFill(mana, max)).toEqual({ pct, empty });
  });
});

describe('nameplate slot', () => {
  it.each<[string, { left: number; width: number } | null, () => number | null]>([
    ['the cell centre in world x', { left: 900, width: 120 }, () => 0],
    ['clamped inside the edge', { left: 1900, width: 40 }, () => B.halfW - 0.2],
    ['no cell', null, () => null],
    ['a cell with no width', { left: 900, width: 0 }, () => null],
  ])('%s', (_, cell, want) => {
    const x = ribbonSlotX(view, cell);
    const w = want();
    if (w === null) expect(x).toBeNull();
    else expect(x).toBeCloseTo(w, 9);
  });
});

describe('natural height', () => {
  it.each<[string, { normHeight?: number; bodyScale?: number }, number, number, number]>([
    ['the measured height', { normHeight: 1.6, bodyScale: 2 }, 1.4, 1.5, 0.8],
    ['head height when none is measured', {}, 1.4, 1.5, 1.4],
    ['bounding height when the head reads 0', { normHeight: 0 }, 0, 1.5, 1.5],
    ['1.7 when nothing can be measured', {}, 0, Number.NaN, 1.7],
  ])('%s', (_, M, head, box, want) => {
    expect(
      naturalHeight(
        M,
        () => head,
        () => box,
      ),
    ).toBe(want);
  });
});
