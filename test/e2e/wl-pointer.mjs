// A pointer device for a headless wlroots compositor. With no input devices
// the seat offers no pointer, so clients never get wl_pointer and the
// compositor's own cursor commands reach nobody. A virtual pointer (made over
// the Wayland wire protocol directly: it needs no file descriptors) gives the
// seat its pointer; the tests then move it with the compositor's commands.
import { connect } from 'node:net';

const DISPLAY_ID = 1;
const REGISTRY_ID = 2;

function message(object, opcode, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32LE(object, 0);
  head.writeUInt32LE(((8 + body.length) << 16) | opcode, 4);
  return Buffer.concat([head, body]);
}

const u32 = (...v) => {
  const b = Buffer.alloc(4 * v.length);
  v.forEach((x, i) => b.writeUInt32LE(x >>> 0, 4 * i));
  return b;
};

function str(s) {
  const bytes = Buffer.from(`${s}\0`);
  const padded = Buffer.alloc(Math.ceil(bytes.length / 4) * 4);
  bytes.copy(padded);
  return Buffer.concat([u32(bytes.length), padded]);
}

/**
 * Connects to the compositor at `socketPath` and adds a virtual pointer to its
 * default seat. Resolves to an object whose motion(dx, dy) moves it and whose
 * close() removes the device; rejects
 * when the compositor has no virtual-pointer manager.
 */
export function addVirtualPointer(socketPath) {
  return new Promise((resolve, reject) => {
    const sock = connect(socketPath);
    let buf = Buffer.alloc(0);
    let bound = false;
    const fail = (e) => {
      sock.destroy();
      reject(e);
    };
    sock.on('error', fail);
    sock.on('connect', () => {
      sock.write(message(DISPLAY_ID, 1, u32(REGISTRY_ID))); // wl_display.get_registry
      sock.write(message(DISPLAY_ID, 0, u32(3))); // wl_display.sync: the globals are all in before it is done
    });
    sock.on('data', (chunk) => {
      buf = Buffer.concat([buf, chunk]);
      while (buf.length >= 8) {
        const object = buf.readUInt32LE(0);
        const word = buf.readUInt32LE(4);
        const size = word >>> 16;
        const opcode = word & 0xffff;
        if (buf.length < size) break;
        const body = buf.subarray(8, size);
        buf = buf.subarray(size);
        if (object === REGISTRY_ID && opcode === 0 && !bound) {
          const name = body.readUInt32LE(0);
          const len = body.readUInt32LE(4);
          const iface = body.subarray(8, 8 + len - 1).toString();
          if (iface === 'zwlr_virtual_pointer_manager_v1') {
            bound = true;
            // wl_registry.bind(name, new_id<interface, version, id>) as manager 4, then
            // create_virtual_pointer(seat: null, id 5).
            sock.write(message(REGISTRY_ID, 0, Buffer.concat([u32(name), str(iface), u32(1, 4)])));
            sock.write(message(4, 0, u32(0, 5)));
            sock.write(message(DISPLAY_ID, 0, u32(6)));
          }
        } else if (object === DISPLAY_ID && opcode === 0) {
          fail(new Error(`wayland error on object ${body.readUInt32LE(0)}: code ${body.readUInt32LE(4)}`));
        } else if (object === 3 && opcode === 0 && !bound) {
          fail(new Error('the compositor offers no zwlr_virtual_pointer_manager_v1'));
        } else if (object === 6 && opcode === 0) {
          const fixed = (v) => Math.round(v * 256);
          const i32 = (v) => {
            const b = Buffer.alloc(4);
            b.writeInt32LE(v, 0);
            return b;
          };
          resolve({
            // zwlr_virtual_pointer_v1.motion(time, dx, dy), then frame: a relative move as a mouse makes it.
            motion: (dx, dy) => {
              sock.write(message(5, 0, Buffer.concat([u32(Date.now() & 0x7fffffff), i32(fixed(dx)), i32(fixed(dy))])));
              sock.write(message(5, 4, Buffer.alloc(0)));
            },
            close: () => sock.destroy(),
          });
        }
      }
    });
  });
}
