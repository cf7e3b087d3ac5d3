// The note a satellite shows the first time a champion arrives on it during a
// visit: what happened, and that the bell on the home screen brings everyone
// back. It sits beside the champion, never leaves the window, and takes clicks
// through the overlay with its own region.

import './note.css';
import type { RectLike } from '../regions';

export const NOTE_REGION = 'adventure';
/** Size assumed while the card has no layout yet. */
export const NOTE_W = 250;
export const NOTE_H = 150;
/** Distance kept from every window edge. */
export const NOTE_MARGIN = 10;
/** Gap between the champion's hit box and the card. */
export const NOTE_GAP = 14;
/** Frames of forced repaint after the card appears or moves (about two seconds). */
export const REPAINT_FRAMES = 120;
export const BORDER_COLORS = ['#c9a356', '#caa457'] as const;

export const TITLE = "You've gone adventuring!";
export const BODY_BEFORE = 'Use the ';
export const BODY_AFTER = ' bell on your home screen to recall all your adventurers back home.';

/** The anchor's box in window px. */
export interface AnchorBox {
  left: number;
  right: number;
  top: number;
}

/** The champion's hit box now; null once it has left the window. */
export type Anchor = () => AnchorBox | null;

/** Beside the anchor on its right, else on its left, always inside the window. */
export function notePlacement(r: AnchorBox, w: number, h: number, W: number, H: number): { left: number; top: number } {
  let left = r.right + NOTE_GAP;
  if (left + w > W - NOTE_MARGIN) left = r.left - w - NOTE_GAP;
  left = Math.min(Math.max(left, NOTE_MARGIN), W - w - NOTE_MARGIN);
  const top = Math.min(Math.max(NOTE_MARGIN, r.top), H - h - NOTE_MARGIN);
  return { left, top };
}

export function buildAdventureCard(doc: Document, bell: string, dismiss: () => void): HTMLElement {
  const el = (tag: string, cls: string, text?: string): HTMLElement => {
    const e = doc.createElement(tag);
    e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const onClick = (e: Event): void => {
    e.preventDefault();
    dismiss();
  };
  const card = el('div', 'adventure-modal');
  const close = el('button', 'adv-close', '×');
  close.title = 'Dismiss';
  close.setAttribute('aria-label', 'Dismiss');
  close.addEventListener('click', onClick);
  const body = el('div', 'adv-body', BODY_BEFORE);
  const img = doc.createElement('img');
  img.className = 'adv-bell';
  img.src = bell;
  img.alt = 'bell';
  body.append(img, BODY_AFTER);
  const ok = el('button', 'adv-ok', 'Got it');
  ok.addEventListener('click', onClick);
  card.append(close, el('div', 'adv-title', TITLE), body, ok);
  return card;
}

export interface AdventureNoteDeps {
  doc: Document;
  bell: string;
  /** The window's inner size in CSS px. */
  size(): { W: number; H: number };
  setRegion(id: string, rect: RectLike | null): void;
}

export type AdventureNote = ReturnType<typeof createAdventureNote>;

export function createAdventureNote(d: AdventureNoteDeps) {
  let el: HTMLElement | null = null;
  let repaintFrames = 0;
  let flip = false;
  /** Shown during this visit: not again until the window has emptied. */
  let shown = false;
  /** Waits to move beside the arriving champion once it has landed. */
  let pending = false;
  /** Peek or the tray's hide: the card stays, unseen and click-through. */
  let hidden = false;
  /** The champion the note belongs to. */
  let anchor: Anchor | null = null;
  /** An arrival while the world was hidden: the card is made when it shows again. */
  let deferred = false;

  function place(anchor: AnchorBox): void {
    if (!el) return;
    const w = el.offsetWidth || NOTE_W;
    const h = el.offsetHeight || NOTE_H;
    const { W, H } = d.size();
    const { left, top } = notePlacement(anchor, w, h, W, H);
    el.style.left = `${left}px`;
    el.style.top = `${top}px`;
    d.setRegion(NOTE_REGION, hidden ? null : { x: left, y: top, w, h });
  }

  function close(): void {
    el?.remove();
    el = null;
    repaintFrames = 0;
    d.setRegion(NOTE_REGION, null);
  }

  function show(anchor: AnchorBox): void {
    close();
    el = buildAdventureCard(d.doc, d.bell, close);
    if (hidden) el.style.display = 'none';
    d.doc.body.append(el);
    place(anchor);
    repaintFrames = REPAINT_FRAMES;
  }

  return {
    get open(): boolean {
      return el !== null;
    },
    get shown(): boolean {
      return shown;
    },
    get pending(): boolean {
      return pending;
    },
    /** A champion arrived: the note on the first arrival of a visit. */
    arrived(champion: Anchor): void {
      if (shown) return;
      shown = true;
      pending = true;
      anchor = champion;
      // Its hit box is hidden too and measures nothing: wait for the world.
      if (hidden) deferred = true;
      else show(champion() ?? { left: 0, right: 0, top: 0 });
    },
    /** A champion was put down: a waiting note moves beside it and paints again. */
    landed(champion: Anchor): void {
      if (!pending) return;
      pending = false;
      anchor = champion;
      if (!el || hidden) return;
      const box = champion();
      if (box) place(box);
      repaintFrames = REPAINT_FRAMES;
    },
    /** The window emptied: the next arrival starts a new visit. */
    emptied(): void {
      shown = false;
      pending = false;
      deferred = false;
      anchor = null;
      close();
    },
    show,
    place,
    close,
    /** The world went off screen or came back. */
    setHidden(h: boolean): void {
      if (hidden === h) return;
      hidden = h;
      if (h) {
        if (el) el.style.display = 'none';
        d.setRegion(NOTE_REGION, null);
        return;
      }
      // Beside its champion as it stands now, or gone with it.
      const box = anchor ? anchor() : null;
      if (deferred) {
        deferred = false;
        if (box) show(box);
        return;
      }
      if (!el) return;
      if (anchor && !box) {
        close();
        return;
      }
      el.style.display = '';
      if (box) place(box);
      else {
        const r = el.getBoundingClientRect();
        d.setRegion(NOTE_REGION, { x: r.left, y: r.top, w: r.width, h: r.height });
      }
      repaintFrames = REPAINT_FRAMES;
    },
    /** The draw needs every frame while the card is being nudged onto the screen. */
    nudging: (): boolean => el !== null && repaintFrames > 0,
    /**
     * Per frame: a transparent, unfocused overlay does not repaint a page
     * change until input arrives; a one-step border flicker makes it draw the card.
     */
    tick(): void {
      if (!el || repaintFrames <= 0) return;
      repaintFrames--;
      flip = !flip;
      el.style.borderColor = BORDER_COLORS[flip ? 1 : 0];
    },
  };
}
