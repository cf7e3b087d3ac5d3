import { afterEach, describe, expect, it, vi } from 'vitest';
import { WebSocket as WsClient, WebSocketServer } from 'ws';
import type { AddressInfo } from 'node:net';
import { AD_PORT, AdEaterClient, type AdSocket, type AdSocketCtor, parseAdMessage } from './adEater';

describe('parseAdMessage', () => {
  it.each([
    ['{"type":"ad","x":10,"y":20}', { x: 10, y: 20 }],
    ['{"type":"ad","x":-3.5,"y":0,"w":300,"src":"x"}', { x: -3.5, y: 0 }],
    ['{"type":"ad","x":"10","y":20}', null],
    ['{"type":"banner","x":10,"y":20}', null],
    ['{"type":"ad","x":10}', null],
    ['{"type":"ad","x":1e999,"y":2}', null],
    ['[1,2]', null],
    ['null', null],
    ['not json', null],
    [new Uint8Array([123, 125]), null],
  ])('%s', (data, ad) => {
    expect(parseAdMessage(data)).toEqual(ad);
  });
});

/** A socket that never connects on its own; the test drives its events. */
class FakeSocket implements AdSocket {
  static made: FakeSocket[] = [];
  onmessage: AdSocket['onmessage'] = null;
  onclose: AdSocket['onclose'] = null;
  onerror: AdSocket['onerror'] = null;
  closed = 0;
  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }
  close(): void {
    this.closed++;
    // Like the page's socket: a close always ends with the close event.
    this.onclose?.({});
  }
}

describe('AdEaterClient reconnects', () => {
  afterEach(() => {
    vi.useRealTimers();
    FakeSocket.made = [];
  });

  function fake(ctor: AdSocketCtor = FakeSocket) {
    vi.useFakeTimers();
    const spawn = vi.fn();
    const c = new AdEaterClient({ spawnAdTarget: spawn, WebSocket: ctor, timers: globalThis });
    return { c, spawn };
  }

  it('dials the loopback port 17311 by default', () => {
    const { c } = fake();
    c.set(true);
    expect(FakeSocket.made.map((s) => s.url)).toEqual([`ws://127.0.0.1:${AD_PORT}`]);
  });

  it('tries again every 2 s with at most one attempt pending', () => {
    const { c } = fake();
    c.set(true);
    const first = FakeSocket.made[0] as FakeSocket;
    // An error closes the socket; the close schedules one attempt, a stray second close none.
    first.onerror?.({});
    first.onclose?.({});
    expect(c.socket).toBeNull();
    vi.advanceTimersByTime(1999);
    expect(FakeSocket.made).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(FakeSocket.made).toHaveLength(2);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('tries again when opening throws', () => {
    let n = 0;
    const { c } = fake(
      class extends FakeSocket {
        constructor(url: string) {
          if (n++ === 0) throw new SyntaxError('refused');
          super(url);
        }
      },
    );
    c.set(true);
    expect(c.socket).toBeNull();
    vi.advanceTimersByTime(2000);
    expect(c.socket).toBe(FakeSocket.made[0]);
  });

  it('stops at once when switched off, and starts afresh when switched on again', () => {
    const { c, spawn } = fake();
    c.set(true);
    const first = FakeSocket.made[0] as FakeSocket;
    const onmessage = first.onmessage;
    c.set(false);
    expect(first.closed).toBe(1);
    expect([c.socket, c.reconnect]).toEqual([null, null]);
    onmessage?.({ data: '{"type":"ad","x":1,"y":2}' });
    vi.advanceTimersByTime(10_000);
    expect(FakeSocket.made).toHaveLength(1);
    expect(spawn).not.toHaveBeenCalled();

    // Restarting while connected leaves one socket and nothing pending.
    c.set(true);
    c.set(true);
    vi.advanceTimersByTime(10_000);
    expect(FakeSocket.made).toHaveLength(3);
    expect(c.socket).toBe(FakeSocket.made[2]);

    // Off while an attempt is pending cancels it too.
    (FakeSocket.made[2] as FakeSocket).close();
    c.set(false);
    c.set(true);
    expect(FakeSocket.made).toHaveLength(4);
    vi.advanceTimersByTime(10_000);
    expect(FakeSocket.made).toHaveLength(4);
  });
});

describe('AdEaterClient against a loopback server', () => {
  let server: WebSocketServer | null = null;
  let client: AdEaterClient | null = null;

  afterEach(async () => {
    client?.set(false);
    await closeServer();
  });

  function listen(port = 0): Promise<number> {
    return new Promise((resolve, reject) => {
      const s = new WebSocketServer({ host: '127.0.0.1', port });
      s.once('listening', () => resolve((s.address() as AddressInfo).port));
      s.once('error', reject);
      server = s;
    });
  }

  function closeServer(): Promise<void> {
    const s = server;
    server = null;
    if (!s) return Promise.resolve();
    for (const c of s.clients) c.terminate();
    return new Promise((resolve) => s.close(() => resolve()));
  }

  function nextConnection(): Promise<import('ws').WebSocket> {
    return new Promise((resolve) => server?.once('connection', resolve));
  }

  it('spawns per valid message, ignores the rest, reconnects after a restart and stops when off', async () => {
    const port = await listen();
    const spawn = vi.fn();
    const received = vi.fn();
    // Real timers, with the retries still waiting kept in view.
    const pending = new Set<ReturnType<typeof setTimeout>>();
    client = new AdEaterClient({
      spawnAdTarget: spawn,
      WebSocket: WsClient as unknown as AdSocketCtor,
      port,
      reconnectMs: 50,
      timers: {
        setTimeout: (fn, ms) => {
          const h = setTimeout(() => {
            pending.delete(h);
            fn();
          }, ms);
          pending.add(h);
          return h;
        },
        clearTimeout: (h) => {
          pending.delete(h as ReturnType<typeof setTimeout>);
          clearTimeout(h as ReturnType<typeof setTimeout>);
        },
      },
    });
    let conn = nextConnection();
    client.set(true);
    let peer = await conn;
    peer.on('message', received);

    for (const m of [
      '{"type":"ad","x":10,"y":20}',
      '{"type":"ad","x":"10","y":"20"}',
      '{"type":"popup","x":1,"y":2}',
      'garbage',
      '{"type":"ad","x":300.5,"y":40,"w":728}',
    ]) {
      peer.send(m);
    }
    peer.send(Buffer.from('{"type":"ad","x":1,"y":1}'), { binary: true });
    peer.send('{"type":"ad","x":7,"y":8}');
    await vi.waitFor(() => expect(spawn).toHaveBeenCalledTimes(3));
    expect(spawn.mock.calls).toEqual([
      [10, 20],
      [300.5, 40],
      [7, 8],
    ]);

    await closeServer();
    await listen(port);
    conn = nextConnection();
    peer = await conn;
    peer.on('message', received);
    peer.send('{"type":"ad","x":5,"y":6}');
    await vi.waitFor(() => expect(spawn).toHaveBeenLastCalledWith(5, 6));

    const gone = new Promise((resolve) => peer.once('close', resolve));
    const reconnected = vi.fn();
    server?.on('connection', reconnected);
    client.set(false);
    await gone;
    // No socket and no retry waiting: nothing is left that could dial again.
    expect(client.socket).toBeNull();
    expect(pending.size).toBe(0);
    expect(reconnected).not.toHaveBeenCalled();
    expect(received).not.toHaveBeenCalled();
  });
});
