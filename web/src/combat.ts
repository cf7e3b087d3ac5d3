// Joins the falling-target game to this window's units: their AI step and
// bursts, and the bars, sleep marks and save the game asks of them. Imported
// for its effect, after the units.

import { startHooks } from './scene';
import { burst, chestPos, updateUnitAI } from './sim';
import { installSimScene } from './simScene';
import { connectUnits, save, setSleeping, units, updateBar, type Unit } from './unitsScene';

/** What the HUD lends the game; no-ops until the HUD connects. */
export interface CombatHudLink {
  renderGroupRibbon(): void;
  peek(): boolean;
}

const hud: CombatHudLink = {
  renderGroupRibbon() {},
  peek: () => false,
};

export function connectCombatHud(link: Partial<CombatHudLink>): void {
  Object.assign(hud, link);
}

startHooks.add('bus', () => {
  const g = installSimScene({
    units,
    setSleeping: (u, v) => setSleeping(u as Unit, v),
    updateBar: (u) => updateBar(u as Unit),
    save,
    renderGroupRibbon: () => hud.renderGroupRibbon(),
    peek: () => hud.peek(),
  });
  connectUnits({
    aiStep: (u, dt) => updateUnitAI(g.sim, u, dt),
    burst: (u, color) => burst(g.sim, chestPos(u), color),
    releaseProjMat: (u) => g.releaseProjMat(u),
  });
});
