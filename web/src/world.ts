// World geometry of one window: the camera's fixed framing, the bounds `B` of
// the play plane z = 0, and the conversions between window CSS pixels and world
// units. Plain maths over a mutable view record, so it runs without WebGL.

import { S } from './scene';

export const CAMERA = Object.freeze({
  fov: 35, // vertical, degrees
  near: 0.1,
  far: 100,
  x: 0,
  y: 1.4,
  z: 8,
});

export const LIFT_DEFAULT = 0.04;
export const LIFT_MAX = 0.14;
export const SLEEP_AFTER = 22;
/** Longest step the world takes in one frame, in seconds. */
export const DT_MAX = 0.05;

export const BELL = 'docs/characters/sprites/menu/bell.png';
export const HOME = 'docs/characters/sprites/menu/home.png';
export const PROJ_DIR = 'docs/characters/sprites/projectiles/';
export function ELEM_SIGIL(name: string): string {
  return `docs/characters/sprites/elements/${name.toLowerCase()}.png`;
}

export interface Bounds {
  visH: number;
  visW: number;
  halfW: number;
  floorY: number;
  topY: number;
}

/** The window's inner size in CSS px; kept current by the scene's resize. */
export const view = { W: 1, H: 1 };

export const B: Bounds = { visH: 0, visW: 0, halfW: 0, floorY: 0, topY: 0 };

const tanHalfFov = Math.tan((CAMERA.fov * Math.PI) / 360);

/** Recomputes `B` for the current `view` in place. */
export function computeBounds(): Bounds {
  const aspect = view.W / view.H;
  B.visH = 2 * tanHalfFov * CAMERA.z;
  B.visW = B.visH * aspect;
  B.halfW = B.visW / 2;
  B.floorY = CAMERA.y - B.visH / 2;
  B.topY = CAMERA.y + B.visH / 2;
  return B;
}

/** Sets the window size and recomputes `B`. Degenerate sizes keep 1 px so nothing divides by 0. */
export function setView(W: number, H: number): Bounds {
  view.W = W > 0 ? W : 1;
  view.H = H > 0 ? H : 1;
  return computeBounds();
}

setView(1, 1);

export function xFromClient(cx: number): number {
  return ((cx / view.W) * 2 - 1) * B.halfW;
}

export function yFromClient(cy: number): number {
  return CAMERA.y + (1 - (cy / view.H) * 2) * (B.visH / 2);
}

/** Window px of a world point, through the camera's perspective. */
export function toScreen(x: number, y: number, z = 0): { x: number; y: number } {
  // The camera looks straight down −Z, so the projection needs no rotation.
  const depth = CAMERA.z - z;
  const nx = (x - CAMERA.x) / (depth * tanHalfFov * (view.W / view.H));
  const ny = (y - CAMERA.y) / (depth * tanHalfFov);
  return { x: (nx * 0.5 + 0.5) * view.W, y: (-ny * 0.5 + 0.5) * view.H };
}

export function clampX(x: number): number {
  const lim = B.halfW - 0.2;
  return Math.min(lim, Math.max(-lim, x));
}

export function clampLift(v: number): number {
  return Math.min(LIFT_MAX, Math.max(0, v));
}

export function feetY(u: { liftFrac: number }): number {
  return Math.max(B.floorY + u.liftFrac * B.visH, S.hudClearY);
}

export interface Vec3 {
  x: number;
  y: number;
  z: number;
}

/** Where projectiles and effects start: the unit's chest, just in front of the plane. */
export function chestPos(u: {
  curH: number;
  champ: { object: { position: { x: number; y: number } } };
}): Vec3 {
  const p = u.champ.object.position;
  return { x: p.x, y: p.y + u.curH * 0.6, z: 0.1 };
}

/** How far left and right of itself a unit engages. */
export function reachX(u: { M: { reachFactor: number } }): number {
  return B.halfW * u.M.reachFactor * 2;
}

const HEX6 = /^#([0-9a-f]{6})$/i;

/** "#rrggbb" → 24-bit number; numbers pass unchanged; anything else gives `fallback`. */
export function normColor(c: unknown, fallback = 0): number {
  if (typeof c === 'number') return c;
  const m = typeof c === 'string' ? HEX6.exec(c.trim()) : null;
  return m ? parseInt(m[1] as string, 16) : fallback;
}

/** Number (read as unsigned 32-bit) → "#" and at least six lower-case hex digits. */
export function hexColor(c: number): string {
  return '#' + (c >>> 0).toString(16).padStart(6, '0');
}

/** Seconds since the previous frame, never more than `DT_MAX` and never negative. */
export function frameDt(nowMs: number, prevMs: number): number {
  const dt = (nowMs - prevMs) / 1000;
  if (!(dt > 0)) return 0;
  return Math.min(DT_MAX, dt);
}
