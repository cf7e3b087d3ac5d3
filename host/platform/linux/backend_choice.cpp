/*
 * Picks the display backend from the request and the session facts passed in, and maps option text
 * to a backend kind.
 */
#include "host/platform/linux/backend_choice.h"

namespace brindlow::linux_shell {

BackendChoice choose_backend(std::optional<BackendKind> requested, const DisplaySession& session) {
  const bool native = session.wayland && session.layer_shell;
  // A session with wayland true but layer_shell false ends here with no kind, rather than falling
  // back to X11 unasked.
  if (requested == BackendKind::Wayland && !native) {
    return {std::nullopt, session.wayland ? "the Wayland compositor does not offer layer-shell "
                                            "(zwlr_layer_shell_v1), which the wayland backend needs; "
                                            "use --backend=x11 to run through XWayland"
                                          : "the wayland backend needs a Wayland session (WAYLAND_DISPLAY)"};
  }
  // Only X11, or Wayland already found usable, gets this far; X11 is not checked against the
  // session.
  if (requested) return {requested, {}};
  return {native ? BackendKind::Wayland : BackendKind::X11, {}};
}

// Exact match: "X11" or an empty name gives none.
std::optional<BackendKind> backend_named(std::string_view name) {
  if (name == "x11") return BackendKind::X11;
  if (name == "wayland") return BackendKind::Wayland;
  return std::nullopt;
}

}  // namespace brindlow::linux_shell
