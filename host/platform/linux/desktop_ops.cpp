// Living beside the user's other windows: stepping aside for a full-screen
// application, handing the keyboard back, and the user's files for the login
// entry.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <glib/gstdio.h>
#undef Status  // Xlib's macro; ours is brindlow::Status
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/platform/linux/platform_impl.h"
#include "host/platform/linux/program_path.h"
#include "host/platform/linux/wayland/session.h"

namespace brindlow::linux_shell {

// Holds windows_mutex for the whole scan. An entry without a widget, or whose widget is not
// realized yet, has no GdkWindow and so cannot match.
bool LinuxPlatform::Impl::is_our_xid(unsigned long xid) {
  std::lock_guard lock(windows_mutex);
  for (auto& [label, w] : windows) {
    GdkWindow* gw = w->window ? gtk_widget_get_window(w->window) : nullptr;
    if (gw && gdk_x11_window_get_xid(gw) == xid) return true;
  }
  return false;
}

// Reads the flags that set_keyboard stores, under the same lock as the scan above. With no windows
// at all the answer is false.
bool LinuxPlatform::Impl::any_wants_keys() {
  std::lock_guard lock(windows_mutex);
  return std::any_of(windows.begin(), windows.end(),
                     [](const auto& entry) { return entry.second->wants_keys; });
}

// Compares the whole name, case included, so "mutter" would not match; a missing name counts as
// no.
bool LinuxPlatform::Impl::hint_needed_for_clicks() {
  const char* wm = gdk_x11_screen_get_window_manager_name(gdk_screen_get_default());
  return wm && (std::strcmp(wm, "Mutter") == 0 || std::strcmp(wm, "GNOME Shell") == 0);
}

// Takes away both ways a window manager may hand over the focus: the input hint, then the
// WM_TAKE_FOCUS entry. Under the window managers that hint_needed_for_clicks names, neither is
// touched. Before the window is realized there is no X window whose protocols could be edited, so
// only the hint is cleared.
void LinuxPlatform::Impl::keep_keyboard_away(GtkWidget* window) {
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
  // Zero here means the property could not be read, as when the window lists no protocols; then
  // nothing was allocated and nothing needs rewriting.
  if (!XGetWMProtocols(dpy, xid, &protocols, &count)) return;
  std::vector<Atom> kept;
  // The other entries keep their order: WM_DELETE_WINDOW, WM_TAKE_FOCUS, _NET_WM_PING becomes
  // WM_DELETE_WINDOW, _NET_WM_PING, so close requests still reach the window.
  for (int i = 0; i < count; ++i) {
    if (protocols[i] != take_focus) kept.push_back(protocols[i]);
  }
  XFree(protocols);
  XSetWMProtocols(dpy, xid, kept.data(), static_cast<int>(kept.size()));
}

Status LinuxPlatform::set_shown(std::string_view label, bool shown) {
  // This failure stands unless the task below runs and overwrites it. The task writes through a
  // reference to this local, so run_on_main must be done with it before returning.
  Status result = Status::failure("the event loop has stopped");
  impl_->run_on_main([&] {
    auto w = impl_->find(label);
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

// Picks the source by display system: a list from the compositor on Wayland, the desktop watch
// otherwise. on_change is moved into whichever branch is taken, so it must not be used after that.
Status LinuxPlatform::watch_fullscreen(std::function<void(std::vector<DesktopWindow>)> on_change) {
  Status result = Status::failure("the event loop has stopped");
  impl_->run_on_main([&] {
    if (impl_->display && GDK_IS_WAYLAND_DISPLAY(impl_->display)) {
      // The watch is kept in impl_, and an empty one means that the compositor could not be asked;
      // a repeated call puts a new watch in place of the old.
      impl_->toplevels = wayland::FullscreenWatch::create(impl_->display, std::move(on_change));
      result = impl_->toplevels ? Status::success()
                                : Status::failure(
                                      "the compositor does not list its windows "
                                      "(no zwlr_foreign_toplevel_manager_v1)");
      return;
    }
    if (!impl_->desktop) {
      result = Status::failure("the shell is not running");
      return;
    }
    impl_->desktop->on_windows(std::move(on_change));
    result = Status::success();
  });
  return result;
}

Status LinuxPlatform::release_focus() {
  Status result = Status::failure("the event loop has stopped");
  impl_->run_on_main([&] {
    // A desktop watch that does not exist and one that declines end in the same failure text.
    result = impl_->desktop && impl_->desktop->give_focus_back()
                 ? Status::success()
                 : Status::failure("no window of ours has the focus, or none to give it back to");
  });
  return result;
}

// Wanting the keyboard opens the window to focus and asks for it; no longer wanting it hands the
// focus back and closes the window again. Both need a realized window, and without one wants_keys
// stays as it was.
Status LinuxPlatform::set_keyboard(std::string_view label, bool wanted) {
  Status result = Status::failure("the event loop has stopped");
  impl_->run_on_main([&] {
    auto w = impl_->find(label);
    GdkWindow* gw = w && w->window ? gtk_widget_get_window(w->window) : nullptr;
    if (!gw) {
      result = no_window(label);
      return;
    }
    result = Status::success();
    // The old value makes a repeated "no longer" end early, so the focus is not given back a
    // second time.
    const bool was = w->wants_keys;
    w->wants_keys = wanted;
    // Asked again while wanting it: the user has clicked elsewhere since.
    if (wanted) {
      // The hint first: a window manager reads it before the request.
      gtk_window_set_accept_focus(GTK_WINDOW(w->window), TRUE);
      gtk_widget_grab_focus(GTK_WIDGET(w->view));
      // A time fetched from the X server just now is newer than the user's last click elsewhere;
      // window managers may turn down a focus request that carries an older one.
      if (impl_->desktop) impl_->desktop->take_focus(gdk_x11_window_get_xid(gw), gdk_x11_get_server_time(gw));
      return;
    }
    if (!was) return;
    // wants_keys of this window is already cleared, so the scan counts the others alone. With two
    // windows wanting keys, the first to stop leaves the focus where it is and the second gives it
    // back.
    if (!impl_->any_wants_keys() && impl_->desktop) (void)impl_->desktop->give_focus_back();
    if (!impl_->hint_needed_for_clicks()) gtk_window_set_accept_focus(GTK_WINDOW(w->window), FALSE);
  });
  return result;
}

std::string LinuxPlatform::user_config_dir() {
  const char* dir = g_get_user_config_dir();
  return dir ? dir : "";
}

Result<std::string> LinuxPlatform::executable_path() {
  // readlink neither terminates the text nor tells that it was cut, so a completely filled buffer
  // counts as cut: 4096 bytes returned into 4096 means another try with 8192, while 4095 is taken
  // as whole.
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return Result<std::string>::failure(std::strerror(errno));
    if (static_cast<std::size_t>(n) < buf.size()) {
      const std::string link(buf.data(), static_cast<std::size_t>(n));
      // The link's text may no longer name a file once the program was replaced or deleted, so
      // program_on_disk settles the path with an executable check, and finding none is a failure.
      auto path = program_on_disk(link, [](const std::string& p) { return access(p.c_str(), X_OK) == 0; });
      if (!path) return Result<std::string>::failure("the running program was removed (" + link + ")");
      return Result<std::string>::of(*path);
    }
    buf.resize(buf.size() * 2);
  }
}

// A file that does not exist is a success holding nullopt, so callers can tell it from one that
// exists but cannot be read.
Result<std::optional<std::string>> LinuxPlatform::read_file(const std::string& path) {
  using R = Result<std::optional<std::string>>;
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    // Copied out first, because the message belongs to the error freed on the next line.
    std::string text = error->message;
    g_error_free(error);
    return missing ? R::of(std::nullopt) : R::failure(text);
  }
  std::string out(contents, length);
  g_free(contents);
  return R::of(std::move(out));
}

// Creates missing parent directories, open to the user alone, then replaces the file. Directories
// that exist already are no error and keep their mode.
Status LinuxPlatform::write_file(const std::string& path, const std::string& contents) {
  gchar* dir = g_path_get_dirname(path.c_str());
  const int made = g_mkdir_with_parents(dir, 0700);
  g_free(dir);
  if (made != 0) return Status::failure(std::strerror(errno));
  GError* error = nullptr;
  // Written beside and renamed over: never a half-written entry.
  if (!g_file_set_contents_full(path.c_str(), contents.data(), static_cast<gssize>(contents.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0644, &error)) {
    std::string text = error->message;
    g_error_free(error);
    return Status::failure(text);
  }
  return Status::success();
}

// Removing a file that is already gone counts as success, so the call can be repeated.
Status LinuxPlatform::remove_file(const std::string& path) {
  if (g_unlink(path.c_str()) == 0 || errno == ENOENT) return Status::success();
  return Status::failure(std::strerror(errno));
}

}  // namespace brindlow::linux_shell
