// What the menu layer is given by the page that mounts it.

import type { InjectionKey } from 'vue';
import type { HotkeyReach } from '../bridge';
import type { CompanionBus } from '../companionBus';
import type { RectLike } from '../regions';
import type { Account } from './store';

export interface MenuContext {
  bus: CompanionBus;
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
