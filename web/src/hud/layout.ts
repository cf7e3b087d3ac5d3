// Where the HUD stack sits: the ribbon's left-to-right order, the rail line it
// hangs from, the pinning of its three pills by side and scale, and the
// clearance line that keeps every champion standing on top of it.

import type { View } from '../world';

export type RibbonSide = 'left' | 'right';

/** The pills' distance from the window's side edge, in px. */
export const HUD_INSET = 18;
/** Between the ribbon's bottom and the scaled status bar's top, in px. */
export const RIBBON_GAP = 6;
/** Between the rail line and the developer ribbon's top, in px. */
export const ADMIN_GAP = 4;
/** The clearance line lies this far above the HUD's top edge, in px. */
export const HUD_CLEAR_GAP = 4;
/** The rail's height above the floor, as a fraction of the visible world height. */
export const RAIL_FRAC = 0.05;

/** What ordering needs of a unit: its model's x, or its slot while the model is gone. */
export interface OrderUnit {
  id: string;
  x: number;
  champ: { object: { position: { x: number } } | null };
}

/** Units left to right by their model's x; equal positions keep mounting order. */
export function orderedUnits<U extends OrderUnit>(units: readonly U[]): U[] {
  // Array sort is stable, so ties stay in mounting order.
  return [...units].sort((a, b) => modelX(a) - modelX(b));
}

function modelX(u: OrderUnit): number {
  return u.champ.object?.position.x ?? u.x;
}

/** The ids in order, joined by ","; a render is due when this changes. */
export function ribbonOrderKey(units: readonly { id: string }[]): string {
  return units.map((u) => u.id).join(',');
}

/** The window y of the rail line, through the scene camera (95 % down with its framing). */
export function railScreenY(view: View): number {
  return view.toScreen(0, view.B.floorY + RAIL_FRAC * view.B.visH).y;
}

export interface PillPin {
  sideClass: 'side-left' | 'side-right';
  top: number;
  /** Inset from the left edge, or null to leave it unset; likewise `right`. */
  left: number | null;
  right: number | null;
  transform: string;
  transformOrigin: string;
}

export interface StackPins {
  status: PillPin;
  admin: PillPin;
  ribbon: PillPin;
}

/**
 * The three pills pinned to one side. The status bar's bottom sits on the rail
 * line and the ribbon's bottom RIBBON_GAP above the scaled status bar; both grow
 * up and toward the corner. The developer ribbon hangs below the line and grows down.
 */
export function pinStack(o: {
  side: RibbonSide;
  scale: number;
  railY: number;
  /** The status bar's unscaled layout height, px. */
  statusH: number;
  statusShown: boolean;
}): StackPins {
  const left = o.side === 'left';
  const sideClass = left ? 'side-left' : 'side-right';
  const corner = left ? 'left' : 'right';
  const inset = { left: left ? HUD_INSET : null, right: left ? null : HUD_INSET };
  const upward = `translateY(-100%) scale(${o.scale})`;
  const statusAbove = o.statusShown && o.statusH > 0 ? o.statusH * o.scale + RIBBON_GAP : 0;
  return {
    status: {
      sideClass,
      top: o.railY,
      ...inset,
      transform: upward,
      transformOrigin: `bottom ${corner}`,
    },
    admin: {
      sideClass,
      top: o.railY + ADMIN_GAP,
      ...inset,
      transform: `scale(${o.scale})`,
      transformOrigin: `top ${corner}`,
    },
    ribbon: {
      sideClass,
      top: o.railY - statusAbove,
      ...inset,
      transform: upward,
      transformOrigin: `bottom ${corner}`,
    },
  };
}

/** A pill's on-screen top and height, and whether it is shown at all. */
export interface PillBox {
  shown: boolean;
  top: number;
  height: number;
}

/**
 * The px edge the champions must clear: the top of the first pill (ribbon, then
 * status bar) that is shown with positive height, else the rail line.
 */
export function clearanceEdgePx(pills: readonly (PillBox | null | undefined)[], railY: number): number {
  for (const p of pills) if (p && p.shown && p.height > 0) return p.top;
  return railY;
}

/** `hudClearY`: the world height HUD_CLEAR_GAP px above that edge. */
export function hudClearYFrom(view: View, edgePx: number): number {
  return view.yFromClient(edgePx - HUD_CLEAR_GAP);
}
