import { describe, expect, it } from 'vitest';
import { hexColor, normColor } from './elements';

describe('colours', () => {
  it.each<[unknown, number]>([
    ['#86c05a', 0x86c05a],
    ['#C9A356', 0xc9a356],
    [0x9b6bff, 0x9b6bff],
    ['#000000', 0],
  ])('normColor(%s)', (c, want) => {
    expect(normColor(c)).toBe(want);
  });

  it.each<[unknown]>([['86c05a'], ['#86c05'], ['#86c05a0'], ['#zzzzzz'], [null]])(
    'normColor(%s) takes the fall-back',
    (c) => {
      expect(normColor(c, 0x123456)).toBe(0x123456);
    },
  );

  it.each([
    [0x86c05a, '#86c05a'],
    [0x0000ff, '#0000ff'],
    [0, '#000000'],
    [-1, '#ffffffff'], // read as unsigned 32-bit
  ])('hexColor(%d) = %s', (c, want) => {
    expect(hexColor(c)).toBe(want);
  });

  it('round-trips', () => {
    for (const c of [0x86c05a, 0xc9a356, 0x9b6bff, 0xe07a3a, 0x5aa9d8, 0x46d160]) {
      expect(normColor(hexColor(c))).toBe(c);
    }
  });
});
