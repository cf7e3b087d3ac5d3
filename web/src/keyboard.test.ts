import { describe, expect, it } from 'vitest';
import { createKeyboardWants } from './keyboard';

describe('keyboard wants', () => {
  it('asks once when the first need starts and gives back when the last one ends', () => {
    const sent: boolean[] = [];
    const k = createKeyboardWants((w) => sent.push(w));
    k.want('menu', true);
    k.want('radial', true); // the wheel over the open menu
    k.want('menu', true);
    k.want('radial', false);
    expect(sent).toEqual([true]);
    k.want('menu', false);
    k.want('menu', false);
    k.want('text', false); // never needed
    expect(sent).toEqual([true, false]);
    expect(k.wanted).toBe(false);
  });

  it('asks again on a press only while something needs keys', () => {
    const sent: boolean[] = [];
    const k = createKeyboardWants((w) => sent.push(w));
    k.reassert();
    expect(sent).toEqual([]);
    k.want('menu', true);
    k.reassert();
    expect(sent).toEqual([true, true]);
  });
});
