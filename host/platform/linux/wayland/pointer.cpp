// The pointer as our surfaces hear it. Wayland tells a client nothing of the
// pointer elsewhere, so the cursor feed is built from the enter, motion and
// leave the compositor sends over the input regions, and from the motion a
// pressed button keeps sending to its surface (an implicit grab) wherever
// the pointer goes.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string>

#include "host/platform/linux/wayland/wayland_backend.h"

namespace brindlow::linux_shell {

namespace {

// Where the pointer is while it is over none of our surfaces: outside every
// output, so no page counts it as over itself.
constexpr double kNowhere = -1e9;

// A point of `window` in the coordinates of its toplevel.
void to_toplevel(GdkWindow* window, double& x, double& y) {
  for (GdkWindow* w = window; w && gdk_window_get_window_type(w) == GDK_WINDOW_CHILD;
       w = gdk_window_get_parent(w))
    gdk_window_coords_to_parent(w, x, y, &x, &y);
}

// A point of a toplevel in the coordinates of `window`, one of its children.
void from_toplevel(GdkWindow* window, double& x, double& y) {
  if (!window || gdk_window_get_window_type(window) != GDK_WINDOW_CHILD) return;
  from_toplevel(gdk_window_get_parent(window), x, y);
  gdk_window_coords_from_parent(window, x, y, &x, &y);
}

// A point of the desktop (physical px) in the coordinates of `window`, a
// window of overlay `w`.
void desktop_to_window(OverlayWindow& w, GdkWindow* window, const CursorPosition& at, double& x, double& y) {
  PhysicalPosition origin;
  int scale = 1;
  {
    std::lock_guard lock(w.geometry_mutex);
    origin = w.position.value_or(PhysicalPosition{});
    scale = std::max(1, w.scale);
  }
  x = (at.x - origin.x) / scale;
  y = (at.y - origin.y) / scale;
  from_toplevel(window, x, y);
}

// The DOM's buttons mask from ours (bit 0 left, 1 middle, 2 right): the DOM
// puts right before middle.
unsigned dom_buttons(unsigned ours) { return (ours & 1u) | ((ours & 4u) >> 1) | ((ours & 2u) << 1); }

// A number as JavaScript reads it, whatever the C locale says of decimal
// points.
std::string js_number(double v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return ec == std::errc{} ? std::string(buf, end) : "0";
}

// A mouse event dispatched at a point of a page, as the browser would have
// sent it had the pointer been its own.
std::string mouse_event_script(const char* type, double x, double y, unsigned buttons) {
  const std::string px = js_number(x), py = js_number(y);
  return "(()=>{const x=" + px + ",y=" + py +
         ";(document.elementFromPoint(x,y)||document.documentElement).dispatchEvent(new MouseEvent('" + type +
         "',{clientX:x,clientY:y,screenX:x,screenY:y,button:0,buttons:" + std::to_string(buttons) +
         ",bubbles:true,cancelable:true,composed:true,view:window}));})()";
}

}  // namespace

void WaylandBackend::on_event(GdkEvent* event, gpointer self) {
  switch (event->type) {
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY:
      static_cast<WaylandBackend*>(self)->on_pointer_event(event);
      return;
    default:
      gtk_main_do_event(event);
  }
}

std::shared_ptr<OverlayWindow> WaylandBackend::overlay_of(GdkWindow* window) {
  std::lock_guard lock(im_.windows_mutex);
  for (auto& [label, w] : im_.windows)
    if (w->window && gtk_widget_get_window(w->window) == window) return w;
  return nullptr;
}

void WaylandBackend::on_pointer_event(GdkEvent* ev) {
  GdkWindow* window = ev->any.window;
  GdkWindow* top = window ? gdk_window_get_toplevel(window) : nullptr;
  auto w = top ? overlay_of(top) : nullptr;
  double x = 0, y = 0;
  if (!w || !gdk_event_get_coords(ev, &x, &y)) {
    gtk_main_do_event(ev);
    return;
  }
  to_toplevel(window, x, y);
  PhysicalPosition origin;
  int scale = 1;
  {
    std::lock_guard lock(w->geometry_mutex);
    origin = w->position.value_or(PhysicalPosition{});
    scale = std::max(1, w->scale);
  }
  const CursorPosition at{origin.x + x * scale, origin.y + y * scale};
  {
    std::lock_guard lock(pointer_mutex_);
    switch (ev->type) {
      case GDK_BUTTON_PRESS:
        if (ev->button.button >= 1 && ev->button.button <= 3) buttons_ |= 1u << (ev->button.button - 1);
        cursor_ = at;
        break;
      case GDK_BUTTON_RELEASE:
        if (ev->button.button >= 1 && ev->button.button <= 3) buttons_ &= ~(1u << (ev->button.button - 1));
        cursor_ = at;
        break;
      case GDK_LEAVE_NOTIFY:
        // Between the surface's own parts the pointer has not gone anywhere.
        if (ev->crossing.detail != GDK_NOTIFY_INFERIOR && buttons_ == 0) cursor_.reset();
        break;
      default:
        cursor_ = at;
    }
  }
  notify_pointer();
  if (ev->type == GDK_MOTION_NOTIFY) relative_pending_ = false;
  if (ev->type == GDK_BUTTON_PRESS) {
    if (relative_) relative_->attach();
    if (pressed_in_.empty()) pressed_in_ = w->label;
  }
  if (ev->type == GDK_BUTTON_PRESS && !w->pressed) {
    w->pressed = true;
    im_.apply_input_shape(*w);
  } else if (ev->type == GDK_BUTTON_RELEASE && !any_mouse_button_down().value.value_or(false)) {
    std::vector<std::shared_ptr<OverlayWindow>> all;
    {
      std::lock_guard lock(im_.windows_mutex);
      for (auto& [label, other] : im_.windows) all.push_back(other);
    }
    pressed_in_.clear();
    for (auto& other : all) {
      if (!other->pressed || !other->window) continue;
      other->pressed = false;
      im_.apply_input_shape(*other);
    }
  }

  // A drag handed to a neighbour: its page gets the moves and the release
  // the surface holding the pointer hears, in its own coordinates. GTK will
  // not deliver an event to a web view that holds no grab, so they reach the
  // page as DOM events; the holding surface still sees its own, so its web
  // view does not keep thinking the button is down.
  const bool handed = !held_.empty() && held_ != w->label &&
                      (ev->type == GDK_MOTION_NOTIFY || ev->type == GDK_BUTTON_RELEASE);
  auto target = handed ? im_.find(held_) : nullptr;
  GdkWindow* target_window =
      target && target->view ? gtk_widget_get_window(GTK_WIDGET(target->view)) : nullptr;
  if (target_window) {
    double tx = 0, ty = 0;
    desktop_to_window(*target, target_window, at, tx, ty);
    unsigned buttons = 0;
    {
      std::lock_guard lock(pointer_mutex_);
      buttons = buttons_;
    }
    im_.emit_main(target, mouse_event_script(ev->type == GDK_MOTION_NOTIFY ? "mousemove" : "mouseup", tx, ty,
                                             dom_buttons(buttons)));
  }
  gtk_main_do_event(ev);
}

void WaylandBackend::on_relative_motion(double dx, double dy) {
  auto w = pressed_in_.empty() ? nullptr : im_.find(pressed_in_);
  if (!w) return;
  int scale = 1;
  {
    std::lock_guard lock(w->geometry_mutex);
    scale = std::max(1, w->scale);
  }
  {
    std::lock_guard lock(pointer_mutex_);
    if (!cursor_ || buttons_ == 0) return;
    cursor_->x += dx * scale;
    cursor_->y += dy * scale;
  }
  relative_pending_ = true;
  // After GDK has handled what came with the move: a motion among it makes
  // this one unneeded.
  if (!relative_source_) relative_source_ = g_idle_add(&WaylandBackend::send_relative_motion, this);
}

gboolean WaylandBackend::send_relative_motion(gpointer self) {
  auto* b = static_cast<WaylandBackend*>(self);
  b->relative_source_ = 0;
  if (!b->relative_pending_) return G_SOURCE_REMOVE;
  b->relative_pending_ = false;
  auto w = b->pressed_in_.empty() ? nullptr : b->im_.find(b->pressed_in_);
  GdkWindow* target = w && w->view ? gtk_widget_get_window(GTK_WIDGET(w->view)) : nullptr;
  GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(b->im_.display));
  if (!target || !device) return G_SOURCE_REMOVE;
  CursorPosition at;
  unsigned buttons = 0;
  {
    std::lock_guard lock(b->pointer_mutex_);
    if (!b->cursor_) return G_SOURCE_REMOVE;
    at = *b->cursor_;
    buttons = b->buttons_;
  }
  double x = 0, y = 0;
  desktop_to_window(*w, target, at, x, y);
  GdkEvent* ev = gdk_event_new(GDK_MOTION_NOTIFY);
  ev->motion.window = GDK_WINDOW(g_object_ref(target));
  ev->motion.time = static_cast<guint32>(g_get_monotonic_time() / 1000);
  ev->motion.x = x;
  ev->motion.y = y;
  ev->motion.x_root = x;
  ev->motion.y_root = y;
  unsigned state = 0;
  if (buttons & 1u) state |= GDK_BUTTON1_MASK;
  if (buttons & 2u) state |= GDK_BUTTON2_MASK;
  if (buttons & 4u) state |= GDK_BUTTON3_MASK;
  ev->motion.state = state;
  gdk_event_set_device(ev, device);
  gdk_event_set_source_device(ev, device);
  b->on_pointer_event(ev);
  gdk_event_free(ev);
  return G_SOURCE_REMOVE;
}

void WaylandBackend::notify_pointer() {
  const int fd = wake_;
  if (fd < 0) return;
  const uint64_t one = 1;
  (void)!write(fd, &one, sizeof one);
}

Result<CursorPosition> WaylandBackend::cursor_position() {
  std::lock_guard lock(pointer_mutex_);
  return Result<CursorPosition>::of(cursor_.value_or(CursorPosition{kNowhere, kNowhere}));
}

Result<bool> WaylandBackend::any_mouse_button_down() {
  std::lock_guard lock(pointer_mutex_);
  return Result<bool>::of(buttons_ != 0);
}

void WaylandBackend::wait_for_pointer(std::chrono::milliseconds timeout) {
  const int fd = wake_;
  if (fd < 0) return;
  pollfd pfd{fd, POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int n = poll(&pfd, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    if (n >= 0 || errno != EINTR) break;
  }
  uint64_t count = 0;
  (void)!read(fd, &count, sizeof count);  // non-blocking: nothing to read is fine
}

void WaylandBackend::wake_pointer_wait() { notify_pointer(); }

// The compositor ends a button's hold on the surface itself, at the release;
// what is ours to let go of is the hand-over to a neighbour.
Status WaylandBackend::release_pointer() {
  if (!im_.run_on_main([&] { held_.clear(); })) return Status::failure("the shell is not running");
  return Status::success();
}

Status WaylandBackend::hold_pointer(std::string_view label) {
  Status result = Status::failure("the event loop has stopped");
  im_.run_on_main([&] {
    auto w = im_.find(label);
    if (!w || !w->view || !gtk_widget_get_mapped(w->window)) {
      result = Status::failure("no shown window labelled \"" + std::string(label) + "\"");
      return;
    }
    held_ = std::string(label);
    result = Status::success();
  });
  return result;
}

}  // namespace brindlow::linux_shell
