import { describe, expect, it } from 'vitest';
import { type Backend } from './accountSave';
import { createAccount } from './account';
import { createStore } from './store';
import { applyRoster, createGacha, drawFirst, pull, readRoster } from './summon';

function rig(shards: number, owned: string[] | null) {
  let text = JSON.stringify({ currencies: { shards }, account: { day: '2026-12-15' } });
  const backend: Backend = { get: () => JSON.parse(text) as unknown, put: (b) => void (text = JSON.stringify(b)) };
  const account = createAccount({ store: createStore(), backend, today: () => '2026-12-15' });
  account.start();
  const s = account.store;
  if (owned) applyRoster(s, readRoster({ owned, active: owned[0] ?? 'archer', needsOnboard: !owned.length })!);
  return { s, account, stored: () => (JSON.parse(text) as { currencies: { shards: number } }).currencies.shards };
}

describe('summon', () => {
  it.each([
    ['exactly 100 Shards: allowed, leaves 0', 100, ['archer'], 'champion', 0],
    ['99 Shards: refused', 99, ['archer'], null, 99],
    ['all owned: a duplicate, 60 lower', 250, ['archer', 'mage', 'wizard', 'rogue'], 'duplicate', 190],
    ['no roster yet (the seeds say all owned): refused', 250, null, null, 250],
  ])('%s', (_, shards, owned, kind, after) => {
    const r = rig(shards as number, owned as string[] | null);
    const res = pull(r.s, r.account, () => 0);
    expect(res?.kind ?? null).toBe(kind);
    expect(r.s.currencies.shards).toBe(after);
    expect(r.stored()).toBe(after);
  });

  it('draws only locked champions and owns the one drawn', () => {
    const r = rig(300, ['archer', 'wizard']);
    const got = [pull(r.s, r.account, () => 0.99), pull(r.s, r.account, () => 0.99)];
    expect(got).toEqual([
      { kind: 'champion', id: 'rogue' },
      { kind: 'champion', id: 'mage' },
    ]);
    expect(r.s.deployed).toEqual(['archer', 'wizard', 'rogue', 'mage']);
    expect(r.s.champions.rogue.state).toBe('OWNED');
  });
});

describe('rosters and the first draw', () => {
  it('a roster sets every state, the deployed list and the active champion', () => {
    const s = createStore();
    applyRoster(s, readRoster({ owned: ['mage', 'rogue', 'knight'], active: 'rogue', needsOnboard: false })!);
    expect(Object.values(s.champions).map((c) => c.state)).toEqual(['LOCKED', 'OWNED', 'LOCKED', 'ACTIVE']);
    expect(s.deployed).toEqual(['mage', 'rogue']);
    expect(s.active).toBe('rogue');
    expect(readRoster({ owned: 'archer' })).toBeNull();
  });

  it('the first draw can give any locked champion, the archer when none is', () => {
    const s = createStore();
    applyRoster(s, readRoster({ owned: [], active: 'archer', needsOnboard: true })!);
    expect([0, 0.3, 0.6, 0.99].map((u) => drawFirst(s, () => u))).toEqual(['archer', 'mage', 'wizard', 'rogue']);
    applyRoster(s, readRoster({ owned: ['mage', 'wizard', 'rogue', 'archer'], active: 'mage', needsOnboard: false })!);
    expect(drawFirst(s, () => 0.7)).toBe('archer');
  });
});

describe('the summon presentation', () => {
  function run() {
    const told: string[] = [];
    const phases: (string | null)[] = [];
    let fire: (() => void) | null = null;
    const g = createGacha({
      unlock: (id, hold) => void told.push(hold ? `hold ${id}` : `show ${id}`),
      changed: (x) => void phases.push(x?.phase ?? null),
      setTimer: (fn) => (fire = fn),
      clearTimer: () => (fire = null),
    });
    return { g, told, phases, reveal: () => fire?.() };
  }

  it('tells the scene when paid and shows the champion at the reveal', () => {
    const r = run();
    r.g.start({ kind: 'champion', id: 'mage' });
    expect(r.told).toEqual(['hold mage']);
    r.reveal();
    r.g.end();
    expect(r.told).toEqual(['hold mage', 'show mage']);
    expect(r.phases).toEqual(['drumroll', 'reveal', null]);
  });

  it('an interrupted summon still delivers its champion, once', () => {
    const r = run();
    r.g.start({ kind: 'champion', id: 'rogue' });
    r.g.end();
    r.reveal();
    r.g.end();
    expect(r.told).toEqual(['hold rogue', 'show rogue']);
    expect(r.phases).toEqual(['drumroll', null]);
  });

  it('a duplicate tells the scene nothing', () => {
    const r = run();
    r.g.start({ kind: 'duplicate' });
    r.reveal();
    r.g.end();
    expect(r.told).toEqual([]);
  });
});
