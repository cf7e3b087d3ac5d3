import { describe, expect, it } from 'vitest';
import { archer } from '../champions/archer';
import {
  canEngage,
  ELEMENTS,
  grantXp,
  ITEM_DROPS,
  manaDelta,
  maxMana,
  pushStats,
  ringDist,
  rollLoot,
  setElement,
} from './economy';
import { pop } from './kill';
import { addTarget, callNames, makeSim, makeUnit, seeded, seq } from '../../test/fixtures/sim';
import type { ElementName } from './types';

describe('element ring', () => {
  const table = [
    [0, 1, 2, 2, 1],
    [1, 0, 1, 2, 2],
    [2, 1, 0, 1, 2],
    [2, 2, 1, 0, 1],
    [1, 2, 2, 1, 0],
  ];
  it('matches the ring table, with Frost next to Nature', () => {
    expect(ELEMENTS.map((a) => ELEMENTS.map((b) => ringDist(a, b)))).toEqual(table);
  });
  it.each([
    ['Shadow', 'Nature'],
    ['Fire', ''],
    ['nature', 'Nature'],
  ])('%s against %s is far', (a, b) => {
    expect(ringDist(a, b)).toBe(2);
  });
});

describe('mana delta and the far-cost gate', () => {
  it.each([
    { name: 'matched gains 5', target: 'Nature', mana: 0, farCost: 8, delta: 5, engage: true },
    { name: 'a wing costs nothing', target: 'Frost', mana: 0, farCost: 8, delta: 0, engage: true },
    { name: 'far with mana 8 and cost 8', target: 'Fire', mana: 8, farCost: 8, delta: -8, engage: true },
    { name: 'far with mana 7 and cost 8', target: 'Fire', mana: 7, farCost: 8, delta: -8, engage: false },
    { name: 'far with cost 0 costs the default 8', target: 'Storm', mana: 7, farCost: 0, delta: -8, engage: false },
    { name: 'a weapon of cost 6', target: 'Storm', mana: 6, farCost: 6, delta: -6, engage: true },
    { name: 'an unknown element is far', target: 'Shadow', mana: 100, farCost: 8, delta: -8, engage: true },
  ])('$name', ({ target, mana, farCost, delta, engage }) => {
    const u = makeUnit({ mana, farCost });
    expect(manaDelta(u, target)).toBe(delta);
    expect(canEngage(u, target)).toBe(engage);
  });
});

describe('credit of a kill', () => {
  type Case = {
    name: string;
    score?: number;
    mana?: number;
    element?: ElementName;
    gameSpeed?: number;
    admin?: boolean;
    hidden?: boolean;
    peek?: boolean;
    want: { score: number; mana: number; flourish: boolean; level: number; maxMana: number };
  };
  it.each<Case>([
    {
      name: 'matched at the pool stays at the pool',
      want: { score: 1, mana: 100, flourish: false, level: 1, maxMana: 100 },
    },
    {
      name: 'far at mana 8 drains to 0',
      mana: 8,
      element: 'Fire',
      want: { score: 1, mana: 0, flourish: false, level: 1, maxMana: 100 },
    },
    {
      name: 'a wing leaves mana alone',
      mana: 40,
      element: 'Arcane',
      want: { score: 1, mana: 40, flourish: false, level: 1, maxMana: 100 },
    },
    {
      name: 'kills 4 → 5 reach level 2; the pool grows, mana is not topped up',
      score: 4,
      mana: 100,
      want: { score: 5, mana: 100, flourish: true, level: 2, maxMana: 110 },
    },
    {
      name: 'a refill is capped by the pool before the kill',
      score: 4,
      mana: 98,
      gameSpeed: 2,
      want: { score: 5, mana: 100, flourish: true, level: 2, maxMana: 110 },
    },
    {
      name: 'kills 14 → 15 reach level 3',
      score: 14,
      mana: 0,
      want: { score: 15, mana: 5, flourish: true, level: 3, maxMana: 120 },
    },
    {
      name: 'kills 29 → 30 reach level 4',
      score: 29,
      mana: 0,
      want: { score: 30, mana: 5, flourish: true, level: 4, maxMana: 130 },
    },
    {
      name: 'kills 49 → 50 reach level 5',
      score: 49,
      mana: 0,
      want: { score: 50, mana: 5, flourish: true, level: 5, maxMana: 140 },
    },
    {
      name: 'kills 13 → 14 stay at level 2',
      score: 13,
      mana: 0,
      want: { score: 14, mana: 5, flourish: false, level: 2, maxMana: 110 },
    },
    {
      name: 'hidden: the level rises without a flourish',
      score: 4,
      hidden: true,
      want: { score: 5, mana: 100, flourish: false, level: 2, maxMana: 110 },
    },
    {
      name: 'peek mode: the level rises without a flourish',
      score: 4,
      peek: true,
      want: { score: 5, mana: 100, flourish: false, level: 2, maxMana: 110 },
    },
    {
      name: 'gameSpeed scales a matched refill',
      mana: 10,
      gameSpeed: 10,
      want: { score: 1, mana: 60, flourish: false, level: 1, maxMana: 100 },
    },
    {
      name: 'gameSpeed does not scale a far cost',
      mana: 20,
      element: 'Fire',
      gameSpeed: 10,
      want: { score: 1, mana: 12, flourish: false, level: 1, maxMana: 100 },
    },
    {
      name: 'developer flag at gameSpeed 10 counts 10 kills',
      mana: 0,
      gameSpeed: 10,
      admin: true,
      want: { score: 10, mana: 50, flourish: true, level: 2, maxMana: 110 },
    },
    {
      name: 'developer flag at normal speed counts 1',
      mana: 0,
      admin: true,
      want: { score: 1, mana: 5, flourish: false, level: 1, maxMana: 100 },
    },
  ])('$name', (c) => {
    const u = makeUnit({ score: c.score ?? 0, mana: c.mana ?? 100 });
    const sim = makeSim({ units: [u], rand: () => 0.99 });
    Object.assign(sim.dev, { gameSpeed: c.gameSpeed ?? 1, isAdmin: !!c.admin });
    sim.hidden = !!c.hidden;
    sim.peek = !!c.peek;
    const t = addTarget(sim, { x: 0, y: 1, element: c.element ?? 'Nature' });

    pop(sim, u, t);

    expect({ score: u.score, mana: u.mana }).toEqual({ score: c.want.score, mana: c.want.mana });
    expect(sim.emitted('champion-stats')).toEqual([
      [{ id: 'archer', kills: c.want.score, level: c.want.level, mana: c.want.mana, maxMana: c.want.maxMana }],
    ]);
    const labels = sim.calls.filter((x) => x[0] === 'label');
    if (c.want.flourish) {
      expect(sim.glows).toHaveLength(1);
      expect(sim.particles.filter((p) => p.group === null)).toHaveLength(8);
      expect(u.plays).toEqual([['celebrate', 0.12, undefined]]);
      expect(labels).toEqual([
        ['label', `Level Up! · Lv ${c.want.level}`, 'loot-float levelup', { x: 0, y: -1 + 0.168, z: 0.1 }, 1700],
      ]);
    } else {
      expect(sim.glows).toEqual([]);
      expect(sim.particles).toHaveLength(12);
      expect(u.plays).toEqual([]);
      expect(labels).toEqual([]);
    }
  });

  it('further far targets are skipped after the drain until a matched kill refills 5', () => {
    const u = makeUnit({ mana: 8 });
    const sim = makeSim({ units: [u], rand: () => 0.99 });
    pop(sim, u, addTarget(sim, { x: 0, y: 1, element: 'Fire' }));
    expect(canEngage(u, 'Fire')).toBe(false);
    pop(sim, u, addTarget(sim, { x: 0, y: 1, element: 'Nature' }));
    expect(u.mana).toBe(5);
    expect(canEngage(u, 'Fire')).toBe(false);
    pop(sim, u, addTarget(sim, { x: 0, y: 1, element: 'Nature' }));
    expect(canEngage(u, 'Fire')).toBe(true);
  });
});

describe('loot', () => {
  // Every roll over many draws stays inside the bounds of its speed.
  it.each([
    { gameSpeed: 1, matched: false, gold: [1, 2, 3], essence: [0] },
    { gameSpeed: 1, matched: true, gold: [2, 4, 6], essence: [0, 1, 2] },
    { gameSpeed: 2, matched: false, gold: [2, 4, 6], essence: [0] },
    { gameSpeed: 10, matched: false, gold: [10, 20, 30], essence: [0] },
    { gameSpeed: 10, matched: true, gold: [20, 40, 60], essence: [1, 2] },
  ])('gameSpeed $gameSpeed, matched $matched', ({ gameSpeed, matched, gold, essence }) => {
    const u = makeUnit();
    const sim = makeSim({ units: [u], rand: seeded(gameSpeed * 7 + (matched ? 1 : 0)) });
    sim.dev.gameSpeed = gameSpeed;
    const seen = { gold: new Set<number>(), essence: new Set<number>(), shards: 0, items: 0 };
    for (let i = 0; i < 3000; i++) {
      const l = rollLoot(sim, u, { element: matched ? 'Nature' : 'Arcane' });
      expect(l.champion).toBe('archer');
      expect(l.shards && l.item).toBeFalsy();
      seen.gold.add(l.gold);
      seen.essence.add(l.essence);
      seen.shards += l.shards;
      if (l.item !== null) {
        expect(ITEM_DROPS).toContain(l.item);
        seen.items++;
      }
    }
    expect([...seen.gold].sort((a, b) => a - b)).toEqual(gold);
    expect([...seen.essence].sort()).toEqual(essence);
    expect(seen.shards).toBeGreaterThan(0);
  });

  it.each([
    // Draws: gold, [essence test, essence], shard test, [item test, item].
    { name: 'a shard', matched: false, draws: [0, 0.02], want: { gold: 1, shards: 1, item: null, essence: 0 } },
    {
      name: 'an item, never with a shard',
      matched: false,
      draws: [0.99, 0.5, 0.009, 0.99],
      want: { gold: 3, shards: 0, item: 'chest', essence: 0 },
    },
    {
      name: 'a matched roll with essence 2',
      matched: true,
      draws: [0.4, 0.2, 0.6, 0.5, 0.5],
      want: { gold: 4, shards: 0, item: null, essence: 2 },
    },
    {
      name: 'just over every chance drops nothing rare',
      matched: true,
      draws: [0, 0.25, 0.03, 0.01],
      want: { gold: 2, shards: 0, item: null, essence: 0 },
    },
  ])('$name', ({ matched, draws, want }) => {
    const u = makeUnit();
    const sim = makeSim({ units: [u], rand: seq(draws, 0.99) });
    expect(rollLoot(sim, u, { element: matched ? 'Nature' : 'Fire' })).toEqual({
      champion: 'archer',
      element: matched ? 'Nature' : 'Fire',
      ...want,
    });
  });

  it.each([
    { name: 'a shard floats its label', draws: [0, 0.02], peek: false, rare: true, label: '✦ +1 Shard' },
    { name: 'an item floats its label', draws: [0, 0.5, 0.001, 0], peek: false, rare: true, label: '✦ Item found!' },
    { name: 'in peek mode a shard counts but floats nothing', draws: [0, 0.02], peek: true, rare: true, label: null },
    { name: 'gold alone floats nothing', draws: [0, 0.5, 0.5], peek: false, rare: false, label: null },
  ])('$name', ({ draws, peek, rare, label }) => {
    const u = makeUnit({ mana: 0 });
    // The burst's 36 draws come first; the target is a wing, so no essence draw.
    const sim = makeSim({ units: [u], rand: seq([...Array<number>(36).fill(0.5), ...draws], 0.99) });
    sim.peek = peek;
    pop(sim, u, addTarget(sim, { x: 1, y: 2, element: 'Arcane' }));
    const [loot] = sim.emitted('loot') as { shards: number; item: string | null }[];
    expect(!!(loot?.shards || loot?.item)).toBe(rare);
    const labels = sim.calls.filter((c) => c[0] === 'label');
    expect(labels).toEqual(label === null ? [] : [['label', label, 'loot-float', { x: 1, y: 2, z: 0 }, 1300]]);
  });
});

describe('stats report', () => {
  it('lists every unit in order with rounded mana and its pool', () => {
    const sim = makeSim({
      units: [makeUnit({ id: 'rogue', score: 15, mana: 7.6 }), makeUnit({ id: 'mage', score: 0, mana: 100 })],
    });
    pushStats(sim);
    expect(sim.emitted('champion-stats')).toEqual([
      [
        { id: 'rogue', kills: 15, level: 3, mana: 8, maxMana: 120 },
        { id: 'mage', kills: 0, level: 1, mana: 100, maxMana: 100 },
      ],
    ]);
    expect(maxMana({ score: 50 })).toBe(140);
  });
});

describe('grant-xp', () => {
  it.each([
    { name: 'a level crossed celebrates', detail: { champion: 'mage', amount: 5 }, score: 5, fx: true, done: true },
    { name: 'no level crossed', detail: { champion: 'mage', amount: 4 }, score: 4, fx: false, done: true },
    {
      name: 'hidden: the level still rises',
      detail: { champion: 'mage', amount: 5 },
      hidden: true,
      score: 5,
      fx: false,
      done: true,
    },
    {
      name: 'a champion not in this window',
      detail: { champion: 'wizard', amount: 5 },
      score: 0,
      fx: false,
      done: false,
    },
    { name: 'amount 0', detail: { champion: 'mage', amount: 0 }, score: 0, fx: false, done: false },
    { name: 'amount missing', detail: { champion: 'mage' }, score: 0, fx: false, done: false },
    { name: 'amount as text', detail: { champion: 'mage', amount: '5' }, score: 0, fx: false, done: false },
    { name: 'a negative amount', detail: { champion: 'mage', amount: -3 }, score: 0, fx: false, done: false },
    { name: 'an infinite amount', detail: { champion: 'mage', amount: Infinity }, score: 0, fx: false, done: false },
    { name: 'no detail', detail: undefined, score: 0, fx: false, done: false },
  ])('$name', ({ detail, hidden, score, fx, done }) => {
    const mage = makeUnit({ id: 'mage' });
    const sim = makeSim({ units: [makeUnit({ id: 'archer' }), mage] });
    sim.hidden = !!hidden;
    grantXp(sim, detail);
    expect(mage.score).toBe(score);
    expect(sim.glows).toHaveLength(fx ? 1 : 0);
    expect(callNames(sim).filter((n) => n !== 'label')).toEqual(
      done ? ['updateNameplates', 'emit:champion-stats', 'save'] : [],
    );
  });
});

describe('set-element', () => {
  it.each([
    {
      name: 'with manaCost: recolours and sets the far cost',
      detail: { name: 'Fire', color: '#e07a3a', manaCost: 6 },
      want: { element: { name: 'Fire', color: 0xe07a3a }, farCost: 6 },
    },
    {
      name: 'without manaCost: keeps the previous far cost',
      detail: { name: 'Frost', color: '#5aa9d8' },
      want: { element: { name: 'Frost', color: 0x5aa9d8 }, farCost: 5 },
    },
    {
      name: 'a null manaCost counts as absent',
      detail: { name: 'Frost', color: '#5AA9D8', manaCost: null },
      want: { element: { name: 'Frost', color: 0x5aa9d8 }, farCost: 5 },
    },
    {
      name: 'a colour that is no colour keeps the old one',
      detail: { name: 'Storm', color: 'purple' },
      want: { element: { name: 'Storm', color: 0x46d160 }, farCost: 5 },
    },
  ])('$name', ({ detail, want }) => {
    const u = makeUnit({ id: 'archer', farCost: 5, element: archer.element });
    const sim = makeSim({ units: [u] });
    setElement(sim, detail);
    expect(u).toMatchObject(want);
    expect(archer.element).toEqual({ name: 'Nature', color: 0x46d160 });
    expect(callNames(sim)).toEqual(['updateBar', 'updateNameplates']);
  });

  it('a far kill then costs the weapon’s mana cost', () => {
    const u = makeUnit({ mana: 20 });
    const sim = makeSim({ units: [u], rand: () => 0.99 });
    setElement(sim, { name: 'Nature', color: '#86c05a', manaCost: 6 });
    pop(sim, u, addTarget(sim, { x: 0, y: 1, element: 'Fire' }));
    expect(u.mana).toBe(14);
  });

  it.each([
    { name: 'the active champion', active: 'rogue', want: 'rogue' },
    { name: 'the first unit when the active one is elsewhere', active: 'wizard', want: 'mage' },
  ])('acts on $name', ({ active, want }) => {
    const sim = makeSim({ units: [makeUnit({ id: 'mage' }), makeUnit({ id: 'rogue' })] });
    sim.active = active;
    setElement(sim, { name: 'Storm', color: '#9b6bff' });
    expect(sim.units.filter((u) => u.element.name === 'Storm').map((u) => u.id)).toEqual([want]);
  });

  it('does nothing without a unit or without a detail', () => {
    const empty = makeSim();
    setElement(empty, { name: 'Storm', color: '#9b6bff' });
    const u = makeUnit();
    const sim = makeSim({ units: [u] });
    setElement(sim, undefined);
    expect([...empty.calls, ...sim.calls]).toEqual([]);
    expect(u.element.name).toBe('Nature');
  });
});
