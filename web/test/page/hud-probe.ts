// Test-only: where the falling and hovering targets are drawn, read from
// their elements (a parked one is not drawn).

import { SKY_PARKED } from '../../src/sky/scene';

declare global {
  interface Window {
    __hud: {
      /** Every target's element, at its centre's window point. */
      targets(): { x: number; y: number }[];
    };
  }
}

export function hudProbe(): void {
  window.__hud = {
    targets: () =>
      [...document.querySelectorAll<HTMLElement>('.sky-target')]
        .filter((el) => el.style.transform !== SKY_PARKED)
        .map((el) => {
          const r = el.getBoundingClientRect();
          return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
        }),
  };
}
