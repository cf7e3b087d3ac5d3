// Test-only: reads what the HUD test can't see from the page's elements, the
// falling and hovering targets in the 3D scene. Loaded after the scene by
// hud-harness.html.

import { Mesh } from 'three';
import { scene } from '../../src/stage';
import { toScreen } from '../../src/world';

declare global {
  interface Window {
    __hud: {
      /** Every target mesh in the scene, at its window point. */
      targets(): { x: number; y: number }[];
    };
  }
}

window.__hud = {
  targets: () =>
    scene.children
      .filter((c): c is Mesh => c instanceof Mesh && c.geometry.type === 'IcosahedronGeometry')
      .map((m) => toScreen(m.position.x, m.position.y)),
};
