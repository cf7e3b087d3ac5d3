import { beforeEach, describe, expect, it } from 'vitest';
import { View } from '../world';
import { clearanceEdgePx, hudClearYFrom, orderedUnits, pinStack, railScreenY, ribbonOrderKey } from './layout';

const unit = (id: string, modelX: number | null, x = 0) => ({
  id,
  x,
  champ: { object: modelX === null ? null : { position: { x: modelX } } },
});

describe('ribbon order', () => {
  it.each([
    ['left to right by model x', [unit('mage', 1), unit('archer', -2), unit('rogue', 0.5)], 'archer,rogue,mage'],
    [
      'equal positions keep mounting order',
      [unit('wizard', 0), unit('archer', 0), unit('mage', -1)],
      'mage,wizard,archer',
    ],
    // The stored slot only stands in while the model is gone.
    ['model x wins over the stored slot', [unit('archer', 2, -3), unit('mage', 1, 3)], 'mage,archer'],
    ['a unit without a model orders by its slot', [unit('archer', 1), unit('mage', null, -1)], 'mage,archer'],
    ['no units', [], ''],
  ])('%s', (_, units, key) => {
    const before = units.map((u) => u.id);
    expect(ribbonOrderKey(orderedUnits(units))).toBe(key);
    expect(units.map((u) => u.id)).toEqual(before);
  });
});

describe('rail and clearance line', () => {
  let view: View;
  beforeEach(() => {
    view = new View(1920, 1080);
  });

  it('puts the rail line 95 % down the window', () => {
    expect(railScreenY(view)).toBeCloseTo(1026, 6);
    view.setSize(1280, 800);
    expect(railScreenY(view)).toBeCloseTo(760, 6);
  });

  const pill = (shown: boolean, top: number, height: number) => ({ shown, top, height });
  it.each([
    ['the ribbon top when it is shown', [pill(true, 900, 40), pill(true, 960, 30)], 900],
    ['the status bar when the ribbon is hidden (peek)', [pill(false, 900, 40), pill(true, 960, 30)], 960],
    ['the status bar when the ribbon has no height yet', [pill(true, 1026, 0), pill(true, 990, 30)], 990],
    ['the rail line when nothing is shown (tray hide)', [pill(false, 900, 40), pill(false, 960, 30)], 1026],
    ['the rail line without a HUD (satellite)', [null, null], 1026],
  ])('takes %s', (_, pills, edge) => {
    expect(clearanceEdgePx(pills, 1026)).toBe(edge);
  });

  it('lies 4 px above the edge in world units', () => {
    const B = view.B;
    const pxToWorld = B.visH / 1080;
    // A satellite's line: 4 px above the rail, the rail being floor + 5 % of the visible height.
    expect(hudClearYFrom(view, railScreenY(view))).toBeCloseTo(B.floorY + 0.05 * B.visH + 4 * pxToWorld, 9);
    expect(hudClearYFrom(view, 900)).toBeCloseTo(view.yFromClient(896), 12);
  });
});

describe('pinStack', () => {
  it.each([
    ['right', 1, { left: null, right: 18 }, 'side-right', 'right'],
    ['left', 1.6, { left: 18, right: null }, 'side-left', 'left'],
  ] as const)('side %s at scale %d', (side, scale, inset, sideClass, corner) => {
    const p = pinStack({ side, scale, railY: 1026, statusH: 20, statusShown: true });
    for (const pin of [p.status, p.admin, p.ribbon]) {
      expect(pin).toMatchObject({ sideClass, ...inset });
    }
    // Status bar: bottom on the rail line, grows up and toward the corner.
    expect(p.status).toMatchObject({
      top: 1026,
      transform: `translateY(-100%) scale(${scale})`,
      transformOrigin: `bottom ${corner}`,
    });
    // Ribbon: bottom 6 px above the scaled status bar.
    expect(p.ribbon).toMatchObject({
      top: 1026 - (20 * scale + 6),
      transform: `translateY(-100%) scale(${scale})`,
      transformOrigin: `bottom ${corner}`,
    });
    // Developer ribbon: 4 px below the line, grows down.
    expect(p.admin).toMatchObject({
      top: 1030,
      transform: `scale(${scale})`,
      transformOrigin: `top ${corner}`,
    });
  });

  it('sits the ribbon on the rail line while the status bar is not shown', () => {
    const p = pinStack({ side: 'right', scale: 1, railY: 1026, statusH: 20, statusShown: false });
    expect(p.ribbon.top).toBe(1026);
  });
});
