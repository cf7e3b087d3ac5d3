// Where the panel goes beside what it was opened from.

import type { RectLike } from '../regions';

/** The panel's fixed width, in px. */
export const PANEL_W = 340;

export interface PanelPos {
  left: number;
  top: number;
}

/**
 * Beside the anchor, right of it unless that overflows (then left), bottom
 * edges aligned so the panel grows upward from a champion on the rail; kept
 * `pad` inside the window, the pad winning when the window is too small.
 */
export function anchorMenu(
  a: RectLike | null | undefined,
  panelW: number,
  panelH: number,
  vw: number,
  vh: number,
  gap = 16,
  pad = 8,
): PanelPos {
  const x = a?.x ?? a?.left ?? 0;
  const y = a?.y ?? a?.top ?? 0;
  const w = a?.w ?? a?.width ?? 0;
  const h = a?.h ?? a?.height ?? 0;
  let left = x + w + gap;
  if (left + panelW > vw - pad) left = x - panelW - gap;
  left = Math.max(pad, Math.min(left, vw - panelW - pad));
  let top = y + h - panelH;
  top = Math.max(pad, Math.min(top, vh - pad - panelH));
  return { left, top };
}
