// The in-page channel between the scene and the menu layer: synchronous named
// events and nothing else. Each fact they share has its owner elsewhere, which
// the events change and getters read. One per window; nothing crosses windows.

import type { Rect } from './bridge';
import type { ChampionId, ElementName } from './types';

export type { ChampionId, ElementName };

export interface ChampionStat {
  id: ChampionId;
  kills: number;
  level: number;
  mana?: number;
  maxMana?: number;
}

export type SettingKey = 'idleSize' | 'hoverSize' | 'ribbonSize' | 'ribbonSide' | 'hideHotkey';

/** Event name → detail. */
export interface BusEvents {
  'open-menu': { champion: ChampionId; rect: Rect; page?: string };
  'toggle-menu': { champion: ChampionId; page: 'team'; rect: Rect };
  /** `byScroll`: opened by the mouse wheel, so the pointer leaving it closes it. */
  'open-radial': { champion: ChampionId; rect: Rect; byScroll?: boolean };
  'set-element': { name: ElementName; color: string; manaCost?: number; champion?: ChampionId };
  setting: { key: SettingKey; value: number | string };
  /** `refused`: a hotkey the host would not take; `value` is the binding that holds instead. */
  'restore-setting': { key: SettingKey; value: number | string; refused?: string };
  'champion-stats': ChampionStat[];
  'champion-mood': { id: ChampionId; mood?: 'sleepy' | 'neutral' };
  'roster-state': { owned: ChampionId[]; active: ChampionId; needsOnboard: boolean };
  'request-roster': undefined;
  /** `hold`: owned and saved now, seen rising when the same id comes again without it. */
  'unlock-champion': { id: ChampionId; first?: boolean; hold?: boolean };
  'grant-xp': { champion: ChampionId; amount: number };
  /** The active champion is now this one; whoever makes the change says so (see activeChampion). */
  'switch-champion': ChampionId;
  loot: {
    champion: ChampionId;
    element: ElementName;
    gold: number;
    shards: number;
    essence: number;
    item: string | null;
  };
  dev: { cmd: 'shards'; n: number };
  quit: undefined;
  /** Peek or the tray's hide took the world off screen, or brought it back: menus hide with it. */
  'world-shown': { shown: boolean };
  /** The menu layer closed its last panel: the keyboard goes back to the user's application. */
  'menu-closed': undefined;
}

export type BusEventName = keyof BusEvents;

/** One subscriber sees every event; it narrows on `type` itself. */
export type BusListener = <K extends BusEventName>(type: K, detail: BusEvents[K]) => void;

export interface CompanionBus {
  on(fn: BusListener): () => void;
  emit<K extends BusEventName>(type: K, ...detail: BusEvents[K] extends undefined ? [] : [detail: BusEvents[K]]): void;
}

export function createBus(): CompanionBus {
  // Insertion-ordered, so subscribers hear events in the order they subscribed.
  const subs = new Set<BusListener>();

  return {
    on(fn) {
      subs.add(fn);
      return () => {
        subs.delete(fn);
      };
    },

    emit(type, ...detail) {
      // Walk a snapshot so a subscriber added mid-event waits for the next one,
      // but skip anyone removed since. A throwing subscriber is logged and the
      // rest still hear the event: one bad handler must not cost a kill its save.
      for (const fn of [...subs]) {
        if (!subs.has(fn)) continue;
        try {
          fn(type, detail[0] as BusEvents[typeof type]);
        } catch (err) {
          console.error(`bus handler for ${type} failed`, err);
        }
      }
    },
  };
}

export const bus: CompanionBus = createBus();
