// The other programs' windows as a wlroots compositor lists them: which are
// full-screen, and on which outputs. The protocol tells neither stacking nor
// geometry, so a full-screen window counts as covering its whole output.
// Main thread; the events come with GDK's dispatch of its connection.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/platform.h"

struct wl_display;
struct wl_output;

namespace brindlow::linux_shell::wayland {

class ForeignToplevels {
 public:
  // Where an output lies, in the overlays' coordinates; none when unknown.
  using OutputRect = std::function<std::optional<DesktopRect>(wl_output*)>;

  // Reports the full-screen windows that are not minimised, now and at every
  // change. None when the compositor does not list its toplevels.
  static std::unique_ptr<ForeignToplevels> create(wl_display* display, OutputRect rect_of,
                                                  std::function<void(std::vector<DesktopWindow>)> report);
  ~ForeignToplevels();
  ForeignToplevels(const ForeignToplevels&) = delete;
  ForeignToplevels& operator=(const ForeignToplevels&) = delete;

  // The outputs moved or came and went: report again if that changes the list.
  void refresh();

  struct Toplevel;
  struct Manager;

 private:
  ForeignToplevels() = default;
  std::unique_ptr<Manager> manager_;
};

}  // namespace brindlow::linux_shell::wayland
