// The account's economy: its writes (loot, summons, grants, claims), the daily
// cycle, and keeping the menu's store in step with what other windows bank.

import {
  type AccountBlob,
  applyLedger,
  type Backend,
  champLedger,
  emptyLedger,
  isObject,
  type Ledger,
  LocalBackend,
  newPlayerId,
  normalizeBlob,
  readAccount,
  saveAccount,
  ACCOUNT_KEY,
} from './accountSave';
import { type ChampionId, CURRENCY_SEED, type CurrencyKey, type ElementName, ORDER } from './catalog';
import { equipElement, type Store, type Weapon } from './store';
import { dayKey } from '../storage';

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

export interface AccountDeps {
  store: Store;
  backend?: Backend;
  today?: () => string;
  random?: () => number;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (h: unknown) => void;
  now?: () => Date;
  warn?: (...args: unknown[]) => void;
}

/** Catches within this long of the first unsaved one ride along with its write. */
export const LOOT_FLUSH_MS = 2500;
/** A write put off (storage unreadable or refusing) is tried again after this long, doubling up to the cap. */
export const RETRY_FIRST_MS = 1000;
export const RETRY_MAX_MS = 60000;

export const NOTICE_KEPT_ASIDE = (key: string): string =>
  `Your saved Shards, Gold, Essence and Omens could not be read. The unreadable copy is kept (under “${key}”) and they start afresh.`;
export const NOTICE_UNREADABLE =
  'Your saved Shards, Gold, Essence and Omens cannot be read right now. Nothing is written over them; what you earn is saved once they can be read.';

export type Account = ReturnType<typeof createAccount>;

const amount = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);

export function createAccount(deps: AccountDeps) {
  const s = deps.store;
  const backend = deps.backend ?? LocalBackend;
  const today = deps.today ?? (() => dayKey(new Date()));
  const random = deps.random ?? Math.random;
  const setTimer = deps.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = deps.clearTimer ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>));
  const now = deps.now ?? (() => new Date());
  const warn = deps.warn ?? ((...a: unknown[]) => console.warn(...a));

  let ledger: Ledger = emptyLedger();
  let playerId = '';
  let dirty = false;
  let timer: unknown = null;
  let stopped = false;
  let retry: unknown = null;
  let retryMs = RETRY_FIRST_MS;
  /** Why the last write was put off; said once until a write gets through. */
  let putOffWhy: string | null = null;
  /** The unreadable text found at start, kept aside: the seeds may go over it. */
  let keptAside: string | null = null;

  type Read = { ok: true; blob: AccountBlob } | { ok: false; why: string };

  /** The stored blob, well-formed; never the seeds in place of a blob that failed to read. */
  function stored(): Read {
    const r = readAccount(backend);
    if (r.ok) return { ok: true, blob: normalizeBlob(r.blob) };
    if (keptAside !== null && r.text === keptAside) return { ok: true, blob: normalizeBlob(null) };
    return { ok: false, why: r.why };
  }

  /** The stored blob with this window's unwritten changes laid on. */
  function current(): Read {
    const r = stored();
    if (!r.ok) return r;
    const b = applyLedger(r.blob, structuredClone(ledger));
    if (!b.playerId) b.playerId = playerId || (playerId = newPlayerId(random));
    return { ok: true, blob: b };
  }

  /** Re-reads storage: another window may have banked or spent since. False (the view kept) when it can't be read. */
  function refresh(): boolean {
    const r = current();
    if (r.ok) hydrateStore(s, r.blob);
    return r.ok;
  }

  /** Keeps the changes due and tries again later; one timer, backing off. */
  function putOff(why: string): void {
    dirty = true;
    if (putOffWhy !== why)
      warn(`account not saved: ${why}; the stored account is left as it is and the write is tried again`);
    putOffWhy = why;
    if (retry !== null || stopped) return;
    const ms = retryMs;
    retryMs = Math.min(RETRY_MAX_MS, retryMs * 2);
    retry = setTimer(() => {
      retry = null;
      if (dirty) persistAccount();
    }, ms);
  }

  /** Writes the account now. False when stopped or the write was put off (the changes stay due). */
  function persistAccount(): boolean {
    if (stopped) return false;
    const r = current();
    if (!r.ok) {
      putOff(r.why);
      return false;
    }
    const written = saveAccount(r.blob, backend);
    if (!written) {
      putOff('storage refused the write');
      return false;
    }
    if (putOffWhy !== null) warn('account saved again');
    putOffWhy = null;
    if (s.notice === NOTICE_UNREADABLE) s.notice = null;
    keptAside = null;
    retryMs = RETRY_FIRST_MS;
    if (retry !== null) clearTimer(retry);
    retry = null;
    playerId = written.playerId;
    ledger = emptyLedger();
    dirty = false;
    hydrateStore(s, written);
    return true;
  }

  /** Hydration and the daily cycle, once at page load. */
  function start(): void {
    const r = readAccount(backend);
    let b = normalizeBlob(r.ok ? r.blob : null);
    if (!r.ok) {
      const key = r.text !== null ? (backend.keepAside?.(r.text, now()) ?? null) : null;
      if (key !== null) {
        keptAside = r.text;
        warn(`account unreadable at start (${r.why}): kept as ${key}; starting from the seeds`);
        s.notice = NOTICE_KEPT_ASIDE(key);
      } else {
        // Nothing of it is safe yet: show the seeds, write nothing over it.
        warn(`account unreadable at start (${r.why}); writes wait until it can be read`);
        s.notice = NOTICE_UNREADABLE;
      }
      b = normalizeBlob(null);
    }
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

  /** False when the bag has no such item. */
  function addItem(id: string, n: number): boolean {
    const item = s.items.find((i) => i.id === id);
    if (!item) return false;
    item.qty += n;
    ledger.items[id] = (ledger.items[id] ?? 0) + n;
    return true;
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

  /** Spends from what is stored now, never below 0. False (nothing spent) when there is not enough or it can't be read. */
  function spendShards(n: number): boolean {
    if (stopped || !refresh()) return false;
    if (!(n > 0) || s.currencies.shards < n) return false;
    addCurrency('shards', -n);
    return true;
  }

  /**
   * A paid summon as one write: the price, the refund and the champion drawn
   * reach storage together or not at all. False (nothing spent) when short or
   * when the write could not be made now.
   */
  function buySummon(price: number, refund: number, champion: ChampionId | null): boolean {
    if (!spendShards(price)) return false;
    if (refund > 0) addCurrency('shards', refund);
    if (champion) ledger.summoned.push(champion);
    if (persistAccount()) return true;
    addCurrency('shards', price - refund);
    if (champion) ledger.summoned = ledger.summoned.filter((x) => x !== champion);
    warn('summon refused: the account could not be written');
    return false;
  }

  /** Champions paid for that the scene's roster does not list (it was cut off before saving them). */
  function unsavedSummons(owned: readonly ChampionId[]): ChampionId[] {
    const r = stored();
    if (!r.ok) return [];
    return r.blob.summoned.filter((id) => !owned.includes(id));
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

  function subRewards(r: { xp?: number; gold?: number; shards?: number }): void {
    const xp = amount(r.xp);
    s.account.xp -= xp;
    ledger.xp -= xp;
    if (amount(r.gold)) addCurrency('gold', -amount(r.gold));
    if (amount(r.shards)) addCurrency('shards', -amount(r.shards));
  }

  /** Marks a team Omen claimed (once) with its rewards in one write; false (nothing claimed) when it can't be written now. */
  function claimTeamOmen(id: string): boolean {
    const o = s.omens.find((x) => x.id === id);
    if (!o || o.claimed || stopped) return false;
    o.claimed = true;
    ledger.omenClaims.push(id);
    addRewards(o.reward);
    if (persistAccount()) return true;
    o.claimed = false;
    ledger.omenClaims = ledger.omenClaims.filter((x) => x !== id);
    subRewards(o.reward);
    warn('claim refused: the account could not be written');
    return false;
  }

  /**
   * Marks a champion's Omen claimed (once) with its reward item in one write;
   * false (nothing claimed) when it can't be written now.
   */
  function claimChampionOmen(champion: ChampionId, id: string, item?: string): boolean {
    const c = s.champions[champion];
    if (!c || c.omenClaimed[id] || stopped) return false;
    c.omenClaimed[id] = true;
    champLedger(ledger, champion).claims.push(id);
    const added = item !== undefined && addItem(item, 1);
    if (persistAccount()) return true;
    delete c.omenClaimed[id];
    const l = champLedger(ledger, champion);
    l.claims = l.claims.filter((x) => x !== id);
    if (added && item !== undefined) addItem(item, -1);
    warn('claim refused: the account could not be written');
    return false;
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
    // An unreadable value leaves the view as it is; the next write waits for a good one.
    refresh();
    return 'refreshed';
  }

  /** Stops writing for good (a confirmed developer reset). */
  function stop(): void {
    stopped = true;
    if (timer !== null) clearTimer(timer);
    if (retry !== null) clearTimer(retry);
    timer = null;
    retry = null;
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
    buySummon,
    unsavedSummons,
    grantShards,
    claimTeamOmen,
    claimChampionOmen,
    /** Adds to a held item; the change is due for writing with the next batch. */
    addItem: (id: string, n: number): boolean => {
      const ok = addItem(id, n);
      if (ok) scheduleLootWrite();
      return ok;
    },
    chooseElement,
    onStorage,
    stop,
    get stopped() {
      return stopped;
    },
  };
}
