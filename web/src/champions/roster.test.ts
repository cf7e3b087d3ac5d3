import { describe, expect, it } from 'vitest';
import { ROLES } from '../types';
import { archer } from './archer';
import { CHAMPION_IDS, displayName, ELEMENT_COLOR, isChampionId, mk, NORM, roster } from './roster';

describe('roster', () => {
  it('lists the four ids in deployment order', () => {
    expect(Object.keys(roster)).toEqual(['archer', 'mage', 'wizard', 'rogue']);
    expect(CHAMPION_IDS).toEqual(['archer', 'mage', 'wizard', 'rogue']);
  });

  it.each(Object.values(roster))('$name shares the base tuning', (m) => {
    expect(m).toMatchObject({
      baseRole: 'idle',
      rotationY: 0,
      animSpeed: 1.6,
      faceCenterMaxRad: 0.9,
      reachFactor: 0.46,
      arrowSpeed: 36,
      spotDelaySec: 0.8,
      drawDelaySec: 1.2,
      recoverSec: 1.1,
      jitterFrac: { spot: 0.35, draw: 0.25, recover: 0.4 },
    });
    expect(m.roles).toBe(ROLES);
    // One shared list and one shared spread record.
    expect(m.roles).toBe(archer.roles);
    expect(m.jitterFrac).toBe(archer.jitterFrac);
    expect(m.display).toBeUndefined();
    expect(m.bodyScale).toBeUndefined();
  });

  it.each([
    ['archer', 'Nature', 0x46d160, 'arrow', 0, 1.1, 'Archer'],
    ['mage', 'Arcane', 0xc9a356, 'magic', 0, 1.05, 'Mage'],
    ['wizard', 'Arcane', 0xc9a356, 'lightning', 0, 1.3, 'Wizard'],
    ['rogue', 'Storm', 0x9b6bff, 'knife', -0.75 * Math.PI, 0.75, 'Rogue'],
  ] as const)('%s', (id, element, color, sprite, angle, tempo, shown) => {
    const m = roster[id];
    expect(m.name).toBe(id);
    expect(m.dir).toBe(`docs/characters/${id}/anim/`);
    expect(m.model).toBe(`docs/characters/${id}/${id}_rigged.glb`);
    expect(m.element).toEqual({ name: element, color });
    expect(m.projectile).toEqual({ sprite, angle });
    expect(m.tempo).toBe(tempo);
    expect(m.normHeight).toBe(NORM[id]);
    expect(displayName(m)).toBe(shown);
  });

  it('the knife flies tip first', () => {
    // The scene turns a sprite by flight angle minus the art's own angle.
    const flyingRight = 0;
    expect(flyingRight - roster.rogue.projectile!.angle).toBeCloseTo(0.75 * Math.PI, 12);
  });

  it('keeps Nature as the archer accent, distinct from the target colour', () => {
    expect(ELEMENT_COLOR).toEqual({
      Fire: 0xe07a3a,
      Frost: 0x5aa9d8,
      Storm: 0x9b6bff,
      Arcane: 0xc9a356,
      Nature: 0x46d160,
    });
    expect(archer.element.color).toBe(ELEMENT_COLOR.Nature);
  });

  it('mk copies the base without touching it', () => {
    const before = structuredClone(archer);
    const m = mk('mage', 'Fire', { sprite: 'magic', angle: 0 }, 2);
    expect(m.element).toEqual({ name: 'Fire', color: 0xe07a3a });
    expect(archer).toEqual(before);
    expect(archer.normHeight).toBeUndefined();
  });

  it('display falls back only when absent', () => {
    expect(displayName({ name: 'rogue', display: 'Shade' })).toBe('Shade');
  });

  it.each([
    ['archer', true],
    ['rogue', true],
    ['knight', false],
    ['toString', false],
    [undefined, false],
  ])('isChampionId(%s) is %s', (id, want) => {
    expect(isChampionId(id)).toBe(want);
  });
});
