// The summon's drumroll: motes spiralling into a growing core. Plain maths over
// a 2D context, so the formulas run in tests without a canvas.

export const DRUM_W = 312;
export const DRUM_H = 210;
export const DRUM_MS = 2200;
export const MOTE_COUNT = 92;
export const PALETTE = ['#86c05a', '#c9a356', '#9b6bff', '#e07a3a', '#5aa9d8'] as const;

export interface Mote {
  angle: number;
  radius: number;
  spin: number;
  size: number;
  color: number;
}

export function spawnMote(U: () => number = Math.random): Mote {
  const angle = U() * Math.PI * 2;
  const radius = 100 + U() * 90;
  let spin = 0.5 + U() * 1.6;
  if (U() < 0.5) spin = -spin;
  const size = 1 + U() * 2.4;
  const color = Math.floor(U() * 5);
  return { angle, radius, spin, size, color };
}

export function spawnMotes(U: () => number = Math.random): Mote[] {
  return Array.from({ length: MOTE_COUNT }, () => spawnMote(U));
}

/** The part of CanvasRenderingContext2D a frame uses. */
export interface DrumCtx {
  fillStyle: string | CanvasGradient | CanvasPattern;
  globalCompositeOperation: GlobalCompositeOperation;
  fillRect(x: number, y: number, w: number, h: number): void;
  createRadialGradient(x0: number, y0: number, r0: number, x1: number, y1: number, r1: number): CanvasGradient;
  beginPath(): void;
  arc(x: number, y: number, r: number, a0: number, a1: number): void;
  fill(): void;
}

function rgba(hex: string, a: number): string {
  const n = parseInt(hex.slice(1), 16);
  return `rgba(${(n >> 16) & 255},${(n >> 8) & 255},${n & 255},${a})`;
}

const paletteAt = (i: number): string => PALETTE[((i % 5) + 5) % 5] as string;

/** One frame at `now` ms of a drumroll that began at `start`. Moves the motes in place. */
export function drawDrumroll(
  ctx: DrumCtx,
  motes: Mote[],
  now: number,
  start: number,
  U: () => number = Math.random,
): void {
  const t = Math.min(1, Math.max(0, (now - start) / DRUM_MS));
  const inward = 0.99 - 0.07 * t;
  const cx = DRUM_W / 2;
  const cy = DRUM_H / 2;

  ctx.globalCompositeOperation = 'source-over';
  ctx.fillStyle = 'rgba(15,11,8,0.30)';
  ctx.fillRect(0, 0, DRUM_W, DRUM_H);
  ctx.globalCompositeOperation = 'lighter';

  const coreR = 5 + 54 * t * t;
  const g = ctx.createRadialGradient(cx, cy, 0, cx, cy, coreR);
  g.addColorStop(0, `rgba(255,246,214,${0.45 + 0.55 * t})`);
  g.addColorStop(0.45, rgba(paletteAt(Math.floor(now / 130)), 0.45));
  g.addColorStop(1, 'rgba(0,0,0,0)');
  ctx.fillStyle = g;
  ctx.beginPath();
  ctx.arc(cx, cy, coreR, 0, Math.PI * 2);
  ctx.fill();

  const shift = Math.floor(now / 260);
  for (let i = 0; i < motes.length; i++) {
    let m = motes[i] as Mote;
    m.angle += m.spin * 0.035;
    m.radius *= inward;
    if (m.radius < 3) m = motes[i] = spawnMote(U);
    const x = cx + Math.cos(m.angle) * m.radius;
    const y = cy + Math.sin(m.angle) * m.radius * 0.74;
    const r = m.size * (1 + (1 - Math.min(1, m.radius / 150)) * 1.8);
    ctx.fillStyle = rgba(paletteAt(m.color + shift), 0.85);
    ctx.beginPath();
    ctx.arc(x, y, r, 0, Math.PI * 2);
    ctx.fill();
  }
}
