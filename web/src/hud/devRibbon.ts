// The developer ribbon: game speed, the switch for falling targets, a Shards
// grant, AdEater mode and the two-click reset. Built only on the home window
// while the developer flag is set; none of its state is stored.

import { CHAMPION_IDS } from '../champions/roster';
import type { BusEvents } from '../companionBus';
import type { DevSwitches } from '../devSwitches';
import { AdEaterClient, type AdEaterOptions } from './adEater';
import {
  ADEATER_ON_TEXT,
  ADEATER_TEXT,
  type AdminBarEls,
  RESET_ARMED_TEXT,
  RESET_TEXT,
  SPEEDS,
  createAdminBar,
} from './markup';
import { pageStore } from '../storage';
import { awayKey } from '../travel/away';
import { ACCOUNT_KEY } from '../ui/accountSave';
import { SAVE_KEY } from '../units/save';
import { RUN_KEY } from './run';

export const FLASH_MS = 350;
export const DISARM_MS = 3000;
export const SHARDS_GRANT = 100;
/** What a confirmed reset wipes; the developer flag stays. */
export const WIPED_KEYS: readonly string[] = [
  SAVE_KEY,
  ACCOUNT_KEY,
  RUN_KEY,
  // What champions earned on satellites, or a reset would give it back.
  ...CHAMPION_IDS.map(awayKey),
];

export interface DevTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface DevRibbonContext {
  doc: Document;
  /** The switches the buttons change; the game reads them. */
  dev: DevSwitches;
  /** The HUD that pins the ribbon and keeps its hit region `admin`. */
  hud: { setAdminBar(el: HTMLElement): void; updateAdminRegion(): void };
  bus: { emit(type: 'dev', detail: BusEvents['dev']): void };
  /** The scene's ad-target spawn, per accepted AdEater message. */
  spawnAdTarget(x: number, y: number): void;
  /** Stops every later write to local storage: the scene's saves, the run record, the menu's loot. */
  stopWrites(): void;
  /** Defaults to the page's local storage. */
  store?: { removeItem(key: string): void } | null;
  /** Defaults to reloading the page. */
  reload?: () => void;
  timers?: DevTimers;
  /** Socket constructor, port and retry delay of the AdEater bridge; defaults as the bridge says. */
  adEater?: Pick<AdEaterOptions, 'WebSocket' | 'port' | 'reconnectMs'>;
}

export interface DevRibbon {
  readonly els: AdminBarEls;
  readonly ads: AdEaterClient;
  readonly resetArmed: boolean;
  armReset(btn?: HTMLElement): void;
  setAdEater(on: boolean): void;
  startAdEater(): void;
  stopAdEater(): void;
}

export function createDevRibbon(ctx: DevRibbonContext): DevRibbon {
  const timers: DevTimers = ctx.timers ?? {
    setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
    clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
  };
  const { dev } = ctx;
  const els = createAdminBar(ctx.doc);
  ctx.hud.setAdminBar(els.bar);
  const ads = new AdEaterClient({ ...ctx.adEater, spawnAdTarget: ctx.spawnAdTarget, timers });

  let resetArmed = false;
  let resetTimer: unknown = null;

  function setAdEater(on: boolean): void {
    dev.adEater = on;
    els.adeater.classList.toggle('on', on);
    els.adeater.textContent = on ? ADEATER_ON_TEXT : ADEATER_TEXT;
    els.fall.classList.toggle('locked', on);
    ads.set(on);
  }

  function wipe(): void {
    ctx.stopWrites();
    for (const key of WIPED_KEYS) {
      try {
        pageStore(ctx.store)?.removeItem(key);
      } catch {
        // The reload goes ahead; whatever stayed is read as it is.
      }
    }
    (ctx.reload ?? (() => globalThis.location.reload()))();
  }

  function armReset(btn: HTMLElement = els.reset): void {
    if (resetArmed) {
      timers.clearTimeout(resetTimer);
      resetTimer = null;
      wipe();
      return;
    }
    resetArmed = true;
    btn.classList.add('arm');
    btn.textContent = RESET_ARMED_TEXT;
    resetTimer = timers.setTimeout(() => {
      resetArmed = false;
      resetTimer = null;
      btn.classList.remove('arm');
      btn.textContent = RESET_TEXT;
      ctx.hud.updateAdminRegion();
    }, DISARM_MS);
  }

  els.bar.addEventListener('click', (ev) => {
    const t = ev.target as Element | null;
    if (!t || typeof t.closest !== 'function') return;
    const speed = t.closest<HTMLElement>('.ab-speed');
    if (speed) {
      const s = Number(speed.dataset.s);
      if (!(SPEEDS as readonly number[]).includes(s)) return;
      dev.gameSpeed = s;
      for (const b of els.speeds) b.classList.toggle('on', b === speed);
      return;
    }
    const btn = t.closest<HTMLElement>('[data-act]');
    if (!btn) return;
    switch (btn.dataset.act) {
      case 'fall':
        // Faded while AdEater runs; normal spawning is off then anyway.
        if (dev.adEater) return;
        dev.spawnEnabled = !dev.spawnEnabled;
        btn.classList.toggle('on', dev.spawnEnabled);
        break;
      case 'shards':
        ctx.bus.emit('dev', { cmd: 'shards', n: SHARDS_GRANT });
        btn.classList.add('flash');
        timers.setTimeout(() => btn.classList.remove('flash'), FLASH_MS);
        break;
      case 'adeater':
        setAdEater(!dev.adEater);
        break;
      case 'reset':
        armReset(btn);
        break;
      default:
        return;
    }
    // A button's text may have changed the ribbon's width.
    ctx.hud.updateAdminRegion();
  });

  return {
    els,
    ads,
    get resetArmed() {
      return resetArmed;
    },
    armReset,
    setAdEater,
    startAdEater: () => ads.start(),
    stopAdEater: () => ads.stop(),
  };
}
