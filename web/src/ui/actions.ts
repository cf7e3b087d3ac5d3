// The panel's action board: every action, which page lists which, and which
// screens exist.

import { menuIcon } from '../sprites';

export type ActionKey =
  'team' | 'weapon' | 'omens' | 'inventory' | 'upgrades' | 'unlock' | 'cosmetics' | 'deploy' | 'settings';

export type PageKey = 'character' | 'team';

/** The screens that exist; the rest show greyed with a "Soon" badge. */
export const ACTIVE: ReadonlySet<ActionKey> = new Set(['team', 'weapon', 'inventory', 'settings', 'unlock', 'omens']);

export interface Action {
  key: ActionKey;
  label: string;
  icon: string;
  wip: boolean;
}

const LABELS: readonly [ActionKey, string][] = [
  ['team', 'Team'],
  ['weapon', 'Weapon'],
  ['omens', 'Omens'],
  ['inventory', 'Inventory'],
  ['upgrades', 'Upgrades'],
  ['unlock', 'Unlock'],
  ['cosmetics', 'Cosmetics'],
  ['deploy', 'Deploy'],
  ['settings', 'Settings'],
];

export const ACTIONS: readonly Action[] = LABELS.map(([key, label]) => ({
  key,
  label,
  icon: menuIcon(key),
  wip: !ACTIVE.has(key),
}));

export const PAGE_KEYS: Readonly<Record<PageKey, readonly ActionKey[]>> = {
  character: ['weapon', 'omens', 'inventory', 'upgrades', 'cosmetics'],
  team: ['team', 'omens', 'unlock', 'deploy', 'settings'],
};

/** A page's actions, always in the board's order. */
export function pageActions(page: PageKey): Action[] {
  return ACTIONS.filter((a) => PAGE_KEYS[page].includes(a.key));
}

export function actionByKey(key: string): Action | undefined {
  return ACTIONS.find((a) => a.key === key);
}
