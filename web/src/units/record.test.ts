import { describe, expect, it } from 'vitest';
import { roster } from '../champions/roster';
import { projectileArt, unitFields } from './record';

describe('unitFields', () => {
  const snapshot = { pos: { rogue: 2 }, placed: { rogue: true }, score: { rogue: 9 }, mana: { rogue: 40 } };

  it('takes the save for a champion mounted without options', () => {
    expect(unitFields('rogue', roster.rogue, snapshot, {}, 0.3)).toMatchObject({
      id: 'rogue',
      x: 2,
      userPlaced: true,
      liftFrac: 0.04,
      score: 9,
      mana: 40,
      element: { name: 'Storm', color: 0x9b6bff },
      aiState: 'idle',
      curH: 0.3,
      farCost: 7, // a Storm weapon's cost from the start
      projAngle: -0.75 * Math.PI,
      region: 'avatar_rogue',
      display: 'Rogue',
    });
  });

  it.each([
    ['a colour text', '#86C05A', 0x86c05a],
    ['a colour number', 0x5aa9d8, 0x5aa9d8],
    ['an unreadable colour keeps the accent', 'green', 0x46d160],
  ])('an arriving element as %s', (_, color, want) => {
    const u = unitFields('archer', roster.archer, {}, { x: -4, element: { name: 'Nature', color } }, 0.28);
    expect(u.element).toEqual({ name: 'Nature', color: want });
    expect(u.userPlaced).toBe(true);
  });

  it.each([
    ['a name off the ring', { name: 'Shadow', color: '#112233' }],
    ['no name', { color: '#112233' }],
  ])('an arriving element with %s keeps the champion’s own', (_, element) => {
    const u = unitFields('mage', roster.mage, {}, { element: element as { name: string; color: string } }, 0.28);
    expect(u.element).toEqual({ name: 'Arcane', color: 0xc9a356 });
  });

  it('gives the unit its own element record', () => {
    const u = unitFields('mage', roster.mage, {}, {}, 0.28);
    u.element.color = 0xe07a3a;
    expect(roster.mage.element.color).toBe(0xc9a356);
  });

  it('a manifest without a projectile draws an arrow at 0', () => {
    expect(projectileArt({})).toEqual({ sprite: 'arrow', angle: 0 });
  });
});
