// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  BORDER_COLORS,
  createAdventureNote,
  NOTE_H,
  NOTE_REGION,
  NOTE_W,
  notePlacement,
  REPAINT_FRAMES,
  TITLE,
} from './note';
import type { RectLike } from '../regions';

const W = 1024;
const H = 600;
const box = (left: number, top: number, w = 40) => ({ left, right: left + w, top });
/** A champion standing still at `b`. */
const at = (b: ReturnType<typeof box>) => () => b;

describe('where the note goes', () => {
  it.each<[string, ReturnType<typeof box>, number, number, { left: number; top: number }]>([
    ['right of the champion', box(100, 400), NOTE_W, NOTE_H, { left: 154, top: 400 }],
    ['left of a champion at the right edge', box(950, 400), NOTE_W, NOTE_H, { left: 950 - NOTE_W - 14, top: 400 }],
    ['never closer than 10 px to the left edge', box(-30, 200, 20), 1000, NOTE_H, { left: 10, top: 200 }],
    ['never closer than 10 px to the right edge', box(1100, 200), NOTE_W, NOTE_H, { left: W - NOTE_W - 10, top: 200 }],
    ['held 10 px below the top', box(300, -50), NOTE_W, NOTE_H, { left: 354, top: 10 }],
    ['held 10 px above the bottom', box(300, 560), NOTE_W, NOTE_H, { left: 354, top: H - NOTE_H - 10 }],
    ['a laid-out size counts', box(700, 300), 320, 200, { left: 700 - 320 - 14, top: 300 }],
  ])('%s', (_, r, w, h, want) => {
    const at = notePlacement(r, w, h, W, H);
    expect(at).toEqual(want);
    expect(at.left).toBeGreaterThanOrEqual(10);
    expect(at.top).toBeGreaterThanOrEqual(10);
  });
});

describe('the note', () => {
  let regions: Map<string, RectLike | null>;
  let note: ReturnType<typeof createAdventureNote>;
  const card = (): HTMLElement | null => document.querySelector('.adventure-modal');

  beforeEach(() => {
    document.body.innerHTML = '';
    regions = new Map();
    note = createAdventureNote({
      doc: document,
      bell: 'bell.png',
      size: () => ({ W, H }),
      setRegion: (id, r) => void regions.set(id, r),
    });
  });

  it('reads as the card it is, beside the champion, with its own region', () => {
    note.arrived(at(box(100, 400)));
    const el = card();
    expect(el?.querySelector('.adv-title')?.textContent).toBe(TITLE);
    expect(el?.querySelector('.adv-body')?.textContent).toBe(
      'Use the  bell on your home screen to recall all your adventurers back home.',
    );
    expect(el?.querySelector<HTMLImageElement>('.adv-bell')?.alt).toBe('bell');
    expect(el?.querySelector('.adv-close')?.getAttribute('aria-label')).toBe('Dismiss');
    // Not laid out yet: placed with the assumed size.
    expect(regions.get(NOTE_REGION)).toEqual({ x: 154, y: 400, w: NOTE_W, h: NOTE_H });
    expect(el?.style.left).toBe('154px');
  });

  it('moves beside the landing spot with its laid-out size once the champion is put down', () => {
    note.arrived(at(box(20, 400)));
    const el = card() as HTMLElement;
    Object.defineProperty(el, 'offsetWidth', { value: 260 });
    Object.defineProperty(el, 'offsetHeight', { value: 140 });
    note.landed(at(box(900, 380)));
    expect(regions.get(NOTE_REGION)).toEqual({ x: 900 - 260 - 14, y: 380, w: 260, h: 140 });
    // Only the landing it waited for moves it.
    note.landed(at(box(100, 100)));
    expect(regions.get(NOTE_REGION)).toEqual({ x: 900 - 260 - 14, y: 380, w: 260, h: 140 });
  });

  it.each(['.adv-ok', '.adv-close'])('%s closes it and clears its region', (button) => {
    note.arrived(at(box(100, 400)));
    const click = new MouseEvent('click', { cancelable: true, bubbles: true });
    card()?.querySelector(button)?.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    expect(card()).toBeNull();
    expect(note.open).toBe(false);
    expect(regions.get(NOTE_REGION)).toBeNull();
  });

  it('shows once per visit: again only after the window has emptied', () => {
    note.arrived(at(box(100, 400)));
    note.close();
    note.arrived(at(box(100, 400)));
    expect(card()).toBeNull();
    note.emptied();
    note.arrived(at(box(100, 400)));
    expect(card()).not.toBeNull();
    expect(document.querySelectorAll('.adventure-modal')).toHaveLength(1);
  });

  it('flickers its border for the repaint frames, then stops', () => {
    note.arrived(at(box(100, 400)));
    const el = card() as HTMLElement;
    const seen: string[] = [];
    let frames = 0;
    while (note.nudging()) {
      note.tick();
      seen.push(el.style.borderColor);
      frames++;
    }
    expect(frames).toBe(REPAINT_FRAMES);
    expect(new Set(seen.map((c) => c.replace(/\s/g, '')))).toHaveProperty('size', 2);
    expect(seen.length).toBe(REPAINT_FRAMES);
    expect(BORDER_COLORS).toHaveLength(2);
    note.tick();
    expect(seen).toHaveLength(REPAINT_FRAMES);
  });

  describe('while the world is hidden', () => {
    const beside = (b: ReturnType<typeof box>) => ({ x: b.right + 14, y: b.top, w: NOTE_W, h: NOTE_H });

    it('an arrival shows nothing, then the note appears beside where its champion stands', () => {
      let where: ReturnType<typeof box> | null = box(0, 0, 0); // a hidden hit box measures nothing
      note.setHidden(true);
      note.arrived(() => where);
      expect(card()).toBeNull();
      expect(regions.get(NOTE_REGION) ?? null).toBeNull();
      note.landed(() => where);
      where = box(300, 200);
      note.setHidden(false);
      expect(card()?.style.display).toBe('');
      expect(regions.get(NOTE_REGION)).toEqual(beside(box(300, 200)));
      expect(note.nudging()).toBe(true);
    });

    it('an open note hides with the world and comes back beside its champion, wherever it went', () => {
      let where: ReturnType<typeof box> | null = box(100, 400);
      note.arrived(() => where);
      note.setHidden(true);
      expect(card()?.style.display).toBe('none');
      expect(regions.get(NOTE_REGION)).toBeNull();
      where = box(500, 300);
      note.setHidden(false);
      expect(card()?.style.display).toBe('');
      expect(regions.get(NOTE_REGION)).toEqual(beside(box(500, 300)));
    });

    it.each([
      ['open before', false],
      ['arrived during', true],
    ])('a note %s peek closes when its champion left meanwhile', (_, arriveHidden) => {
      let where: ReturnType<typeof box> | null = box(100, 400);
      if (arriveHidden) note.setHidden(true);
      note.arrived(() => where);
      note.setHidden(true);
      where = null;
      note.setHidden(false);
      expect(card()).toBeNull();
      expect(regions.get(NOTE_REGION) ?? null).toBeNull();
    });
  });
});
