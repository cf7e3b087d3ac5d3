import { describe, expect, it } from 'vitest';
import { createStore } from './store';
import { pickElement, tokenOffsets } from './radial';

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

  it('a pick of Storm for the Nature archer equips its Storm weapon at cost 7', () => {
    const c = createStore().champions.archer;
    expect(pickElement(c, 'Storm')).toEqual({ name: 'Storm', color: '#9b6bff', manaCost: 7 });
    expect(c.element).toBe('Storm');
    expect(c.weapons.find((w) => w.equipped)?.element).toBe('Storm');
    // Without such a weapon the element still changes, with no cost.
    c.weapons = c.weapons.filter((w) => w.element !== 'Fire');
    expect(pickElement(c, 'Fire')).toEqual({ name: 'Fire', color: '#e07a3a' });
  });
});
