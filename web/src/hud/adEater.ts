// The AdEater bridge: a receive-only client of the browser extension's server
// on the loopback interface. Each valid message becomes a hovering target; the
// client keeps trying to reconnect while the mode is on and never sends.

export const AD_HOST = '127.0.0.1';
export const AD_PORT = 17311;
export const AD_RECONNECT_MS = 2000;

/** The part of a WebSocket the client uses; the page's own WebSocket fits. */
export interface AdSocket {
  onmessage: ((ev: { data: unknown }) => void) | null;
  onclose: ((ev: unknown) => void) | null;
  onerror: ((ev: unknown) => void) | null;
  close(): void;
}

export type AdSocketCtor = new (url: string) => AdSocket;

export interface AdTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/** The ad's position in the home window's px, or null when the text isn't an ad message. */
export function parseAdMessage(data: unknown): { x: number; y: number } | null {
  // Binary frames are not part of the protocol.
  if (typeof data !== 'string') return null;
  let v: unknown;
  try {
    v = JSON.parse(data);
  } catch {
    return null;
  }
  if (typeof v !== 'object' || v === null) return null;
  const m = v as Record<string, unknown>;
  // JSON can spell an infinite number (1e999); a target there could never be reached.
  if (m.type !== 'ad' || !isFiniteNum(m.x) || !isFiniteNum(m.y)) return null;
  return { x: m.x, y: m.y };
}

function isFiniteNum(v: unknown): v is number {
  return typeof v === 'number' && Number.isFinite(v);
}

export interface AdEaterOptions {
  /** Called once per valid message: the scene's ad-target spawn. */
  spawnAdTarget(x: number, y: number): void;
  /** Defaults to the page's WebSocket. */
  WebSocket?: AdSocketCtor;
  /** Defaults to the page's timers. */
  timers?: AdTimers;
  port?: number;
  reconnectMs?: number;
}

export class AdEaterClient {
  /** AdEater mode (`adEater`). */
  on = false;
  /** The live socket (`adSocket`). */
  socket: AdSocket | null = null;
  /** The pending reconnect (`adReconnect`). */
  reconnect: unknown = null;

  private readonly url: string;
  private readonly timers: AdTimers;
  private readonly reconnectMs: number;

  constructor(private readonly opts: AdEaterOptions) {
    this.url = `ws://${AD_HOST}:${opts.port ?? AD_PORT}`;
    this.timers = opts.timers ?? {
      setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
      clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
    };
    this.reconnectMs = opts.reconnectMs ?? AD_RECONNECT_MS;
  }

  /** Switches the mode; on starts a fresh connection at once, off closes without a reconnect. */
  set(on: boolean): void {
    this.on = on;
    if (on) this.start();
    else this.stop();
  }

  start(): void {
    this.stop();
    this.connect();
  }

  stop(): void {
    if (this.reconnect !== null) {
      this.timers.clearTimeout(this.reconnect);
      this.reconnect = null;
    }
    const ws = this.socket;
    if (ws) {
      // Detached first, so this close schedules nothing and late frames spawn nothing.
      ws.onclose = null;
      ws.onmessage = null;
      this.socket = null;
      try {
        ws.close();
      } catch {
        // Already closing.
      }
    }
  }

  private connect(): void {
    if (!this.on) return;
    let ws: AdSocket;
    try {
      const Ctor = this.opts.WebSocket ?? (globalThis.WebSocket as unknown as AdSocketCtor);
      ws = new Ctor(this.url);
    } catch {
      this.scheduleReconnect();
      return;
    }
    this.socket = ws;
    ws.onmessage = (ev) => {
      // A frame still in flight on a socket already let go spawns nothing.
      if (this.socket !== ws) return;
      const ad = parseAdMessage(ev.data);
      if (ad) this.opts.spawnAdTarget(ad.x, ad.y);
    };
    ws.onclose = () => {
      if (this.socket === ws) this.socket = null;
      this.scheduleReconnect();
    };
    ws.onerror = () => {
      // The close that follows schedules the next attempt.
      try {
        ws.close();
      } catch {
        // Already closed.
      }
    };
  }

  private scheduleReconnect(): void {
    if (!this.on || this.reconnect !== null) return;
    this.reconnect = this.timers.setTimeout(() => {
      this.reconnect = null;
      this.connect();
    }, this.reconnectMs);
  }
}
