// Test-only: lends the units a stand-in HUD whose nameplates sit where the test
// says, and reaches the bell's recall.

import type { ChampionId } from '../../src/companionBus';
import type { Game } from '../../src/app/game';

declare global {
  interface Window {
    __units: {
      /** Nameplate boxes in window px by champion id; ids left out have none. */
      setPlates(plates: Partial<Record<ChampionId, { left: number; width: number }>>): void;
      recallToNameplates(): void;
    };
  }
}

export function unitsProbe(g: Game): void {
  window.__units = {
    setPlates(plates) {
      g.hud.nameplateRect = (id) => plates[id as ChampionId] ?? null;
    },
    recallToNameplates: () => g.units.recallToNameplates(),
  };
}
