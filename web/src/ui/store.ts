// The menu layer's reactive state and the account economy behind it. The
// store is what every component reads; `createAccount` owns the economy's
// writes (loot, summons, grants, claims) and keeps the view in step with what
// other windows bank.

import { reactive } from 'vue';
import {
  type AccountBlob,
  applyLedger,
  type Backend,
  champLedger,
  emptyLedger,
  isObject,
  type Ledger,
  LocalBackend,
  loadAccount,
  newPlayerId,
  normalizeBlob,
  saveAccount,
  ACCOUNT_KEY,
} from './accountSave';
import {
  CHAMPIONS,
  type ChampionId,
  type ChampionSeed,
  CURRENCY_SEED,
  type CurrencyKey,
  EFFECT,
  type ElementName,
  ITEMS,
  manaCost,
  type Mood,
  ORDER,
  portraitPath,
  RARITY,
  SLUGS,
  TEAM_OMENS,
  type TeamOmenSeed,
  weaponIcon,
} from './catalog';

export interface Weapon {
  id: string;
  name: string;
  element: ElementName;
  rarity: number;
  manaCost: number;
  icon: string;
  effect: string;
  equipped: boolean;
}

export interface ChampionRecord extends ChampionSeed {
  level: number;
  kills: number;
  dailyKills: number;
  dailyAttune: number;
  omenClaimed: Record<string, true>;
  mana: number;
  maxMana: number;
  health: number;
  maxHealth: number;
  buffs: Record<string, unknown>[];
  portraits: Record<Mood, string>;
  weapons: Weapon[];
}

export interface TeamOmen extends TeamOmenSeed {
  claimed: boolean;
  progress: number;
}

export interface Settings {
  idleSize: number;
  hoverSize: number;
  ribbonSize: number;
  ribbonSide: string;
  hideHotkey: string;
}

export interface Store {
  active: ChampionId;
  deployed: ChampionId[];
  /** False until the scene's first roster: the seeds' ownership is not the player's. */
  rosterKnown: boolean;
  champions: Record<ChampionId, ChampionRecord>;
  account: { level: number; xp: number; dailyKills: number; day: string };
  currencies: Record<CurrencyKey, number>;
  attunement: { element: ElementName; multiplier: number };
  omens: TeamOmen[];
  items: { id: string; name: string; qty: number; icon: string }[];
  settings: Settings;
}

function weaponsFor(id: ChampionId, element: ElementName): Weapon[] {
  return ORDER.map((e) => {
    const slug = SLUGS[id][e];
    return {
      id: `${id}_${e.toLowerCase()}`,
      name: slug.charAt(0).toUpperCase() + slug.slice(1),
      element: e,
      rarity: RARITY[e],
      manaCost: manaCost(RARITY[e]),
      icon: weaponIcon(id, slug),
      effect: EFFECT[e],
      equipped: e === element,
    };
  });
}

/** The seeded state, before the blob and the scene have said anything. */
export function seedState(): Store {
  const champions = {} as Record<ChampionId, ChampionRecord>;
  for (const c of CHAMPIONS) {
    champions[c.id] = {
      ...c,
      level: 1,
      kills: 0,
      dailyKills: 0,
      dailyAttune: 0,
      omenClaimed: {},
      mana: 100,
      maxMana: 100,
      health: 100,
      maxHealth: 100,
      buffs: [],
      portraits: {
        neutral: portraitPath(c.id, 'neutral'),
        happy: portraitPath(c.id, 'happy'),
        sleepy: portraitPath(c.id, 'sleepy'),
      },
      weapons: weaponsFor(c.id, c.element),
    };
  }
  return {
    active: 'archer',
    deployed: ['archer'],
    rosterKnown: false,
    champions,
    account: { level: 1, xp: 0, dailyKills: 0, day: '' },
    currencies: { ...CURRENCY_SEED },
    attunement: { element: 'Frost', multiplier: 3 },
    omens: TEAM_OMENS.map((o) => ({ ...o, claimed: false, progress: 0 })),
    items: ITEMS.map((i) => ({ ...i, icon: `docs/characters/sprites/items/${i.id}.png` })),
    settings: {
      idleSize: 28,
      hoverSize: 56,
      ribbonSize: 100,
      ribbonSide: 'right',
      hideHotkey: 'CommandOrControl+Backquote',
    },
  };
}

export function createStore(): Store {
  return reactive(seedState()) as Store;
}

/** The page's one store. */
export const store: Store = createStore();

/** The local calendar date as the blob keeps it: "2026-1-5". */
export function dayKey(d: Date): string {
  return `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
}

/** Copies the blob's part of the economy into the store. */
export function hydrateStore(s: Store, b: AccountBlob): void {
  for (const k of Object.keys(CURRENCY_SEED) as CurrencyKey[]) s.currencies[k] = b.currencies[k];
  s.account.level = b.account.level;
  s.account.xp = b.account.xp;
  s.account.dailyKills = b.account.dailyKills;
  s.account.day = b.account.day;
  for (const o of s.omens) {
    const e = b.omens[o.id];
    if (!e) continue;
    o.claimed = e.claimed;
    o.progress = e.progress;
  }
  for (const c of Object.values(s.champions)) {
    const e = b.champ[c.id];
    if (!e) continue;
    c.dailyKills = e.dailyKills;
    c.dailyAttune = e.dailyAttune;
    c.omenClaimed = { ...e.omenClaimed };
    c.buffs = e.buffs.map((x) => ({ ...x }));
    if (e.element) equipElement(c, e.element);
  }
  for (const i of s.items) {
    const q = b.items[i.id];
    if (q !== undefined) i.qty = q;
  }
  if (b.attunement) s.attunement.element = b.attunement.element;
}

/** The champion's weapon of that element becomes its only equipped one, and its element. */
export function equipElement(c: ChampionRecord, e: ElementName): Weapon | undefined {
  const w = c.weapons.find((x) => x.element === e);
  if (w) for (const x of c.weapons) x.equipped = x === w;
  c.element = e;
  return w;
}

export interface AccountDeps {
  store: Store;
  backend?: Backend;
  today?: () => string;
  random?: () => number;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (h: unknown) => void;
}

/** Catches within this long of the first unsaved one ride along with its write. */
export const LOOT_FLUSH_MS = 2500;

export type Account = ReturnType<typeof createAccount>;

const amount = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);

export function createAccount(deps: AccountDeps) {
  const s = deps.store;
  const backend = deps.backend ?? LocalBackend;
  const today = deps.today ?? (() => dayKey(new Date()));
  const random = deps.random ?? Math.random;
  const setTimer = deps.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = deps.clearTimer ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>));

  let ledger: Ledger = emptyLedger();
  let playerId = '';
  let dirty = false;
  let timer: unknown = null;
  let stopped = false;

  /** The stored blob with this window's unwritten changes laid on. */
  function current(): AccountBlob {
    const b = applyLedger(normalizeBlob(loadAccount(backend)), structuredClone(ledger));
    if (!b.playerId) b.playerId = playerId || (playerId = newPlayerId(random));
    return b;
  }

  /** Re-reads storage: another window may have banked or spent since. */
  function refresh(): void {
    hydrateStore(s, current());
  }

  /** Writes the account now. False when stopped or storage refused it (the changes stay for the next write). */
  function persistAccount(): boolean {
    if (stopped) return false;
    const written = saveAccount(current(), backend);
    if (!written) return false;
    playerId = written.playerId;
    ledger = emptyLedger();
    dirty = false;
    hydrateStore(s, written);
    return true;
  }

  /** Hydration and the daily cycle, once at page load. */
  function start(): void {
    const b = normalizeBlob(loadAccount(backend));
    playerId = b.playerId;
    hydrateStore(s, b);
    const day = today();
    if (b.account.day === day) return;
    if (b.account.day !== '') {
      for (const c of Object.values(s.champions)) {
        c.dailyKills = 0;
        c.dailyAttune = 0;
        c.omenClaimed = {};
      }
      s.account.dailyKills = 0;
      for (const o of s.omens) {
        o.claimed = false;
        if (o.track === 'manual') o.progress = 0;
      }
      s.attunement.element = ORDER[Math.floor(random() * ORDER.length)] ?? 'Frost';
      ledger.attunement = s.attunement.element;
    }
    ledger.day = day;
    s.account.day = day;
    persistAccount();
  }

  function scheduleLootWrite(): void {
    dirty = true;
    if (timer !== null) return;
    timer = setTimer(() => {
      timer = null;
      if (dirty) persistAccount();
    }, LOOT_FLUSH_MS);
  }

  /** Banks pending loot at once (unload, visibility change, unmount). */
  function flush(): void {
    if (timer !== null) clearTimer(timer);
    timer = null;
    if (dirty) persistAccount();
  }

  function addItem(id: string, n: number): void {
    const item = s.items.find((i) => i.id === id);
    if (!item) return;
    item.qty += n;
    ledger.items[id] = (ledger.items[id] ?? 0) + n;
  }

  /** Equips the champion's weapon of `e` and keeps the choice; the weapon, if it has one. */
  function chooseElement(champion: ChampionId, e: ElementName): Weapon | undefined {
    const c = s.champions[champion];
    if (!c) return undefined;
    const w = equipElement(c, e);
    champLedger(ledger, champion).element = e;
    persistAccount();
    return w;
  }

  function addCurrency(k: CurrencyKey, n: number): void {
    s.currencies[k] += n;
    ledger.currencies[k] += n;
  }

  /** Credits one catch's loot and counts the catch; written within 2.5 s. */
  function creditLoot(detail: unknown): void {
    if (!isObject(detail)) return;
    for (const k of Object.keys(CURRENCY_SEED) as CurrencyKey[]) {
      const n = amount(detail[k]);
      if (n) addCurrency(k, n);
    }
    const item = s.items.find((i) => i.id === detail.item);
    if (item) addItem(item.id, 1);
    const c = typeof detail.champion === 'string' ? s.champions[detail.champion as ChampionId] : undefined;
    if (c) {
      c.dailyKills += 1;
      champLedger(ledger, c.id).dailyKills += 1;
    }
    s.account.dailyKills += 1;
    ledger.dailyKills += 1;
    if (detail.element === s.attunement.element) {
      const o = s.omens.find((x) => x.id === 'attune');
      if (o && !o.claimed && o.progress < o.target) {
        o.progress += 1;
        ledger.omenProgress.attune = (ledger.omenProgress.attune ?? 0) + 1;
      }
      if (c) {
        c.dailyAttune += 1;
        champLedger(ledger, c.id).dailyAttune += 1;
      }
    }
    scheduleLootWrite();
  }

  /** Spends from what is stored now, never below 0. False (nothing spent) when there is not enough. */
  function spendShards(n: number): boolean {
    if (stopped) return false;
    refresh();
    if (!(n > 0) || s.currencies.shards < n) return false;
    addCurrency('shards', -n);
    return true;
  }

  function grantShards(n: unknown): void {
    const v = amount(n);
    if (v) addCurrency('shards', v);
    persistAccount();
  }

  function addRewards(r: { xp?: number; gold?: number; shards?: number }): void {
    const xp = amount(r.xp);
    s.account.xp += xp;
    ledger.xp += xp;
    if (amount(r.gold)) addCurrency('gold', amount(r.gold));
    if (amount(r.shards)) addCurrency('shards', amount(r.shards));
  }

  /** Marks a team Omen claimed (once) with its rewards, and writes. */
  function claimTeamOmen(id: string): boolean {
    const o = s.omens.find((x) => x.id === id);
    if (!o || o.claimed) return false;
    o.claimed = true;
    ledger.omenClaims.push(id);
    addRewards(o.reward);
    persistAccount();
    return true;
  }

  /** Marks a champion's Omen claimed (once), and writes. */
  function claimChampionOmen(champion: ChampionId, id: string): boolean {
    const c = s.champions[champion];
    if (!c || c.omenClaimed[id]) return false;
    c.omenClaimed[id] = true;
    champLedger(ledger, champion).claims.push(id);
    persistAccount();
    return true;
  }

  /**
   * Another window wrote the account. A removed blob is a developer reset:
   * this window stops writing and answers 'reset' (the page reloads).
   */
  function onStorage(key: string | null, newValue: string | null): 'reset' | 'refreshed' | 'ignored' {
    if (stopped || (key !== null && key !== ACCOUNT_KEY)) return 'ignored';
    if (newValue === null) {
      stop();
      return 'reset';
    }
    refresh();
    return 'refreshed';
  }

  /** Stops writing for good (a confirmed developer reset). */
  function stop(): void {
    stopped = true;
    if (timer !== null) clearTimer(timer);
    timer = null;
    dirty = false;
  }

  return {
    store: s,
    start,
    refresh,
    persistAccount,
    creditLoot,
    flush,
    spendShards,
    addShards: (n: number) => addCurrency('shards', amount(n)),
    grantShards,
    claimTeamOmen,
    claimChampionOmen,
    addItem,
    chooseElement,
    onStorage,
    stop,
    get stopped() {
      return stopped;
    },
  };
}
