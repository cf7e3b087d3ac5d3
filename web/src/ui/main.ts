// The menu layer: the store's hydration, then the Vue root on #ui over the
// scene. It talks to the scene only over the bus.

import { createApp } from 'vue';
import App from './App.vue';
import type { CompanionBus } from '../companionBus';
import { type MenuContext, MENU } from './context';
import { createAccount } from './account';
import { storeFollowsBus } from './busToStore';
import { createStore } from './store';

export interface MenuDeps {
  el: Element;
  bus: CompanionBus;
  isHome: boolean;
  activeChampion: MenuContext['activeChampion'];
  settings: MenuContext['settings'];
  ribbonRect: MenuContext['ribbonRect'];
  setRegion: MenuContext['setRegion'];
  setRegionFromEl: MenuContext['setRegionFromEl'];
  listenHost: MenuContext['listenHost'];
  wantKeys: MenuContext['wantKeys'];
  onPointer: MenuContext['onPointer'];
  /** Registers a writer that a confirmed developer reset stops for good. */
  onDevReset(stop: () => void): void;
  random?: () => number;
  reload?: () => void;
  hotkeyReach?: MenuContext['hotkeyReach'];
  openAtStart?: boolean;
}

export interface MenuLayer {
  account: MenuContext['account'];
  unmount(): void;
}

export function mountMenu(d: MenuDeps): MenuLayer {
  const account = createAccount({ store: createStore() });
  account.start();
  const unfollow = storeFollowsBus({ bus: d.bus, account, activeChampion: d.activeChampion });
  d.onDevReset(() => account.stop());

  // Another window banked or spent: show it. A removed blob is a reset made
  // elsewhere: this copy must not write the old economy back.
  const onStorage = (e: StorageEvent): void => {
    if (account.onStorage(e.key, e.newValue) === 'reset') (d.reload ?? (() => location.reload()))();
  };
  window.addEventListener('storage', onStorage);

  const ctx: MenuContext = {
    bus: d.bus,
    isHome: d.isHome,
    activeChampion: d.activeChampion,
    settings: d.settings,
    ribbonRect: d.ribbonRect,
    account,
    setRegion: d.setRegion,
    setRegionFromEl: d.setRegionFromEl,
    listenHost: d.listenHost,
    wantKeys: d.wantKeys,
    onPointer: d.onPointer,
    random: d.random ?? Math.random,
    hotkeyReach: d.hotkeyReach ?? 'grab',
    openAtStart: d.openAtStart === true,
  };
  const app = createApp(App);
  app.provide(MENU, ctx);
  app.mount(d.el);
  return {
    account,
    unmount() {
      window.removeEventListener('storage', onStorage);
      app.unmount();
      unfollow();
    },
  };
}
