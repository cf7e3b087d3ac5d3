// What the scene reports, taken into the menu's store: the active champion,
// levels, kills and mana, who stands in this window, the roster, and the loot
// and grants the account banks. Subscribed before the menu mounts, so every
// component reads a store that has heard the event first.

import { isChampionId } from '../champions/roster';
import type { ChampionId, CompanionBus } from '../companionBus';
import type { Account } from './account';
import { isObject } from './accountSave';
import { applyRoster, readRoster } from './summon';

export interface BusToStoreDeps {
  bus: Pick<CompanionBus, 'on'>;
  account: Pick<Account, 'store' | 'creditLoot' | 'grantShards'>;
  /** The owner of the active champion: the store shows what it holds. */
  activeChampion(): ChampionId;
}

/** Starts following; returns the unsubscribe. */
export function storeFollowsBus(d: BusToStoreDeps): () => void {
  const s = d.account.store;
  s.active = d.activeChampion();
  return d.bus.on((type, detail: unknown) => {
    switch (type) {
      case 'switch-champion':
        s.active = d.activeChampion();
        break;
      case 'champion-stats':
        if (Array.isArray(detail)) takeStats(detail);
        break;
      case 'roster-state': {
        const r = readRoster(detail);
        if (r) applyRoster(s, r);
        break;
      }
      case 'loot':
        d.account.creditLoot(detail);
        break;
      case 'dev':
        if (isObject(detail) && detail.cmd === 'shards') d.account.grantShards(detail.n ?? 0);
        break;
      default:
        break;
    }
  });

  function takeStats(list: unknown[]): void {
    const here = list.filter(isObject);
    s.present = here.map((r) => r.id).filter(isChampionId);
    for (const r of here) {
      const c = isChampionId(r.id) ? s.champions[r.id] : undefined;
      if (!c) continue;
      if (typeof r.level === 'number') c.level = r.level;
      if (typeof r.kills === 'number') c.kills = r.kills;
      if (typeof r.mana === 'number') {
        c.mana = r.mana;
        if (typeof r.maxMana === 'number') c.maxMana = r.maxMana;
      }
    }
  }
}
