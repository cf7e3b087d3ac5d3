import { describe, expect, it } from 'vitest';
import { fmtDuration, hotkeyPretty } from './format';

describe('fmtDuration', () => {
  it.each([
    [0, '0s'],
    [999, '0s'],
    [59_999, '59s'],
    [60_000, '1m'],
    [61_000, '1m'],
    [3_599_999, '59m'],
    [3_600_000, '1h 0m'],
    [3_660_000, '1h 1m'],
    [90_000_000, '25h 0m'],
    [-5_000, '0s'],
    [Number.NaN, '0s'],
  ])('%d ms reads %s', (ms, text) => {
    expect(fmtDuration(ms)).toBe(text);
  });
});

describe('hotkeyPretty', () => {
  it.each([
    ['CommandOrControl+Backquote', 'Ctrl+`'],
    ['Control+Shift+F5', 'Ctrl+Shift+F5'],
    // The system key never reads as Ctrl.
    ['Super+K', 'Super+K'],
    ['Meta+Cmd+ArrowUp+ArrowDown+ArrowRight', 'Super+Super+\u2191+\u2193+\u2192'],
    ['Alt+Minus', 'Alt+\u2212'],
    ['Option+Equal', 'Alt+='],
    ['Ctrl+Space', 'Ctrl+Space'],
    ['Shift+K', 'Shift+K'],
    // Lookups are by own token only, never through the object's prototype.
    ['Alt+constructor', 'Alt+constructor'],
    ['', '\u2014'],
    [undefined, '\u2014'],
    [42, '\u2014'],
  ])('%s reads %s', (accel, text) => {
    expect(hotkeyPretty(accel, 'words')).toBe(text);
  });

  it.each([
    ['CommandOrControl+Backquote', '\u2318 `'],
    ['Control+Shift+F5', '\u2303 \u21e7 F5'],
    ['Super+ArrowLeft', '\u2318 \u2190'],
  ])('on macOS %s reads %s', (accel, text) => {
    expect(hotkeyPretty(accel, 'mac')).toBe(text);
  });

  it('names the keys in words off macOS', () => {
    expect(hotkeyPretty('Super+K')).toBe('Super+K');
  });
});
