// Where the panel goes beside what it was opened from, and how it stays inside the window.

import type { RectLike } from '../regions';

/** The panel's fixed width, in px. */
export const PANEL_W = 340;
/** The panel's least distance from the window's edges, in px (companionMenu.css caps its height with the same figure). */
export const PANEL_PAD = 8;

export interface PanelPos {
  left: number;
  top: number;
}

/** The tallest the panel may be in a window `vh` high: its body scrolls past that. */
export function panelMaxHeight(vh: number, pad = PANEL_PAD): number {
  return Math.max(0, vh - 2 * pad);
}

/**
 * Beside the anchor, right of it unless that overflows (then left), bottom
 * edges aligned so the panel grows upward from a champion on the rail; kept
 * `pad` inside the window, the pad winning when the window is too small. A
 * panel taller than the window counts as capped (its body scrolls), so its
 * header always stays on screen.
 */
export function anchorMenu(
  a: RectLike | null | undefined,
  panelW: number,
  panelH: number,
  vw: number,
  vh: number,
  gap = 16,
  pad = PANEL_PAD,
): PanelPos {
  const x = a?.x ?? a?.left ?? 0;
  const y = a?.y ?? a?.top ?? 0;
  const w = a?.w ?? a?.width ?? 0;
  const h = a?.h ?? a?.height ?? 0;
  const ph = Math.min(panelH, panelMaxHeight(vh, pad));
  let left = x + w + gap;
  if (left + panelW > vw - pad) left = x - panelW - gap;
  left = Math.max(pad, Math.min(left, vw - panelW - pad));
  let top = y + h - ph;
  top = Math.max(pad, Math.min(top, vh - pad - ph));
  return { left, top };
}

/**
 * A dragged panel kept wholly inside the window (the header first when the
 * window is smaller than the panel), so its ✕ and its body never end up
 * off screen after a drag or a resize.
 */
export function clampDragged(p: PanelPos, panelW: number, panelH: number, vw: number, vh: number): PanelPos {
  const ph = Math.min(panelH, panelMaxHeight(vh));
  return {
    left: Math.max(0, Math.min(p.left, vw - panelW)),
    top: Math.max(0, Math.min(p.top, vh - ph)),
  };
}
