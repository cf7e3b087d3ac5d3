// What the menu layer is given by the page that mounts it.

import type { InjectionKey } from 'vue';
import type { HotkeyReach, Rect } from '../bridge';
import type { ChampionId, CompanionBus } from '../companionBus';
import type { SceneSettings } from '../settings';
import type { RectLike } from '../regions';
import type { Account } from './account';

export interface MenuContext {
  bus: CompanionBus;
  /** The home window: the one with the ribbon, the tray's menu, the first summon and the notices. */
  isHome: boolean;
  /** The active champion, as the scene's owner of it has it now; `switch-champion` says when it changes. */
  activeChampion(): ChampionId;
  /** The scene's settings now; `restore-setting` says when they changed other than by the menu. */
  settings(): Readonly<SceneSettings>;
  /** Where the team's ribbon was last laid out (the tray's menu opens there), or null. */
  ribbonRect(): Rect | null;
  account: Account;
  setRegion(id: string, rect: RectLike | null | undefined): void;
  setRegionFromEl(id: string, el: Element | null | undefined): void;
  /** Subscribes to a host event; returns the unsubscribe. */
  listenHost(event: 'ui-open-menu' | 'ui-settings' | 'ui-deploy', fn: () => void): () => void;
  /** `who` needs the keyboard now, or no longer (the window the user was in gets it back). */
  wantKeys(who: string, on: boolean): void;
  /** Subscribes to the pointer's position in this window (the host's feed, off-window included); returns the unsubscribe. */
  onPointer(fn: (p: { x: number; y: number }) => void): () => void;
  random: () => number;
  /** How far the hide hotkey reaches here, as the host says. */
  hotkeyReach: HotkeyReach;
  /** Open the menu once the team is known (the program was started for it). */
  openAtStart: boolean;
}

export const MENU: InjectionKey<MenuContext> = Symbol('menu');
