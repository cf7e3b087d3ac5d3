import { describe, expect, it } from 'vitest';
import { levelProgress } from '../level';
import { createStore, equipElement } from './store';
import { championOmens, omenCount, pct, teamOmens } from './screens';

describe('the screens', () => {
  it.each([
    [0, 1, 0, 5],
    [5, 2, 0, 10],
    [15, 3, 0, 15],
  ])('at %i kills the vitals read level %i with %i of %i XP', (kills, level, into, need) => {
    expect(levelProgress(kills)).toMatchObject({ level, into, need });
  });

  it.each([
    [5, 0, 100],
    [-3, 10, 0],
    [150, 100, 100],
    [NaN, 100, 0],
  ])('pct(%d, %d) is %d', (v, max, want) => {
    expect(pct(v, max)).toBe(want);
  });

  it('team Omens count live: catches, owned champions, and stored progress for the manual one', () => {
    const s = createStore();
    s.account.dailyKills = 52;
    s.deployed = ['archer', 'mage'];
    s.omens[2]!.progress = 4;
    const v = teamOmens(s);
    expect(v.map((o) => [o.id, omenCount(o), o.complete])).toEqual([
      ['catch', '40/40', true],
      ['deploy', '2/2', true],
      ['attune', '4/10', false],
    ]);
  });

  it("a champion's Omens read its own catches and claims", () => {
    const c = createStore().champions.mage;
    c.dailyKills = 15;
    c.dailyAttune = 2;
    c.omenClaimed = { 'c-catch': true };
    expect(championOmens(c).map((o) => [o.id, o.complete, o.claimed])).toEqual([
      ['c-catch', true, true],
      ['c-attune', false, false],
    ]);
  });

  it('equipping a Frost weapon on a Nature champion re-elements it at cost 8', () => {
    const c = createStore().champions.archer;
    expect(equipElement(c, 'Frost')?.manaCost).toBe(8);
    expect(c.element).toBe('Frost');
    expect(c.weapons.filter((w) => w.equipped).map((w) => w.id)).toEqual(['archer_frost']);
    // Without such a weapon the element still changes.
    c.weapons = c.weapons.filter((w) => w.element !== 'Fire');
    expect(equipElement(c, 'Fire')).toBeUndefined();
    expect(c.element).toBe('Fire');
  });
});
