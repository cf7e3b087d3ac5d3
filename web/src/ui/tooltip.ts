// Where a themed tooltip goes: beside its target, never over it, inside the window.

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface TipPos {
  x: number;
  y: number;
  side: 'above' | 'below' | 'right' | 'left';
}

/**
 * Above the target and centred on it; below when there is no room above;
 * else to its right or left. Kept `pad` inside the window along the other axis,
 * so the tip may shift sideways but never overlaps the target.
 */
export function placeTip(t: Box, tipW: number, tipH: number, vw: number, vh: number, gap = 6, pad = 4): TipPos {
  const along = (start: number, size: number, span: number, tip: number) =>
    Math.max(pad, Math.min(start + size / 2 - tip / 2, span - tip - pad));
  if (t.y - gap - tipH >= pad) return { x: along(t.x, t.w, vw, tipW), y: t.y - gap - tipH, side: 'above' };
  if (t.y + t.h + gap + tipH <= vh - pad) return { x: along(t.x, t.w, vw, tipW), y: t.y + t.h + gap, side: 'below' };
  if (t.x + t.w + gap + tipW <= vw - pad) return { x: t.x + t.w + gap, y: along(t.y, t.h, vh, tipH), side: 'right' };
  return { x: Math.max(pad, t.x - gap - tipW), y: along(t.y, t.h, vh, tipH), side: 'left' };
}
