// Test-only: reads what the HUD test can't see from the page's elements, the
// falling and hovering targets in the 3D scene.

import { Mesh } from 'three';
import type { Game } from '../../src/game';

declare global {
  interface Window {
    __hud: {
      /** Every target mesh in the scene, at its window point. */
      targets(): { x: number; y: number }[];
    };
  }
}

export function hudProbe(g: Game): void {
  window.__hud = {
    targets: () =>
      g.stage.scene.children
        .filter((c): c is Mesh => c instanceof Mesh && c.geometry.type === 'IcosahedronGeometry')
        .map((m) => g.view.toScreen(m.position.x, m.position.y)),
  };
}
