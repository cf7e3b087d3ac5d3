import { describe, expect, it } from 'vitest';
import { chordOf, codeToAccel, createHotkeyCapture, hotkeyLabel, type KeyPress } from './hotkey';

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
    ['CommandOrControl+Backquote', '⌘ `'],
    ['CommandOrControl+Alt+K', '⌘ ⌥ K'],
    ['Control+Shift+Minus', '⌃ ⇧ −'],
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

  it.each<[string, KeyPress, string]>([
    ['Ctrl + Alt + K', press('KeyK', { ctrlKey: true, altKey: true }), 'CommandOrControl+Alt+K'],
    ['the system key is Super', press('KeyJ', { metaKey: true, shiftKey: true }), 'Super+Shift+J'],
    ['Shift + K waits', press('KeyK', { shiftKey: true }), 'wait'],
    ['Shift + F2', press('F2', { shiftKey: true }), 'Shift+F2'],
    ['F9 alone', press('F9'), 'F9'],
    ['K alone waits', press('KeyK'), 'wait'],
    ['Shift alone waits', press('ShiftLeft', { shiftKey: true }), 'wait'],
    ['Ctrl + the number pad waits', press('Numpad5', { ctrlKey: true }), 'wait'],
    ['Escape cancels', press('Escape', { ctrlKey: true }), 'cancel'],
  ])('%s', (_, e, want) => {
    expect(chordOf(e)).toBe(want);
  });

  it('a capture consumes every key ahead of the page, and ends on a chord', () => {
    const target = new EventTarget();
    const chords: string[] = [];
    let ended = 0;
    const cap = createHotkeyCapture(
      target,
      (c) => void chords.push(c),
      () => void ended++,
    );
    expect(cap.start()).toBe(true);
    expect(cap.start()).toBe(false);
    // The page's own handlers (in the page they sit below the window's capture phase).
    let reachedPage = 0;
    target.addEventListener('keydown', () => void reachedPage++);
    const key = (code: string, mods: Partial<KeyPress> = {}) =>
      target.dispatchEvent(Object.assign(new Event('keydown', { cancelable: true }), press(code, mods)));
    key('KeyE');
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
