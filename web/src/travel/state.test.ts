import { describe, expect, it } from 'vitest';
import { View, LIFT_MAX } from '../world';
import { dragState, entrySlot, readTravelState } from './state';

const unit = {
  id: 'mage',
  score: 12,
  element: { name: 'Fire', color: 0xe07a3a },
  liftFrac: 0.1,
  curH: 0.31,
  mana: 40,
  farCost: 12,
};

describe('travel state', () => {
  it('carries kills, element as #rrggbb, lift, height, mana and far cost, and reads back unchanged', () => {
    const s = dragState(unit);
    expect(s).toEqual({
      id: 'mage',
      score: 12,
      element: { name: 'Fire', color: '#e07a3a' },
      liftFrac: 0.1,
      curH: 0.31,
      mana: 40,
      farCost: 12,
    });
    // Through the host as JSON and back.
    expect(readTravelState(JSON.parse(JSON.stringify(s)))).toEqual({ state: s });
  });

  const good = dragState(unit);
  it.each<[string, unknown]>([
    ['not an object', 'mage'],
    ['an array', [good]],
    ['an unknown id', { ...good, id: 'dragon' }],
    ['an inherited name as id', { ...good, id: 'constructor' }],
    ['a text score', { ...good, score: '12' }],
    ['a negative score', { ...good, score: -3 }],
    ['an endless score', { ...good, score: Infinity }],
    ['an element outside the ring', { ...good, element: { name: 'Shadow', color: '#000000' } }],
    ['a colour that is no #rrggbb', { ...good, element: { name: 'Fire', color: 'red' } }],
    ['a numeric colour', { ...good, element: { name: 'Fire', color: 0xe07a3a } }],
    ['a NaN lift', { ...good, liftFrac: NaN }],
    ['a lift above its range', { ...good, liftFrac: LIFT_MAX + 0.01 }],
    ['a lift below its range', { ...good, liftFrac: -0.01 }],
    ['a missing lift', { ...good, liftFrac: undefined }],
  ])('refuses %s', (_, v) => {
    expect(readTravelState(v)).toHaveProperty('error');
  });

  it('drops unusable extras but keeps the champion, and counts whole kills', () => {
    const r = readTravelState({ ...good, score: 7.6, mana: 'full', farCost: -1, curH: null });
    expect(r).toEqual({
      state: { id: 'mage', score: 7, element: good.element, liftFrac: 0.1, curH: 0 },
    });
  });
});

describe('arrival slot', () => {
  const view = new View(1280, 720);
  const { halfW } = view.B;

  it.each<[string, unknown, unknown, number, number]>([
    ['left edge, top of the lift range', 'left', 1, -halfW + 0.3, LIFT_MAX],
    ['right edge, half way up', 'right', 0.5, halfW - 0.3, LIFT_MAX / 2],
    ['any other edge text enters on the right', 'up', 0.25, halfW - 0.3, LIFT_MAX / 4],
    ['no fraction: on the floor', 'left', undefined, -halfW + 0.3, 0],
    ['a NaN fraction: on the floor', 'left', NaN, -halfW + 0.3, 0],
    ['a fraction past 1 is held at the top', 'left', 3, -halfW + 0.3, LIFT_MAX],
  ])('%s', (_, edge, frac, x, lift) => {
    const slot = entrySlot(edge, frac, halfW);
    expect(slot.x).toBeCloseTo(x, 9);
    expect(slot.liftFrac).toBeCloseTo(lift, 9);
  });
});
