// World geometry of one window: the camera's fixed framing, the bounds `B` of
// the play plane z = 0, and the conversions between window CSS pixels and world
// units. Plain maths over a `View` the page creates once and resizes in place,
// so it runs without WebGL.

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

export interface Bounds {
  visH: number;
  visW: number;
  halfW: number;
  floorY: number;
  topY: number;
}

/** A point of the world: X to the right, Y up, the play plane at z = 0. */
export interface Vec3 {
  x: number;
  y: number;
  z: number;
}

const tanHalfFov = Math.tan((CAMERA.fov * Math.PI) / 360);

export function clampLift(v: number): number {
  return Math.min(LIFT_MAX, Math.max(0, v));
}

/** The window's size, its world bounds and the HUD's clearance line. */
export class View {
  /** Inner size in CSS px; never 0, so nothing divides by it. */
  W = 1;
  H = 1;
  /** Updated in place on resize: the simulation holds on to it. */
  readonly B: Bounds = { visH: 0, visW: 0, halfW: 0, floorY: 0, topY: 0 };
  /** World Y just above the HUD; champions' feet never go below it. */
  hudClearY = -Infinity;

  constructor(W = 1, H = 1) {
    this.setSize(W, H);
  }

  /** Sets the window size and recomputes `B`. Degenerate sizes keep 1 px. */
  setSize(W: number, H: number): Bounds {
    this.W = W > 0 ? W : 1;
    this.H = H > 0 ? H : 1;
    const B = this.B;
    B.visH = 2 * tanHalfFov * CAMERA.z;
    B.visW = B.visH * (this.W / this.H);
    B.halfW = B.visW / 2;
    B.floorY = CAMERA.y - B.visH / 2;
    B.topY = CAMERA.y + B.visH / 2;
    return B;
  }

  xFromClient(cx: number): number {
    return ((cx / this.W) * 2 - 1) * this.B.halfW;
  }

  yFromClient(cy: number): number {
    return CAMERA.y + (1 - (cy / this.H) * 2) * (this.B.visH / 2);
  }

  /** Window px of a world point, through the camera's perspective. */
  toScreen(x: number, y: number, z = 0): { x: number; y: number } {
    // The camera looks straight down −Z, so the projection needs no rotation.
    const depth = CAMERA.z - z;
    const nx = (x - CAMERA.x) / (depth * tanHalfFov * (this.W / this.H));
    const ny = (y - CAMERA.y) / (depth * tanHalfFov);
    return { x: (nx * 0.5 + 0.5) * this.W, y: (-ny * 0.5 + 0.5) * this.H };
  }

  clampX(x: number): number {
    const lim = this.B.halfW - 0.2;
    return Math.min(lim, Math.max(-lim, x));
  }

  /** Where a unit's feet go: its lift above the floor, never below the HUD line. */
  feetY(u: { liftFrac: number }): number {
    return Math.max(this.B.floorY + u.liftFrac * this.B.visH, this.hudClearY);
  }
}
