// The overlay holds the keyboard only while something in it needs keys (the
// open menu, the element wheel, a focused text field): a click or a drag on a
// champion leaves it with the window the user was typing in. The host is told
// when the first need starts and when the last one ends.

export interface KeyboardWants {
  /** `who` needs keys now, or no longer. */
  want(who: string, on: boolean): void;
  /** Whether anything needs keys. */
  readonly wanted: boolean;
  /** The user pressed into the overlay while it needs keys: ask again, the keyboard may have gone elsewhere. */
  reassert(): void;
}

export function createKeyboardWants(send: (wanted: boolean) => void): KeyboardWants {
  const needs = new Set<string>();
  return {
    want(who, on) {
      const before = needs.size > 0;
      if (on) needs.add(who);
      else needs.delete(who);
      const after = needs.size > 0;
      if (after !== before) send(after);
    },
    get wanted() {
      return needs.size > 0;
    },
    reassert() {
      if (needs.size > 0) send(true);
    },
  };
}
