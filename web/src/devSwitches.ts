// The developer's switches: whether the developer flag is set, and the game
// speed, falling targets and AdEater mode the developer ribbon changes. None
// of it is stored.

import { pageStore } from './storage';

export const ADMIN_KEY = 'brindlow.admin';

export interface DevSwitches {
  /** The developer flag: storage holds "1". */
  isAdmin: boolean;
  gameSpeed: number;
  spawnEnabled: boolean;
  adEater: boolean;
}

export function createDevSwitches(isAdmin = false): DevSwitches {
  return { isAdmin, gameSpeed: 1, spawnEnabled: true, adEater: false };
}

/** The developer flag: storage holds "1". Unreadable storage means off. */
export function readAdmin(storage?: Pick<Storage, 'getItem'>): boolean {
  try {
    return pageStore(storage)?.getItem(ADMIN_KEY) === '1';
  } catch {
    return false;
  }
}
