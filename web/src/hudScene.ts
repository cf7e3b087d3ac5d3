// The HUD joins the scene: the pills and their clicks on the home window, the
// run record in every window, the developer ribbon when the flag is set, and
// the links through which units and the game reach the ribbon, the clearance
// line, peek and hide. Imported for its effect, after the units and the game.

import { connectCombatHud } from './combat';
import { bus } from './companionBus';
import { invoke, listen } from './bridge';
import { createDevRibbon, createHud, createRunTime, type Hud } from './hud';
import { setRegion } from './interactivity';
import { frameHooks, IS_HOME, resizeHooks, requestRender, S, startHooks } from './scene';
import { spawnAd } from './simScene';
import {
  connectHud,
  placeHit,
  placeUnplacedOnRibbon,
  recallToNameplates,
  stopSaving,
  units,
  type Unit,
} from './unitsScene';

const wipeHooks: (() => void)[] = [];

/**
 * Registers a writer that must stop for good once a developer reset is
 * confirmed (the menu's pending loot): the reload that follows must find
 * the wiped keys still gone.
 */
export function onDevReset(stop: () => void): void {
  wipeHooks.push(stop);
}

let hud: Hud<Unit> | null = null;

/** The page's HUD once start-up has built it; null before. */
export function currentHud(): Hud<Unit> | null {
  return hud;
}

function clearFloatingLabels(): void {
  for (const el of document.querySelectorAll('.loot-float')) el.remove();
}

function hideUnits(): void {
  for (const u of units) {
    u.hitEl.style.display = 'none';
    u.barEl.style.display = 'none';
    setRegion(u.region, null);
  }
}

startHooks.add('hud', () => {
  const stage = document.getElementById('stage');
  // Every window reads the record (for peek); only the home window writes it.
  const run = createRunTime({ isHome: IS_HOME });
  const h = createHud<Unit>({
    doc: document,
    isHome: IS_HOME,
    bus,
    units: () => units,
    run,
    setRegion,
    placeHit,
    recallToNameplates,
    invokeRecall: () => invoke('recall'),
    setStageVisible: (v) => {
      if (stage) stage.style.display = v ? '' : 'none';
      requestRender();
    },
    clearFloatingLabels,
  });
  hud = h;

  if (IS_HOME && S.IS_ADMIN) {
    createDevRibbon({
      doc: document,
      hud: h,
      bus,
      spawnAdTarget: spawnAd,
      stopWrites: () => {
        stopSaving();
        run.stop();
        for (const stop of wipeHooks) {
          try {
            stop();
          } catch (err) {
            console.warn('reset: a writer would not stop', err);
          }
        }
      },
    });
  }

  connectHud({
    nameplateRect: (id) => {
      const r = h.cellEls.get(id)?.getBoundingClientRect();
      return r ? { left: r.left, width: r.width } : null;
    },
    renderRibbon: () => {
      h.renderGroupRibbon();
      // A champion that arrives while the world is hidden must not capture the
      // mouse with an invisible hit box; the next applyVisibility shows it.
      if (stage?.style.display === 'none') hideUnits();
    },
    updateHudClear: () => h.updateHudClear(),
    repinHud: () => h.applyRibbonStyle(),
    refreshHotkeyTip: () => h.updateHotkeyTip(),
    peek: () => h.peek,
    applyVisibility: () => h.applyVisibility(),
  });
  connectCombatHud({
    renderGroupRibbon: () => h.renderGroupRibbon(),
    peek: () => h.peek,
  });

  if (IS_HOME) {
    h.start();
    // The faces arrive after the first pinning and change the pills' sizes:
    // pin again and seat the automatic champions on the moved nameplates.
    document.fonts?.addEventListener('loadingdone', () => {
      h.applyRibbonStyle();
      placeUnplacedOnRibbon();
    });
  } else {
    // No pills here: the clearance line sits on the rail, and a stored peek
    // applies at once, since a satellite has no deployment to wait for.
    h.applyRibbonStyle();
    if (h.peek) h.applyVisibility();
  }
});

startHooks.add('input', () => {
  listen('toggle-peek', () => hud?.togglePeek());
  listen('ui-toggle-avatar', () => {
    S.hidden = !S.hidden;
    hud?.applyVisibility();
  });
});

frameHooks.add('ribbon', () => {
  hud?.maybeReorderRibbon();
  hud?.updateRibbonHighlight();
});

resizeHooks.add('hud', () => hud?.applyRibbonStyle());
