// Dragging the panel by its header: while the button is held the window takes
// every click (`dragcapture`), so the panel follows off its own box.

import { nextTick, onBeforeUnmount, type Ref } from 'vue';
import type { MenuContext } from '../context';

export interface HeaderDragDeps {
  ctx: Pick<MenuContext, 'setRegion'>;
  panelEl: Ref<HTMLElement | null>;
  viewport: { w: number; h: number };
  /** Where the panel's top-left corner goes. */
  moveTo(pos: { left: number; top: number }): void;
  /** The panel moved or the drag ended: its region follows. */
  syncRegion(): void;
}

export function useHeaderDrag(d: HeaderDragDeps) {
  let drag: { dx: number; dy: number } | null = null;

  function start(e: MouseEvent): void {
    if (e.button !== 0 || !d.panelEl.value) return;
    const b = d.panelEl.value.getBoundingClientRect();
    drag = { dx: e.clientX - b.left, dy: e.clientY - b.top };
    d.ctx.setRegion('dragcapture', { x: 0, y: 0, w: d.viewport.w, h: d.viewport.h });
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', end);
    window.addEventListener('blur', end);
    e.preventDefault();
  }

  function onMove(e: MouseEvent): void {
    if (!drag) return;
    // The release happened where this page could not see it.
    if ((e.buttons & 1) === 0) {
      end();
      return;
    }
    d.moveTo({ left: e.clientX - drag.dx, top: e.clientY - drag.dy });
    void nextTick(d.syncRegion);
  }

  function end(): void {
    window.removeEventListener('mousemove', onMove);
    window.removeEventListener('mouseup', end);
    window.removeEventListener('blur', end);
    if (!drag) return;
    drag = null;
    d.ctx.setRegion('dragcapture', null);
    d.syncRegion();
  }

  onBeforeUnmount(end);

  return { start, end };
}
