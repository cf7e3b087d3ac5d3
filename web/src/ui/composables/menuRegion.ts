// The panel's share of the window's mouse: the `menu` region kept true to the
// panel's box while it is open (checked every 200 ms and on every resize), and
// the whole monitor while the first summon's card is up.

import { nextTick, onBeforeUnmount, type Ref, watch } from 'vue';
import type { MenuContext } from '../context';

export const REGION_MS = 200;

export interface RegionState {
  open: boolean;
  onboarding: boolean;
  worldHidden: boolean;
  panelH: number;
}

export interface MenuRegionDeps {
  ctx: Pick<MenuContext, 'setRegion' | 'setRegionFromEl'>;
  state: RegionState;
  panelEl: Ref<HTMLElement | null>;
  viewport: { w: number; h: number };
}

export function useMenuRegion(d: MenuRegionDeps) {
  const { ctx, state, panelEl, viewport } = d;
  let lastRegion = '';
  /**
   * The modal takes the whole monitor's clicks only once its first picture has
   * been drawn: a window must show what captures it.
   */
  let onboardShown = false;

  /** Reports the panel's box as the `menu` region when it has moved. */
  function sync(): void {
    if (state.onboarding) return;
    if (state.worldHidden) {
      if (lastRegion !== '') ctx.setRegion('menu', null);
      lastRegion = '';
      return;
    }
    // A late image or font changed the height: place first, report after.
    if (state.open && measure()) {
      void nextTick(sync);
      return;
    }
    const r = state.open ? panelEl.value?.getBoundingClientRect() : undefined;
    const key = r ? `${r.left},${r.top},${r.width},${r.height}` : '';
    if (key === lastRegion) return;
    lastRegion = key;
    if (r) ctx.setRegionFromEl('menu', panelEl.value);
    else ctx.setRegion('menu', null);
  }

  /** Takes the panel's laid-out height (not its box mid-animation, not rounded); true when it changed. */
  function measure(): boolean {
    const el = panelEl.value;
    const h = el ? parseFloat(getComputedStyle(el).height) : 0;
    if (!(h > 0) || h === state.panelH) return false;
    state.panelH = h;
    return true;
  }

  /** Re-measures the panel (which re-places it), then reports where it now is. */
  function settle(): void {
    void nextTick(() => {
      measure();
      void nextTick(sync);
    });
  }

  /** The first summon's card covers the monitor once it is drawn. */
  function coverForOnboarding(): void {
    onboardShown = false;
    lastRegion = '';
    void nextTick(() =>
      requestAnimationFrame(() =>
        requestAnimationFrame(() => {
          if (!state.onboarding || state.worldHidden) return;
          onboardShown = true;
          ctx.setRegion('menu', { x: 0, y: 0, w: viewport.w, h: viewport.h });
        }),
      ),
    );
  }

  /** The panel (or the card) gives its clicks back: closed, hidden, or the first summon done. */
  function release(): void {
    onboardShown = false;
    lastRegion = '';
    ctx.setRegion('menu', null);
  }

  function resized(): void {
    if (state.onboarding && onboardShown) ctx.setRegion('menu', { x: 0, y: 0, w: viewport.w, h: viewport.h });
    sync();
  }

  // A screen that grows or shrinks (a late image, a reveal, a claimed omen) is re-clamped at once.
  const sizeWatch = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => sync());
  watch(panelEl, (el, old) => {
    if (old) sizeWatch?.unobserve(old);
    if (el) sizeWatch?.observe(el);
  });

  // The upkeep runs only while the panel is open: a closed menu has no box
  // to keep true, and each wake-up costs the page more than it checks.
  let timer: ReturnType<typeof setInterval> | null = null;
  watch(
    () => state.open,
    (open) => {
      if (timer !== null) clearInterval(timer);
      timer = open ? setInterval(sync, REGION_MS) : null;
      if (!open) sync();
    },
    { immediate: true },
  );

  onBeforeUnmount(() => {
    if (timer !== null) clearInterval(timer);
    sizeWatch?.disconnect();
  });

  return { sync, settle, coverForOnboarding, release, resized };
}
