// Living beside the user's other windows under an X11 window manager:
// stepping aside for a full-screen application, handing the keyboard back.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#undef Status  // Xlib's macro; ours is brindlow::Status
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/platform/linux/x11/x11_backend.h"

namespace brindlow::linux_shell {

bool X11Backend::is_our_xid(unsigned long xid) {
  std::lock_guard lock(im_.windows_mutex);
  for (auto& [label, w] : im_.windows) {
    GdkWindow* gw = w->window ? gtk_widget_get_window(w->window) : nullptr;
    if (gw && gdk_x11_window_get_xid(gw) == xid) return true;
  }
  return false;
}

bool X11Backend::hint_needed_for_clicks() {
  const char* wm = gdk_x11_screen_get_window_manager_name(gdk_screen_get_default());
  return wm && (std::strcmp(wm, "Mutter") == 0 || std::strcmp(wm, "GNOME Shell") == 0);
}

void X11Backend::keep_keyboard_away(GtkWidget* window) {
  if (hint_needed_for_clicks()) return;
  gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
  GdkWindow* gw = gtk_widget_get_window(window);
  if (!gw) return;
  // With WM_TAKE_FOCUS listed, window managers offer the focus on a click even
  // without the input hint, and a toolkit may take it: list only the rest.
  Display* dpy = gdk_x11_display_get_xdisplay(gdk_window_get_display(gw));
  const Window xid = gdk_x11_window_get_xid(gw);
  const Atom take_focus = XInternAtom(dpy, "WM_TAKE_FOCUS", False);
  Atom* protocols = nullptr;
  int count = 0;
  if (!XGetWMProtocols(dpy, xid, &protocols, &count)) return;
  std::vector<Atom> kept;
  for (int i = 0; i < count; ++i) {
    if (protocols[i] != take_focus) kept.push_back(protocols[i]);
  }
  XFree(protocols);
  XSetWMProtocols(dpy, xid, kept.data(), static_cast<int>(kept.size()));
}

Status X11Backend::set_shown(std::string_view label, bool shown) {
  Status result = Status::failure("the event loop has stopped");
  im_.run_on_main([&] {
    auto w = im_.find(label);
    if (!w || !w->window) {
      result = no_window(label);
      return;
    }
    if (shown) {
      // A window's last user time would be sent again on map, and window
      // managers focus a window the user seems to have just touched: zero
      // asks them not to.
      if (GdkWindow* gw = gtk_widget_get_window(w->window)) gdk_x11_window_set_user_time(gw, 0);
      gtk_widget_show(w->window);
    } else {
      gtk_widget_hide(w->window);
    }
    result = Status::success();
  });
  return result;
}

Status X11Backend::watch_fullscreen(std::function<void(std::vector<DesktopWindow>)> on_change) {
  Status result = Status::failure("the event loop has stopped");
  im_.run_on_main([&] {
    if (!desktop_) {
      result = Status::failure("the shell is not running");
      return;
    }
    desktop_->on_windows(std::move(on_change));
    result = Status::success();
  });
  return result;
}

Status X11Backend::release_focus() {
  Status result = Status::failure("the event loop has stopped");
  im_.run_on_main([&] {
    result = desktop_ && desktop_->give_focus_back()
                 ? Status::success()
                 : Status::failure("no window of ours has the focus, or none to give it back to");
  });
  return result;
}

Status X11Backend::set_keyboard(std::string_view label, bool wanted) {
  Status result = Status::failure("the event loop has stopped");
  im_.run_on_main([&] {
    auto w = im_.find(label);
    GdkWindow* gw = w && w->window ? gtk_widget_get_window(w->window) : nullptr;
    if (!gw) {
      result = no_window(label);
      return;
    }
    result = Status::success();
    const bool was = w->wants_keys;
    w->wants_keys = wanted;
    // Asked again while wanting it: the user has clicked elsewhere since.
    if (wanted) {
      // The hint first: a window manager reads it before the request.
      gtk_window_set_accept_focus(GTK_WINDOW(w->window), TRUE);
      gtk_widget_grab_focus(GTK_WIDGET(w->view));
      if (desktop_) desktop_->take_focus(gdk_x11_window_get_xid(gw), gdk_x11_get_server_time(gw));
      return;
    }
    if (!was) return;
    if (!im_.any_wants_keys() && desktop_) (void)desktop_->give_focus_back();
    if (!hint_needed_for_clicks()) gtk_window_set_accept_focus(GTK_WINDOW(w->window), FALSE);
  });
  return result;
}

}  // namespace brindlow::linux_shell
