// Which display backend the shell starts on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/command_line.h"

namespace brindlow::linux_shell {

// The command line names it; the shell decides with it.
using BackendKind = Backend;

// What the session offers, found before GTK starts.
struct DisplaySession {
  bool wayland = false;      // a Wayland compositor answers on WAYLAND_DISPLAY
  bool layer_shell = false;  // and it offers zwlr_layer_shell_v1
};

struct BackendChoice {
  std::optional<BackendKind> kind;  // none: `error` says why the shell cannot start
  std::string error;
};

// Native Wayland where the compositor can place overlays (layer shell);
// X11 (through XWayland on a Wayland session) everywhere else. A requested
// backend wins, and asking for one the session cannot give is an error.
BackendChoice choose_backend(std::optional<BackendKind> requested, const DisplaySession& session);

// "x11" or "wayland"; none for anything else.
std::optional<BackendKind> backend_named(std::string_view name);

}  // namespace brindlow::linux_shell
