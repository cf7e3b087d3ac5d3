// Where the compositor has each output in its layout, from xdg-output. GDK 3
// keeps the position an output had when it appeared, so an output moved (or
// placed) after that would be reported where it no longer is. Main thread.
#pragma once

#include <gdk/gdk.h>

#include <map>
#include <memory>
#include <optional>

struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace brindlow::linux_shell {

class OutputLayout {
 public:
  // None when the compositor offers no xdg-output.
  static std::unique_ptr<OutputLayout> create(GdkDisplay* display);
  ~OutputLayout();
  OutputLayout(const OutputLayout&) = delete;
  OutputLayout& operator=(const OutputLayout&) = delete;

  // The monitor's logical rectangle as the compositor has it now; none when
  // it has not said yet.
  std::optional<GdkRectangle> logical(GdkMonitor* monitor);

 private:
  struct Output {
    zxdg_output_v1* xdg = nullptr;
    GdkRectangle pending{};
    std::optional<GdkRectangle> known;
    // Version 3 ends a change with the output's own done, which GDK hears:
    // each value counts as soon as the output has a size.
    void settle() {
      if (pending.width > 0 && pending.height > 0) known = pending;
    }
  };
  OutputLayout() = default;
  static void on_monitor_removed(GdkDisplay*, GdkMonitor* monitor, gpointer self);

  GdkDisplay* display_ = nullptr;
  zxdg_output_manager_v1* manager_ = nullptr;
  std::map<GdkMonitor*, std::unique_ptr<Output>> outputs_;
};

}  // namespace brindlow::linux_shell
