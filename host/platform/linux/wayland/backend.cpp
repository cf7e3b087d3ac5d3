// The Wayland backend's life, and the calls it answers with what the
// session cannot do: a compositor composites every surface, and grants no
// client a global key grab or a view of the other windows.
#include <gtk-layer-shell.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "host/platform/linux/wayland/wayland_backend.h"

namespace brindlow::linux_shell {

std::unique_ptr<DisplayBackend> make_wayland_backend(LinuxPlatform::Impl& im) {
  return std::make_unique<WaylandBackend>(im);
}

WaylandBackend::~WaylandBackend() {
  // stop() leaves this descriptor open, so it is closed here. The exchange puts -1 in its place,
  // so a second taker finds nothing to close.
  if (const int fd = wake_.exchange(-1); fd >= 0) close(fd);
}

Status WaylandBackend::start() {
  // Tested before anything is acquired, so a refusal leaves nothing to undo.
  if (!gtk_layer_is_supported())
    return Status::failure("the Wayland compositor does not offer layer-shell (zwlr_layer_shell_v1)");
  // Non-blocking, so a read with nothing pending returns at once, and close-on-exec, so child
  // processes do not inherit it.
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // GDK has a single event handler for the process, so this replaces GTK's own. It keeps a bare
  // pointer to this object, so stop() has to run before the object goes away.
  gdk_event_handler_set(&WaylandBackend::on_event, this, nullptr);
  handling_events_ = true;
  // This is null when the compositor has no xdg-output manager; start still succeeds, so users of
  // layout_ must allow for that.
  layout_ = OutputLayout::create(im_.display);
  relative_ =
      RelativePointer::create(im_.display, [this](double dx, double dy) { on_relative_motion(dx, dy); });
  return Status::success();
}

void WaylandBackend::stop() {
  if (handling_events_)
    gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
  handling_events_ = false;
  held_.clear();
  toplevels_.reset();
  if (relative_source_) g_source_remove(relative_source_);
  relative_source_ = 0;
  relative_.reset();
  layout_.reset();
}

// Always composited: nothing to cut out, and nothing to read back for it.
Status WaylandBackend::set_visible_shape(std::string_view label,
                                         const std::optional<std::vector<PixelRect>>&) {
  // The callback does nothing, so the shape is ignored and the status comes from with_window
  // alone.
  return with_window(im_, label, [](OverlayWindow&) {});
}

Result<AlphaGrid> WaylandBackend::sample_alpha(std::string_view, uint32_t) {
  return Result<AlphaGrid>::failure("a Wayland compositor shows what the page draws; nothing to sample");
}

Status WaylandBackend::register_shortcut(const Shortcut&, std::function<void(ShortcutState)>) {
  return Status::failure(
      "global shortcuts are not available to this program on Wayland; bind a key to "
      "`brindlow --toggle-world` in the desktop's keyboard settings");
}

Status WaylandBackend::unregister_shortcut(const Shortcut&) {
  return Status::failure("no global shortcut is registered on Wayland");
}

Status WaylandBackend::watch_fullscreen(std::function<void(std::vector<DesktopWindow>)> on_change) {
  // This text is what the caller gets if the lambda is not run. The lambda writes to locals by
  // reference, so it must have finished before run_on_main returns.
  Status result = Status::failure("the event loop has stopped");
  im_.run_on_main([&] {
    // The assignment ends any earlier watch, also when the new one cannot be created.
    toplevels_ = wayland::FullscreenWatch::create(im_.display, std::move(on_change));
    result = toplevels_ ? Status::success()
                        : Status::failure(
                              "the compositor does not list its windows "
                              "(no zwlr_foreign_toplevel_manager_v1)");
  });
  return result;
}

}  // namespace brindlow::linux_shell
