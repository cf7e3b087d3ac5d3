// Labels that rise and fade over the scene (rare drops, level-ups). The page's
// frame moves them, so they keep its pace: a style animation would repaint the
// overlay every display frame for as long as it ran.

/** Where a label is at fraction k of its life: rising by fractions of its height, scaled, faded. */
export interface LabelPose {
  opacity: number;
  /** Upward shift in % of the label's height (negative is up). */
  rise: number;
  scale: number;
}

// Fades in while it grows to full size, then rises and fades out; each stretch eases out.
const KEYS: readonly (LabelPose & { at: number })[] = [
  { at: 0, opacity: 0, rise: -40, scale: 0.8 },
  { at: 0.18, opacity: 1, rise: -60, scale: 1 },
  { at: 1, opacity: 0, rise: -150, scale: 1 },
];

const easeOut = (t: number): number => 1 - (1 - t) * (1 - t);

export function labelPose(k: number): LabelPose {
  const p = Math.min(1, Math.max(0, Number.isFinite(k) ? k : 1));
  let i = 0;
  while (i < KEYS.length - 2 && p > KEYS[i + 1]!.at) i++;
  const a = KEYS[i]!;
  const b = KEYS[i + 1]!;
  const t = easeOut((p - a.at) / (b.at - a.at));
  const mix = (x: number, y: number): number => x + (y - x) * t;
  return { opacity: mix(a.opacity, b.opacity), rise: mix(a.rise, b.rise), scale: mix(a.scale, b.scale) };
}

interface Floating {
  el: HTMLElement;
  born: number;
  ms: number;
}

export class FloatLabels {
  private readonly live: Floating[] = [];

  constructor(
    private readonly doc: Pick<Document, 'createElement' | 'body'>,
    private readonly now: () => number = () => performance.now(),
  ) {}

  /** Shows `text` centred on the window point (x, y) for `ms`. */
  add(text: string, cls: string, x: number, y: number, ms: number): void {
    const el = this.doc.createElement('div');
    el.className = cls;
    el.textContent = text;
    el.style.left = `${x}px`;
    el.style.top = `${y}px`;
    this.pose(el, labelPose(0));
    this.doc.body.appendChild(el);
    this.live.push({ el, born: this.now(), ms: Math.max(1, ms) });
  }

  /** Moves every label to where its age puts it; drops those whose time is up. */
  tick(): void {
    const t = this.now();
    for (let i = this.live.length - 1; i >= 0; i--) {
      const f = this.live[i]!;
      const k = (t - f.born) / f.ms;
      if (k >= 1) {
        f.el.remove();
        this.live.splice(i, 1);
      } else this.pose(f.el, labelPose(k));
    }
  }

  /** A label is on screen: the frames must keep coming until it is gone. */
  get active(): boolean {
    return this.live.length > 0;
  }

  clear(): void {
    for (const f of this.live) f.el.remove();
    this.live.length = 0;
  }

  private pose(el: HTMLElement, p: LabelPose): void {
    el.style.opacity = p.opacity.toFixed(2);
    el.style.transform = `translate(-50%, ${p.rise.toFixed(1)}%) scale(${p.scale.toFixed(3)})`;
  }
}
