// Test-only: lends the units a stand-in HUD whose nameplates sit where the test
// says, and reaches the bell's recall. Loaded after the scene by units-harness.html.

import type { ChampionId } from '../../src/companionBus';
import { connectHud, recallToNameplates } from '../../src/unitsScene';

declare global {
  interface Window {
    __units: {
      /** Nameplate boxes in window px by champion id; ids left out have none. */
      setPlates(plates: Partial<Record<ChampionId, { left: number; width: number }>>): void;
      recallToNameplates(): void;
    };
  }
}

window.__units = {
  setPlates(plates) {
    connectHud({ nameplateRect: (id) => plates[id] ?? null });
  },
  recallToNameplates,
};
