import { describe, expect, it } from 'vitest';
import { anchorMenu, clampDragged, PANEL_W } from './anchor';

describe('anchorMenu', () => {
  const H = 520;
  it.each([
    // name, anchor, vw, vh, expected
    ['right of the champion, bottoms aligned', { x: 100, y: 600, w: 40, h: 80 }, 1280, 720, { left: 156, top: 160 }],
    ['flips left near the right edge', { x: 1200, y: 600, w: 40, h: 80 }, 1280, 720, { left: 844, top: 160 }],
    ['no room either side: clamped to the pad', { x: 150, y: 600, w: 40, h: 80 }, 400, 720, { left: 8, top: 160 }],
    [
      'bottom below the window: 8 px above its bottom',
      { x: 100, y: 680, w: 40, h: 120 },
      1280,
      720,
      { left: 156, top: 192 },
    ],
    ['window smaller than the panel: the pad wins', { x: 10, y: 10, w: 10, h: 10 }, 300, 400, { left: 8, top: 8 }],
    ['element-box fields', { left: 100, top: 600, width: 40, height: 80 }, 1280, 720, { left: 156, top: 160 }],
    ['missing coordinates count as 0', {}, 1280, 720, { left: 16, top: 8 }],
  ])('%s', (_, a, vw, vh, want) => {
    expect(anchorMenu(a, PANEL_W, H, vw, vh)).toEqual(want);
  });

  // A tall screen in a short window: capped at the window less both pads, so
  // its bottom never passes the window's and its top never goes above the pad.
  it.each([
    [1024, 540, 638],
    [1366, 614, 638],
    [1366, 614, 534],
    [1920, 1080, 638],
  ])('a %ix%i window keeps a %i px panel inside', (vw, vh, h) => {
    const { top } = anchorMenu({ x: 100, y: vh - 120, w: 60, h: 110 }, PANEL_W, h, vw, vh);
    const shown = Math.min(h, vh - 16);
    expect(top).toBeGreaterThanOrEqual(8);
    expect(top + shown).toBeLessThanOrEqual(vh - 8);
  });
});

describe('clampDragged', () => {
  it.each([
    ['inside: unchanged', { left: 100, top: 50 }, 400, { left: 100, top: 50 }],
    ['past the right and bottom edges', { left: 900, top: 700 }, 400, { left: 660, top: 240 }],
    ['above and left of the window', { left: -50, top: -80 }, 400, { left: 0, top: 0 }],
    ['taller than the window: capped to fit', { left: 10, top: 30 }, 900, { left: 10, top: 16 }],
  ])('%s', (_, p, h, want) => {
    expect(clampDragged(p, PANEL_W, h, 1000, 640)).toEqual(want);
  });
});
