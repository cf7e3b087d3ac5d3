import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createFrame } from '../../src/app/frame';
import { createSimScene, SKY_BASE_PX, SKY_PARKED, SKY_SIZE, type SceneUnit, type SimScene } from '../../src/sky/scene';
import { View } from '../../src/world';
import { hexColor } from '../../src/elements';
import { makeUnit, seeded } from '../fixtures/sim';
import { handleBusEvent } from '../../src/sim';
import { createBus } from '../../src/companionBus';
import { FloatLabels } from '../../src/sky/labels';

// One archer at the centre of a 16:9 window, the page's frame and a bus, and
// just enough of a document: elements that keep their class, style and place.

interface FakeEl {
  tagName: string;
  src?: string;
  className: string;
  textContent: string;
  style: Record<string, string> & { setProperty(k: string, v: string): void };
  remove(): void;
}

let layer: FakeEl[];
let labels: string[];
let ss: SimScene | null = null;
let advance: (dt: number) => void = () => {};
const view = new View(1920, 1080);

function fakeDoc(into: FakeEl[]) {
  const createElement = (tag: string): FakeEl => {
    const style = {} as FakeEl['style'];
    style.setProperty = (k, v) => void (style[k] = v);
    const el: FakeEl = {
      tagName: tag.toUpperCase(),
      className: '',
      textContent: '',
      style,
      remove: () => void into.splice(into.indexOf(el) >>> 0, into.includes(el) ? 1 : 0),
    };
    return el;
  };
  return {
    doc: { createElement, body: { appendChild: (el: FakeEl) => void into.push(el) } } as unknown as Document,
    layer: { appendChild: (el: FakeEl) => void into.push(el) } as unknown as HTMLElement,
  };
}

function unit(over: Partial<SceneUnit> = {}): SceneUnit {
  return { ...makeUnit({ y: view.B.floorY }), projSprite: 'sprites/arrow.png', ...over };
}

function install(units: SceneUnit[]): SimScene {
  const { doc, layer: el } = fakeDoc(layer);
  ss = createSimScene({ units, layer: el, doc, view, rand: seeded(7), label: (text) => labels.push(text) });
  // The page's own frame, with the elements following the records.
  advance = createFrame({ idle: ss.sim.idle, sim: ss.sim, mirror: ss.mirror });
  return ss;
}

beforeEach(() => {
  layer = [];
  labels = [];
});

afterEach(() => {
  ss = null;
});

// The window point and px size a transform puts a 64 px element at.
function placed(transform: string): { x: number; y: number; px: number } {
  const m = /translate\((-?[\d.]+)px, (-?[\d.]+)px\) rotate\(-?[\d.]+rad\) scale\(([\d.]+)\)/.exec(transform);
  if (!m) throw new Error(`not a sky transform: ${transform}`);
  return { x: Number(m[1]), y: Number(m[2]), px: Number(m[3]) * SKY_BASE_PX };
}

describe('the scene side of a fight', () => {
  it('draws targets, projectiles and effects where the records are, and parks each element for reuse by its look', () => {
    const u = unit({ score: 4 }); // the first kill crosses to level 2
    const s = install([u]).sim;
    const kinds = new Set<string>();
    const records = new Set<object>();
    // The most records of one look (kind and colour) alive at once.
    const peaks = new Map<string, number>();
    const frame = (): void => {
      advance(1 / 60);
      const sprites = ss!.sprites as unknown as Map<(typeof s.targets)[number], FakeEl>;
      const now = new Map<string, number>();
      for (const obj of sprites.keys()) {
        const look = `${obj.kind} ${(obj as { color?: number }).color ?? ''}`;
        now.set(look, (now.get(look) ?? 0) + 1);
      }
      for (const [look, n] of now) peaks.set(look, Math.max(peaks.get(look) ?? 0, n));
      // No element stands for two records at once.
      expect(new Set(sprites.values()).size).toBe(sprites.size);
      for (const [obj, el] of sprites) {
        const kind = (obj as { kind: string }).kind;
        kinds.add(kind);
        records.add(obj);
        expect(el.className).toBe(`sky sky-${kind}`);
        expect(layer).toContain(el);
        // A reused element still shows its record's look: a projectile its
        // unit's sprite, a target or particle its own colour.
        if (kind === 'arrow') expect([el.tagName, el.src]).toEqual(['IMG', 'sprites/arrow.png']);
        if (kind === 'target' || kind === 'particle')
          expect(el.style['--c']).toBe(hexColor((obj as unknown as { color: number }).color));
        // Every element stands where its record is, after the whole frame.
        const p = (obj as { position: { x: number; y: number; z: number } }).position;
        const want = view.toScreen(p.x, p.y, p.z);
        const at = placed(el.style.transform!);
        expect(at.x).toBeCloseTo(want.x, 0);
        expect(at.y).toBeCloseTo(want.y, 0);
        if (kind === 'target') {
          const ppu = view.toScreen(p.x + 1, p.y, p.z).x - want.x;
          expect(at.px).toBeCloseTo(SKY_SIZE.target * ppu, 0);
        }
      }
    };
    for (let i = 0; i < 60 * 30 && u.score < 7; i++) frame();
    expect(u.score).toBe(7);
    expect([...kinds].sort()).toEqual(['arrow', 'bloom', 'particle', 'target']);
    expect(labels).toContain('Level Up! · Lv 2');

    // Quiet the sky and let everything run out: every element is parked off
    // the window, and there are no more of them than of each look were ever
    // shown at once.
    s.dev.spawnEnabled = false;
    const left = () => s.targets.length + s.arrows.length + s.particles.length + s.glows.length;
    for (let i = 0; i < 60 * 30 && left() > 0; i++) frame();
    expect(left()).toBe(0);
    expect(ss!.sprites.size).toBe(0);
    expect(layer.filter((el) => el.style.transform !== SKY_PARKED)).toEqual([]);
    expect(layer.length).toBe([...peaks.values()].reduce((a, b) => a + b, 0));
    expect(records.size).toBeGreaterThan(2 * layer.length);
  });

  it('answers the bus events it is handed', () => {
    const u = unit({ score: 0 });
    const s = install([u]).sim;
    const bus = createBus();
    const off = bus.on((type, detail) => handleBusEvent(s, type, detail));
    bus.emit('grant-xp', { champion: 'archer', amount: 5 });
    expect(u.score).toBe(5);
    expect(labels).toEqual(['Level Up! · Lv 2']);
    off();
    bus.emit('grant-xp', { champion: 'archer', amount: 5 });
    expect(u.score).toBe(5);
  });

  it('keeps the frames coming while a label floats, and lets them go once it has left', () => {
    let now = 0;
    const floated: FakeEl[] = [];
    const { doc, layer: el } = fakeDoc(layer);
    const u = unit({ score: 0 });
    ss = createSimScene({
      units: [u],
      layer: el,
      doc,
      view,
      rand: seeded(7),
      floatLabels: new FloatLabels(fakeDoc(floated).doc, () => now),
    });
    ss.sim.dev.spawnEnabled = false;
    handleBusEvent(ss.sim, 'grant-xp', { champion: 'archer', amount: 5 });
    expect(floated).toHaveLength(1);
    const sky = () => ss!.sim.targets.length + ss!.sim.arrows.length + ss!.sim.particles.length + ss!.sim.glows.length;
    // The level-up's burst fades first; the label outlives it.
    for (let i = 0; i < 200 && sky() > 0; i++) createFrame({ idle: ss.sim.idle, sim: ss.sim })(1 / 60);
    expect(sky()).toBe(0);
    expect(ss.inFlight()).toBe(true);
    now = 1700;
    ss.mirror();
    expect(ss.inFlight()).toBe(false);
  });
});
