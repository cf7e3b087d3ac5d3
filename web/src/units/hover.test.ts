import { describe, expect, it } from 'vitest';
import { easeHeight, isFocused, updateHover } from './hover';

describe('hover focus', () => {
  const box = { left: 100, top: 200, right: 150, bottom: 300 };
  it.each([
    ['inside', 120, 250, true],
    ['on the widened left edge', 64, 250, true],
    ['just past the widened left edge', 63.9, 250, false],
    ['on the widened bottom-right corner', 186, 336, true],
    ['just below the widened bottom', 120, 336.1, false],
    ['the off-window mark', -100000, -100000, false],
  ])('%s', (_, x, y, want) => {
    expect(isFocused(box, { x, y })).toBe(want);
  });
});

describe('height easing', () => {
  it.each([
    ['moves an eighth-per-frame share toward the target', 0.28, 0.56, 1 / 64, 0.28 + 0.28 / 8],
    ['lands on the target after a long step, never past it', 0.28, 0.56, 0.5, 0.56],
    ['shrinks back the same way', 0.56, 0.28, 0.05, 0.56 - 0.28 * 0.4],
    ['does nothing without time', 0.3, 0.56, 0, 0.3],
  ])('%s', (_, cur, target, dt, want) => {
    expect(easeHeight(cur, target, dt)).toBeCloseTo(want, 12);
  });

  it('grows toward the hover height while focused and back to idle once the cursor leaves', () => {
    const u = { focused: false, curH: 0.28 };
    const box = { left: 0, top: 0, right: 10, bottom: 10 };
    const sizes = { idleH: 0.28, hoverH: 0.56 };
    for (let i = 0; i < 60; i++) updateHover(u, box, { x: 5, y: 5 }, sizes, 0.05);
    expect(u).toEqual({ focused: true, curH: expect.closeTo(0.56, 6) });
    updateHover(u, box, { x: -100000, y: -100000 }, sizes, 0.05);
    expect(u.focused).toBe(false);
    expect(u.curH).toBeCloseTo(0.56 - 0.28 * 0.4, 6);
  });
});
