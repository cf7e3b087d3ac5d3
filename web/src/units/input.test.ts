import { describe, expect, it } from 'vitest';
import { trackActiveChampion } from '../activeChampion';
import { type ChampionId, createBus } from '../companionBus';
import { type HitUnit, type KeyPress, isTyping, onRadialKey, openMenuFrom, openRadialFrom } from './input';

const unit = (id: ChampionId, left: number): HitUnit => ({
  id,
  hitEl: { getBoundingClientRect: () => ({ left, top: 700, width: 40, height: 80 }) },
});

function recorder(first: ChampionId = 'archer') {
  const b = createBus();
  const active = trackActiveChampion(b, first);
  const events: [string, unknown][] = [];
  b.on((type, d) => void (type !== 'switch-champion' && events.push([type, d])));
  return { b, events, active };
}

describe('opening from a unit', () => {
  it.each([
    ['a click or right button opens the menu', openMenuFrom, 'open-menu'],
    ['the wheel opens the element wheel', openRadialFrom, 'open-radial'],
  ])('%s, anchored on the hit box, and makes the unit active', (_, open, type) => {
    const { b, events, active } = recorder();
    open(unit('rogue', 300), b);
    const rect = { x: 300, y: 700, w: 40, h: 80 };
    expect(active.get()).toBe('rogue');
    const byScroll = type === 'open-radial' ? { byScroll: true } : {};
    expect(events).toEqual([[type, { champion: 'rogue', rect, ...byScroll }]]);
  });
});

describe('the E key', () => {
  // Hit boxes 40 px wide at x 100 and 200 (centres 120 and 220), y 700 to 780.
  const team = [unit('archer', 100), unit('mage', 200)];
  const at = (x: number, y = 740) => ({ x, y });

  it.each<[string, string, readonly HitUnit[], boolean, { x: number; y: number }, ChampionId | null]>([
    ['opens on the champion under the pointer, not the active one', 'e', team, false, at(120), 'archer'],
    ['either case', 'E', team, false, at(220), 'mage'],
    ['near a box counts, the nearest wins', 'e', team, false, at(175), 'mage'],
    ['does nothing with the pointer on no champion', 'e', team, false, at(500), null],
    ['does nothing with the pointer off the window', 'e', team, false, at(-10000, -10000), null],
    ['does nothing while hidden', 'e', team, true, at(120), null],
    ['does nothing without units', 'e', [], false, at(120), null],
    ['ignores other keys', 'r', team, false, at(120), null],
  ])('%s', (_, key, units, hidden, pointer, opened) => {
    const { b, events, active } = recorder('mage');
    expect(onRadialKey({ key }, units, hidden, pointer, b)).toBe(opened !== null);
    expect(events.map(([, d]) => (d as { champion: string }).champion)).toEqual(opened ? [opened] : []);
    expect(active.get()).toBe(opened ?? 'mage');
  });

  const field = (tagName: string, extra: Record<string, unknown> = {}) => ({ tagName, ...extra });
  it.each<[string, Partial<KeyPress>, boolean]>([
    ['with Ctrl held', { ctrlKey: true }, false],
    ['with Alt held', { altKey: true }, false],
    ['with Super held', { metaKey: true }, false],
    ['on auto-repeat', { repeat: true }, false],
    ['typing in a text field', { target: field('INPUT', { type: 'text' }) }, false],
    ['typing in a text area', { target: field('TEXTAREA') }, false],
    ['typing in an editable element', { target: field('DIV', { isContentEditable: true }) }, false],
    ['with Shift (capital E)', { key: 'E' }, true],
    ['on a slider', { target: field('INPUT', { type: 'range' }) }, true],
    ['on a button', { target: field('BUTTON') }, true],
  ])('%s opens: %s', (_, press, opens) => {
    const { b } = recorder();
    expect(onRadialKey({ key: 'e', ...press }, team, false, { x: 120, y: 740 }, b)).toBe(opens);
  });

  it('counts a field without a type as text', () => {
    expect(isTyping({ tagName: 'input' })).toBe(true);
    expect(isTyping(null)).toBe(false);
  });
});
