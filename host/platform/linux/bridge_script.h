// The page's side of the bridge, injected at document start into our own
// pages only. Commands go out as one JSON text through a script message
// handler with replies; events come in through __emit with their payload as
// JSON text, so a payload can never be evaluated as code.
#pragma once

namespace brindlow::linux_shell {

inline constexpr char kBridgeHandlerName[] = "brindlow";

inline constexpr char kBridgeScript[] = R"JS((() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, 'brindlowBridge')) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.brindlow;
  const listeners = new Map();
  const toError = (e) =>
    e instanceof Error ? e : new Error(typeof e === 'string' ? e : (e && e.message) || String(e));
  const bridge = {
    invoke(command, args) {
      let message;
      try {
        message = JSON.stringify({ command: String(command), args: args === undefined ? {} : args });
      } catch (e) {
        return Promise.reject(toError(e));
      }
      if (!channel) return Promise.reject(new Error('host bridge unavailable'));
      return channel.postMessage(message).then(
        (reply) => JSON.parse(reply),
        (e) => { throw toError(e); });
    },
    listen(event, handler) {
      if (typeof handler !== 'function') throw new TypeError('listen: handler must be a function');
      const name = String(event);
      let set = listeners.get(name);
      if (!set) listeners.set(name, (set = new Set()));
      const entry = (payload) => handler(payload);
      set.add(entry);
      return () => { set.delete(entry); };
    },
    __emit(event, payloadText) {
      const set = listeners.get(event);
      if (!set || set.size === 0) return;
      let payload;
      try { payload = JSON.parse(payloadText); } catch { return; }
      for (const entry of Array.from(set)) {
        // One failing handler must not starve the others; the error still
        // reaches the console.
        try { entry(payload); } catch (e) { setTimeout(() => { throw e; }); }
      }
    },
  };
  Object.defineProperty(window, 'brindlowBridge', {
    value: Object.freeze(bridge), enumerable: false, configurable: false, writable: false,
  });
})();
)JS";

}  // namespace brindlow::linux_shell
