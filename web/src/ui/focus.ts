// Keyboard focus inside the menu's modal cards (the first summon, a summon's reveal).

const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** Tab and Shift+Tab cycle within `root`: a modal card keeps the keyboard until it is answered. */
export function keepTabInside(e: KeyboardEvent, root: HTMLElement | null): void {
  if (e.key !== 'Tab' || !root) return;
  const items = [...root.querySelectorAll<HTMLElement>(FOCUSABLE)];
  const first = items[0];
  const last = items.at(-1);
  const at = document.activeElement;
  if (!first || !last) {
    e.preventDefault();
    return;
  }
  const leaving = !root.contains(at) || (e.shiftKey ? at === first : at === last);
  if (!leaving) return;
  e.preventDefault();
  (e.shiftKey ? last : first).focus();
}
