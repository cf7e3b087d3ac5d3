// Hover growth: a unit near the cursor eases up to the hover height and back.

/** How far around the hit box the cursor still focuses the unit, in px. */
export const FOCUS_MARGIN = 36;
/** Height easing rate per second; a step never overshoots. */
export const HEIGHT_EASE = 8;

export interface BoxLike {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** The cursor lies on or within the box widened by FOCUS_MARGIN. */
export function isFocused(box: BoxLike, cursor: { x: number; y: number }): boolean {
  return (
    cursor.x >= box.left - FOCUS_MARGIN &&
    cursor.x <= box.right + FOCUS_MARGIN &&
    cursor.y >= box.top - FOCUS_MARGIN &&
    cursor.y <= box.bottom + FOCUS_MARGIN
  );
}

export function easeHeight(curH: number, targetH: number, dt: number): number {
  return curH + (targetH - curH) * Math.min(1, dt * HEIGHT_EASE);
}

export interface HoverUnit {
  focused: boolean;
  curH: number;
}

/**
 * One frame of hover sizing: sets `focused` and eases `curH`. The caller
 * rescales the model to curH / champNatH and redraws the bars.
 */
export function updateHover(
  u: HoverUnit,
  box: BoxLike,
  cursor: { x: number; y: number },
  sizes: { idleH: number; hoverH: number },
  dt: number,
): void {
  u.focused = isFocused(box, cursor);
  u.curH = easeHeight(u.curH, u.focused ? sizes.hoverH : sizes.idleH, dt);
}
