import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { type AccountBlob, type AccountStorage, type Backend, saveAccount, storageBackend, sync } from './accountSave';
import { dayKey } from '../storage';
import { createAccount, LOOT_FLUSH_MS, RETRY_FIRST_MS, RETRY_MAX_MS } from './account';
import { createStore } from './store';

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

/** A page's local storage whose reads can fail, behind the real backend. */
function pageStorage(account: string | null) {
  const map = new Map<string, string>();
  if (account !== null) map.set('brindlow.account', account);
  const faults = { read: false, write: false, text: null as string | null };
  let reads = 0;
  const storage: AccountStorage = {
    getItem(k) {
      reads += 1;
      if (faults.read) throw new DOMException('denied', 'SecurityError');
      if (k === 'brindlow.account' && faults.text !== null) return faults.text;
      return map.get(k) ?? null;
    },
    setItem(k, v) {
      if (faults.write) throw new DOMException('full', 'QuotaExceededError');
      map.set(k, v);
    },
    key: (i) => [...map.keys()][i] ?? null,
    get length() {
      return map.size;
    },
  };
  const warn = vi.fn();
  const open = (s = createStore()) => {
    const a = createAccount({
      store: s,
      backend: storageBackend(() => storage),
      today: () => '2026-12-15',
      now: () => new Date(Date.UTC(2026, 11, 15, 9, 30)),
      warn,
    });
    a.start();
    return a;
  };
  const stored = () => JSON.parse(map.get('brindlow.account') ?? 'null') as AccountBlob;
  return { map, faults, open, stored, warn, reads: () => reads };
}

const RICH = JSON.stringify({
  playerId: 'local-00000000000000aa',
  currencies: { shards: 900, gold: 7000, essence: 300 },
  account: { level: 1, xp: 480, dailyKills: 12, day: '2026-12-15' },
  omens: { catch: { claimed: true, progress: 0 } },
  champ: { archer: { dailyKills: 6, dailyAttune: 6, omenClaimed: {}, buffs: [] } },
});

describe('a stored account that fails to read', () => {
  it.each([
    ['storage refuses the read', (f: { read: boolean; text: string | null }) => void (f.read = true)],
    ['the stored text is cut off', (f: { read: boolean; text: string | null }) => void (f.text = RICH.slice(0, 40))],
    ['the stored value is not an object', (f: { read: boolean; text: string | null }) => void (f.text = '[1,2]')],
  ])('%s: nothing is written over it, a line says why, and the write goes through once it reads', (_, fail) => {
    const st = pageStorage(RICH);
    const a = st.open();
    const before = st.map.get('brindlow.account');
    fail(st.faults);
    a.creditLoot(loot({ gold: 3, shards: 1 }));
    a.claimTeamOmen('deploy');
    a.flush();
    expect(String(st.warn.mock.calls[0]?.[0])).toMatch(/^account not saved: /);
    // Said once, not at every retry.
    const said = st.warn.mock.calls.length;
    vi.advanceTimersByTime(RETRY_FIRST_MS * 7);
    expect(st.map.get('brindlow.account')).toBe(before);
    expect(st.warn).toHaveBeenCalledTimes(said);
    // The view keeps what it had: an unreadable re-read is not the seeds.
    a.onStorage('brindlow.account', 'x');
    expect(a.store.currencies).toMatchObject({ shards: 901, gold: 7003 });

    st.faults.read = false;
    st.faults.text = null;
    vi.advanceTimersByTime(RETRY_MAX_MS);
    expect(st.stored()).toMatchObject({
      currencies: { shards: 901, gold: 7003, essence: 300 },
      account: { xp: 480, dailyKills: 13 },
      omens: { catch: { claimed: true } },
    });
  });

  it('retries back off to once a minute: one timer, not a loop', () => {
    const st = pageStorage(RICH);
    const a = st.open();
    st.faults.read = true;
    a.creditLoot(loot());
    a.flush();
    const from = st.reads();
    vi.advanceTimersByTime(10 * 60_000);
    // 1, 2, 4, … 32 s, then once a minute: 14 tries in ten minutes.
    expect(st.reads() - from).toBe(14);
    expect(vi.getTimerCount()).toBe(1);
  });

  it('a summon or a claim that cannot be written now is refused whole', () => {
    const st = pageStorage(RICH);
    const a = st.open();
    st.faults.text = '{"currencies": {"shar';
    expect(a.buySummon(100, 0, 'mage')).toBe(false);
    expect(a.claimChampionOmen('archer', 'c-attune', 'potion')).toBe(false);
    expect(a.claimTeamOmen('deploy')).toBe(false);
    expect(a.store.currencies.shards).toBe(900);
    expect(a.store.champions.archer.omenClaimed).toEqual({});
    expect(a.store.items.find((i) => i.id === 'potion')?.qty).toBe(5);
    expect(a.store.account.xp).toBe(480);
    st.faults.text = null;
    vi.advanceTimersByTime(RETRY_MAX_MS);
    expect(st.stored()).toMatchObject({ currencies: { shards: 900 }, summoned: [], account: { xp: 480 } });
  });
});

describe('an unreadable account at start', () => {
  it('is kept aside under a dated key, and the account starts from the seeds with a notice', () => {
    const junk = '{"currencies": {"shards": 9';
    const st = pageStorage(junk);
    const a = st.open();
    const key = 'brindlow.account.unreadable.2026-12-15T09:30:00.000Z';
    expect(st.map.get(key)).toBe(junk);
    expect(st.stored()).toMatchObject({ currencies: { shards: 100, gold: 540, essence: 86 } });
    expect(a.store.notice).toContain(key);
    // Another window starting on the same text keeps no second copy; an older copy is never overwritten.
    const again = pageStorage(junk);
    again.map.set(key, 'older');
    again.open();
    again.open();
    expect([...again.map.keys()].filter((k) => k.includes('unreadable'))).toEqual([key, `${key}.2`]);
    expect(again.map.get(key)).toBe('older');
  });

  it('when it can not be kept aside, nothing is written and the notice says so', () => {
    const junk = '{"currencies": {"shards": 9';
    const st = pageStorage(junk);
    st.faults.write = true;
    const a = st.open();
    expect(st.map.get('brindlow.account')).toBe(junk);
    expect(a.store.notice).toMatch(/cannot be read/);
    expect(a.store.currencies.shards).toBe(100);
  });

  it('storage that refuses the read at start: seeds shown, nothing written, the stored account kept', () => {
    const st = pageStorage(RICH);
    st.faults.read = true;
    const a = st.open();
    a.creditLoot(loot({ gold: 2, shards: 0 }));
    a.flush();
    expect(st.map.get('brindlow.account')).toBe(RICH);
    st.faults.read = false;
    vi.advanceTimersByTime(RETRY_MAX_MS);
    expect(st.stored().currencies).toMatchObject({ shards: 900, gold: 7002 });
    expect(a.store.currencies.gold).toBe(7002);
    expect(a.store.notice).toBeNull();
  });
});

describe('the moments written at once', () => {
  it.each([
    [
      'a summon of a champion',
      (a: ReturnType<typeof window>) => a.buySummon(100, 0, 'mage'),
      { currencies: { shards: 0 }, summoned: ['mage'] },
    ],
    [
      'a duplicate summon',
      (a: ReturnType<typeof window>) => a.buySummon(100, 40, null),
      { currencies: { shards: 40 }, summoned: [] },
    ],
    [
      "a champion's claim with its item",
      (a: ReturnType<typeof window>) => a.claimChampionOmen('archer', 'c-attune', 'potion'),
      { champ: { archer: { omenClaimed: { 'c-attune': true } } }, items: { potion: 6 } },
    ],
    [
      'a team claim',
      (a: ReturnType<typeof window>) => a.claimTeamOmen('deploy'),
      { omens: { deploy: { claimed: true } }, account: { xp: 40 }, currencies: { shards: 105 } },
    ],
    [
      'an equip',
      (a: ReturnType<typeof window>) => a.chooseElement('archer', 'Frost'),
      { champ: { archer: { element: 'Frost' } } },
    ],
  ])('%s: one write, everything in it', (_, act, want) => {
    const st = sharedStorage({ currencies: { shards: 100 }, account: { day: '2026-12-15' } });
    const a = window(st);
    const n = st.writes();
    act(a);
    expect(st.writes()).toBe(n + 1);
    expect(st.blob()).toMatchObject(want);
  });

  it('the Mana Draught of a claim survives a reload', () => {
    const st = sharedStorage({ account: { day: '2026-12-15' } });
    window(st).claimChampionOmen('archer', 'c-attune', 'potion');
    expect(window(st).store.items.find((i) => i.id === 'potion')?.qty).toBe(6);
    // An item added any other way is due with the next batch.
    const a = window(st);
    a.addItem('gem', 2);
    vi.advanceTimersByTime(LOOT_FLUSH_MS);
    expect(st.blob()?.items.gem).toBe(11);
  });

  it('a champion paid for but missing from the scene is reported until the scene owns it', () => {
    const st = sharedStorage({ currencies: { shards: 300 }, account: { day: '2026-12-15' } });
    window(st).buySummon(100, 0, 'rogue');
    const a = window(st);
    expect(a.unsavedSummons(['archer'])).toEqual(['rogue']);
    expect(a.unsavedSummons(['archer', 'rogue'])).toEqual([]);
  });
});
