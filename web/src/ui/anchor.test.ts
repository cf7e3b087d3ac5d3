import { describe, expect, it } from 'vitest';
import { anchorMenu, PANEL_W } from './anchor';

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
});
