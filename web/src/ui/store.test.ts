import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { type AccountBlob, type Backend, saveAccount, sync } from './accountSave';
import { createAccount, createStore, dayKey, LOOT_FLUSH_MS } from './store';

/** One local storage that several windows' backends share. */
function sharedStorage(initial: unknown = null) {
  let text: string | null = initial === null ? null : JSON.stringify(initial);
  let writes = 0;
  const backend: Backend = {
    get: () => (text === null ? null : (JSON.parse(text) as unknown)),
    put: (b) => {
      writes += 1;
      text = JSON.stringify(b);
    },
  };
  return {
    backend,
    blob: () => (text === null ? null : (JSON.parse(text) as AccountBlob)),
    writes: () => writes,
    remove: () => void (text = null),
  };
}

function window(storage: ReturnType<typeof sharedStorage>, today = '2026-12-15', random = () => 0.5) {
  const account = createAccount({ store: createStore(), backend: storage.backend, today: () => today, random });
  account.start();
  return account;
}

const loot = (o: Record<string, unknown> = {}) => ({
  champion: 'archer',
  element: 'Fire',
  gold: 3,
  shards: 1,
  essence: 0,
  item: null,
  ...o,
});

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

describe('hydration and the daily cycle', () => {
  it('a first run writes the seed economy, today and a new player id at load', () => {
    const st = sharedStorage();
    window(st);
    expect(st.blob()).toMatchObject({
      currencies: { shards: 100, gold: 540, essence: 86 },
      account: { level: 1, xp: 0, dailyKills: 0, day: '2026-12-15' },
      schemaVersion: 1,
    });
    expect(st.blob()?.playerId).toMatch(/^local-[0-9a-f]{16}$/);
  });

  it('an earlier day resets the dailies, keeps currencies and XP, and redraws the attunement', () => {
    const st = sharedStorage({
      playerId: 'local-0123456789abcdef',
      currencies: { shards: 7, gold: 9, essence: 2 },
      account: { level: 1, xp: 55, dailyKills: 30, day: '2026-12-14' },
      omens: { catch: { claimed: true, progress: 0 }, attune: { claimed: false, progress: 6 } },
      champ: { archer: { dailyKills: 12, dailyAttune: 4, omenClaimed: { 'c-catch': true }, buffs: [] } },
    });
    const a = window(st, '2026-12-15', () => 0.1);
    const s = a.store;
    expect(s.currencies).toEqual({ shards: 7, gold: 9, essence: 2 });
    expect(s.account).toMatchObject({ xp: 55, dailyKills: 0, day: '2026-12-15' });
    expect(s.omens.map((o) => [o.id, o.claimed, o.progress])).toEqual([
      ['catch', false, 0],
      ['deploy', false, 0],
      ['attune', false, 0],
    ]);
    expect(s.champions.archer).toMatchObject({ dailyKills: 0, dailyAttune: 0, omenClaimed: {} });
    expect(s.attunement.element).toBe('Nature');
    expect(st.blob()).toMatchObject({ playerId: 'local-0123456789abcdef', account: { day: '2026-12-15' } });
  });

  it('the same day loads as stored and writes nothing', () => {
    const st = sharedStorage({ currencies: { shards: 3 }, account: { day: '2026-12-15', dailyKills: 4 } });
    const a = window(st);
    expect(a.store.currencies.shards).toBe(3);
    expect(a.store.account.dailyKills).toBe(4);
    expect(a.store.attunement.element).toBe('Frost');
    expect(st.writes()).toBe(0);
  });

  it.each<[string, unknown]>([
    ['a text amount', '500'],
    ['NaN', NaN],
    ['a negative amount', -20],
    ['Infinity', Infinity],
    ['null', null],
  ])('a stored currency that is %s counts as the seed, so loot adds numbers', (_, bad) => {
    // JSON turns NaN and Infinity into null, which must also read as the seed.
    const st = sharedStorage({ currencies: { shards: bad, gold: 10 }, account: { day: '2026-12-15' } });
    const a = window(st);
    expect(a.store.currencies.shards).toBe(100);
    a.creditLoot(loot({ shards: 2 }));
    a.flush();
    expect(st.blob()?.currencies).toMatchObject({ shards: 102, gold: 13 });
  });

  it('a missing player id is made once and kept by later writes', () => {
    const st = sharedStorage({ account: { day: '2026-12-14' } });
    const a = window(st);
    const id = st.blob()?.playerId;
    expect(id).toMatch(/^local-/);
    a.grantShards(100);
    expect(st.blob()?.playerId).toBe(id);
  });

  it('junk in omens and champ is skipped field by field', () => {
    const st = sharedStorage({
      account: { day: '2026-12-15' },
      omens: { attune: { claimed: 'yes', progress: 'many' }, nope: { claimed: true } },
      champ: { archer: { dailyKills: 'x', dailyAttune: 2, omenClaimed: 5, buffs: 'no' }, knight: {} },
    });
    const s = window(st).store;
    expect(s.omens.find((o) => o.id === 'attune')).toMatchObject({ claimed: false, progress: 0 });
    expect(s.champions.archer).toMatchObject({ dailyKills: 0, dailyAttune: 2, omenClaimed: {}, buffs: [] });
  });

  it('day keys have no leading zeros', () => {
    expect(dayKey(new Date(2027, 0, 5))).toBe('2027-1-5');
  });
});

describe('loot', () => {
  it('three catches within a second make one write, 2.5 s after the first', () => {
    const st = sharedStorage({ account: { day: '2026-12-15' } });
    const a = window(st);
    a.creditLoot(loot());
    vi.advanceTimersByTime(500);
    a.creditLoot(loot());
    vi.advanceTimersByTime(500);
    a.creditLoot(loot());
    vi.advanceTimersByTime(LOOT_FLUSH_MS - 1000 - 1);
    expect(st.writes()).toBe(0);
    vi.advanceTimersByTime(1);
    expect(st.writes()).toBe(1);
    expect(st.blob()).toMatchObject({ currencies: { gold: 549, shards: 103 }, account: { dailyKills: 3 } });
    vi.advanceTimersByTime(LOOT_FLUSH_MS * 2);
    expect(st.writes()).toBe(1);
  });

  it('credits items, catches and the attunement; unknown items and bad amounts credit nothing else', () => {
    const st = sharedStorage({ account: { day: '2026-12-15' } });
    const a = window(st);
    const s = a.store;
    a.creditLoot(loot({ element: 'Frost', item: 'potion' }));
    a.creditLoot(loot({ element: 'Frost', item: 'crown', gold: '500', shards: -9, essence: NaN }));
    expect(s.items.find((i) => i.id === 'potion')?.qty).toBe(6);
    expect(s.currencies).toEqual({ shards: 101, gold: 543, essence: 86 });
    expect(s.account.dailyKills).toBe(2);
    expect(s.champions.archer).toMatchObject({ dailyKills: 2, dailyAttune: 2 });
    expect(s.omens.find((o) => o.id === 'attune')?.progress).toBe(2);
  });

  it('a flush banks pending loot at once; a stopped account writes nothing more', () => {
    const st = sharedStorage({ account: { day: '2026-12-15' } });
    const a = window(st);
    a.creditLoot(loot());
    a.flush();
    expect(st.writes()).toBe(1);
    a.creditLoot(loot());
    a.stop();
    a.flush();
    vi.advanceTimersByTime(LOOT_FLUSH_MS);
    a.grantShards(100);
    expect(st.writes()).toBe(1);
  });

  it('a refused write keeps the changes for the next one', () => {
    const st = sharedStorage({ account: { day: '2026-12-15' } });
    let refuse = true;
    const backend: Backend = { get: st.backend.get, put: (b) => (refuse ? false : st.backend.put(b)) };
    const a = createAccount({ store: createStore(), backend, today: () => '2026-12-15' });
    a.start();
    a.creditLoot(loot({ gold: 10 }));
    a.flush();
    refuse = false;
    a.creditLoot(loot({ gold: 5 }));
    a.flush();
    expect(st.blob()?.currencies.gold).toBe(555);
  });
});

describe('several windows over one storage', () => {
  it('loot banked in one and a summon paid in the other both survive, whatever the order', () => {
    const st = sharedStorage({ currencies: { shards: 250, gold: 0 }, account: { day: '2026-12-15' } });
    const home = window(st);
    const sat = window(st);
    sat.creditLoot(loot({ gold: 7, shards: 2 }));
    expect(home.spendShards(100)).toBe(true);
    home.persistAccount();
    sat.flush();
    expect(st.blob()?.currencies).toMatchObject({ shards: 152, gold: 7 });
    // Each view catches up when told another window wrote.
    home.onStorage('brindlow.account', 'x');
    expect(home.store.currencies.shards).toBe(152);
  });

  it('a claim stays claimed when another window writes its older copy', () => {
    const st = sharedStorage({ account: { day: '2026-12-15' } });
    const a = window(st);
    const b = window(st);
    a.claimTeamOmen('catch');
    a.claimChampionOmen('archer', 'c-catch');
    b.creditLoot(loot());
    b.flush();
    expect(st.blob()?.omens.catch?.claimed).toBe(true);
    expect(st.blob()?.champ.archer?.omenClaimed).toEqual({ 'c-catch': true });
    expect(st.blob()?.account.xp).toBe(120);
  });

  it('shards never go below 0 when two windows spend the same shards', () => {
    const st = sharedStorage({ currencies: { shards: 100 }, account: { day: '2026-12-15' } });
    const a = window(st);
    const b = window(st);
    expect(a.spendShards(100)).toBe(true);
    a.persistAccount();
    // b re-reads before spending and sees nothing left.
    expect(b.spendShards(100)).toBe(false);
    b.flush();
    expect(st.blob()?.currencies.shards).toBe(0);
    // Two spends both recorded before either write: the later write is clamped at 0.
    const st2 = sharedStorage({ currencies: { shards: 100 }, account: { day: '2026-12-15' } });
    const c = window(st2);
    const d = window(st2);
    expect(c.spendShards(100)).toBe(true);
    expect(d.spendShards(100)).toBe(true);
    d.persistAccount();
    c.persistAccount();
    expect(st2.blob()?.currencies.shards).toBe(0);
  });

  it('a removed blob is a reset elsewhere: this window stops writing', () => {
    const st = sharedStorage({ account: { day: '2026-12-15' } });
    const a = window(st);
    a.creditLoot(loot());
    st.remove();
    expect(a.onStorage('brindlow.account', null)).toBe('reset');
    a.flush();
    a.persistAccount();
    expect(st.blob()).toBeNull();
    expect(a.onStorage('avatarPlayer.v2', '{}')).toBe('ignored');
  });
});

describe('accountSave', () => {
  it('stamps version and time, and sync refuses', async () => {
    const st = sharedStorage();
    const out = saveAccount({ playerId: '' } as AccountBlob, st.backend);
    expect(out).toMatchObject({ schemaVersion: 1 });
    expect(out?.playerId).toMatch(/^local-/);
    expect(out?.updatedAt).toBeGreaterThan(0);
    await expect(sync()).rejects.toThrow('account sync not implemented');
  });
});

describe('what a player keeps across reloads', () => {
  it("held items, each champion's element and the day's attunement round-trip", () => {
    const st = sharedStorage({ account: { day: '2026-12-14' } });
    const a = window(st, '2026-12-15', () => 0.45);
    expect(a.store.attunement.element).toBe('Storm');
    a.creditLoot(loot({ item: 'gem' }));
    a.addItem('potion', 1);
    a.chooseElement('archer', 'Frost');
    a.flush();
    const b = window(st);
    expect(b.store.items.find((i) => i.id === 'gem')?.qty).toBe(10);
    expect(b.store.items.find((i) => i.id === 'potion')?.qty).toBe(6);
    expect(b.store.champions.archer.element).toBe('Frost');
    expect(b.store.champions.archer.weapons.find((w) => w.equipped)?.element).toBe('Frost');
    expect(b.store.attunement.element).toBe('Storm');
  });

  it('an older blob without them loads the seeds', () => {
    const st = sharedStorage({ account: { day: '2026-12-15' }, champ: { archer: { element: 'Plasma' } } });
    const s = window(st).store;
    expect(s.items.map((i) => i.qty)).toEqual([3, 5, 1, 9, 2, 1]);
    expect(s.champions.archer.element).toBe('Nature');
    expect(s.attunement.element).toBe('Frost');
  });
});
