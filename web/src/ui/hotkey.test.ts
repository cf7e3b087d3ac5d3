import { describe, expect, it } from 'vitest';
import {
  chordOf,
  codeToAccel,
  createHotkeyCapture,
  hotkeyLabel,
  hotkeyRefusal,
  type KeyPress,
  refusalNotice,
} from './hotkey';

const press = (code: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe('the hide hotkey', () => {
  it.each([
    ['CommandOrControl+Backquote', 'Ctrl+`'],
    ['CommandOrControl+Alt+K', 'Ctrl+Alt+K'],
    ['Super+Shift+Minus', 'Super+Shift+−'],
    ['F9', 'F9'],
    ['', 'None'],
    [undefined, 'None'],
  ])('%s shows as %s', (accel, label) => {
    expect(hotkeyLabel(accel)).toBe(label);
  });

  it.each([
    ['KeyK', 'K'],
    ['Digit7', '7'],
    ['F12', 'F12'],
    ['BracketLeft', 'BracketLeft'],
    ['Numpad5', null],
    ['Escape', null],
    ['Backspace', null],
  ])('the key %s is %s', (code, token) => {
    expect(codeToAccel(code)).toBe(token);
  });

  const chord = (accel: string) => ({ kind: 'chord', accel });
  const refused = (why: string) => ({ kind: 'refuse', reason: expect.stringContaining(why) });
  it.each<[string, KeyPress, object]>([
    ['Ctrl + Alt + K', press('KeyK', { ctrlKey: true, altKey: true }), chord('CommandOrControl+Alt+K')],
    ['the system key is Super', press('KeyJ', { metaKey: true, shiftKey: true }), chord('Super+Shift+J')],
    ['Shift + K is refused', press('KeyK', { shiftKey: true }), refused('Shift+K would take that key')],
    ['Shift + F2', press('F2', { shiftKey: true }), chord('Shift+F2')],
    ['F9 alone', press('F9'), chord('F9')],
    ['K alone is refused', press('KeyK'), refused('hold Ctrl, Alt or Super')],
    ['Shift alone waits', press('ShiftLeft', { shiftKey: true }), { kind: 'wait' }],
    ['Ctrl alone waits', press('ControlLeft', { ctrlKey: true }), { kind: 'wait' }],
    ['Ctrl + the number pad is refused', press('Numpad5', { ctrlKey: true }), refused("can't be part of a hotkey")],
    ['Ctrl + C is copy', press('KeyC', { ctrlKey: true }), refused('Ctrl+C is Copy in every program')],
    ['Ctrl + Shift + Tab', press('Tab', { ctrlKey: true, shiftKey: true }), refused('Previous tab')],
    ['Alt + F4', press('F4', { altKey: true }), refused('Close window')],
    ["Super + C is nobody's copy", press('KeyC', { metaKey: true }), chord('Super+C')],
    ['Ctrl + Alt + C neither', press('KeyC', { ctrlKey: true, altKey: true }), chord('CommandOrControl+Alt+C')],
    ['Escape cancels', press('Escape', { ctrlKey: true }), { kind: 'cancel' }],
  ])('%s', (_, e, want) => {
    expect(chordOf(e)).toEqual(want);
  });

  it.each([
    // Stored or typed by hand, in any spelling the host reads.
    ['Control+V', 'Paste'],
    ['CmdOrCtrl+KeyZ', 'Undo'],
    ['Ctrl+Shift+Z', 'Redo'],
    ['Alt+Tab', 'Window switching'],
    ['Ctrl+PageDown', 'Next tab'],
    ['K', 'would take that key'],
    ['Shift+Digit1', 'would take that key'],
    ['Ctrl+', 'not a key combination'],
    ['CommandOrControl+Backquote', null],
    ['Ctrl+Shift+S', null],
  ])('%s is refused for %s', (accel, why) => {
    const r = hotkeyRefusal(accel);
    if (why === null) expect(r).toBeNull();
    else expect(r).toContain(why);
  });

  it.each([
    [
      'Shift+K',
      'CommandOrControl+Backquote',
      'Shift+K would take that key from every program',
      'Using Ctrl+` instead.',
    ],
    ['Alt+J', 'F9', 'Alt+J is taken by another program.', 'Using F9 instead.'],
    ['Alt+J', 'Alt+J', 'Alt+J is taken by another program.', 'No hide hotkey is active.'],
  ])('the host refusing %s while %s holds says why and what holds', (refused, held, why, holds) => {
    const text = refusalNotice(refused, held);
    expect(text.startsWith(why)).toBe(true);
    expect(text.endsWith(holds)).toBe(true);
  });

  it('a capture consumes every key ahead of the page, and ends on a chord', () => {
    const target = new EventTarget();
    const chords: string[] = [];
    let ended = 0;
    const refusals: string[] = [];
    const cap = createHotkeyCapture(
      target,
      (c) => void chords.push(c),
      () => void ended++,
      (why) => void refusals.push(why),
    );
    expect(cap.start()).toBe(true);
    expect(cap.start()).toBe(false);
    // The page's own handlers (in the page they sit below the window's capture phase).
    let reachedPage = 0;
    target.addEventListener('keydown', () => void reachedPage++);
    const key = (code: string, mods: Partial<KeyPress> = {}) =>
      target.dispatchEvent(Object.assign(new Event('keydown', { cancelable: true }), press(code, mods)));
    key('KeyE');
    key('KeyC', { ctrlKey: true });
    expect(refusals).toEqual([expect.stringContaining('E would take'), expect.stringContaining('Copy')]);
    expect(cap.running).toBe(true);
    key('KeyK', { ctrlKey: true });
    key('KeyL', { ctrlKey: true });
    expect(chords).toEqual(['CommandOrControl+K']);
    expect(ended).toBe(1);
    expect(reachedPage).toBe(1); // only the press after the capture ended
    cap.start();
    key('Escape');
    expect(chords).toHaveLength(1);
    expect(ended).toBe(2);
  });
});
