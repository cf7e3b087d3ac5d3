// Summons: the forced first one on a fresh install (the home window's
// onboarding card) and the paid ones on the Unlock screen, with their
// drumroll and reveal.

import { onBeforeUnmount, ref } from 'vue';
import type { ChampionId } from '../catalog';
import type { MenuContext } from '../context';
import { reducedMotion } from '../motion';
import {
  confirmFirstIn,
  createGacha,
  drawFirst,
  type Gacha,
  pull as pullSummon,
  type Roster,
  REVEAL_MS,
  REVEAL_MS_REDUCED,
} from '../summon';

export interface OnboardingState {
  open: boolean;
  screen: string | null;
  onboarding: boolean;
  /** The champion the first summon drew, shown until confirmed. */
  reveal: ChampionId | null;
}

export interface SummonsDeps {
  ctx: Pick<MenuContext, 'bus' | 'account' | 'random' | 'isHome'>;
  state: OnboardingState;
  region: { coverForOnboarding(): void; release(): void };
  /** The panel's size changed. */
  settle(): void;
  /** The card comes up over whatever capture was running. */
  stopCapture(): void;
}

export function useSummons(d: SummonsDeps) {
  const { ctx, state } = d;
  const store = ctx.account.store;
  /** The paid summon's presentation, while it runs. */
  const shown = ref<Gacha | null>(null);

  /**
   * The scene's roster: champions paid for before the program stopped are
   * owned now; a fresh install's first summon belongs to the home window alone.
   */
  function rosterHeard(r: Roster): void {
    const unsaved = ctx.isHome ? ctx.account.unsavedSummons(r.owned) : [];
    for (const id of unsaved) ctx.bus.emit('unlock-champion', { id });
    if (r.needsOnboard && ctx.isHome && !state.onboarding && !unsaved.length) {
      d.stopCapture();
      state.onboarding = true;
      state.open = true;
      state.reveal = null;
      d.region.coverForOnboarding();
    }
  }

  function firstSummon(): void {
    state.reveal = drawFirst(store, ctx.random);
  }

  function confirmFirst(): void {
    const id = state.reveal;
    if (!id) return;
    confirmFirstIn(store, id);
    ctx.bus.emit('unlock-champion', { id, first: true });
    state.onboarding = false;
    state.reveal = null;
    state.open = false;
    state.screen = null;
    d.region.release();
  }

  const gacha = createGacha({
    unlock: (id, hold) => ctx.bus.emit('unlock-champion', hold ? { id, hold } : { id }),
    changed: (g) => {
      shown.value = g;
      d.settle();
    },
    revealMs: () => (reducedMotion() ? REVEAL_MS_REDUCED : REVEAL_MS),
  });

  function pull(): void {
    if (gacha.running) return;
    const result = pullSummon(store, ctx.account, ctx.random);
    if (result) gacha.start(result);
  }

  const end = (): void => gacha.end();
  onBeforeUnmount(end);

  return { shown, rosterHeard, firstSummon, confirmFirst, pull, end };
}
