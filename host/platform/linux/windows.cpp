// Overlay windows: a GTK toplevel holding one web view each, and the events
// sent to their pages. Placement and input routing are the backend's.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "host/platform/linux/bridge_script.h"
#include "host/platform/linux/platform_impl.h"

namespace brindlow::linux_shell {

// Converts physical pixels to logical ones, rounding outwards so that a partly covered logical
// pixel is included. With scale 2, x 3 and width 4 span 1.5 to 3.5, which becomes 1 to 4, a width
// of 3. The right and bottom edges are summed as doubles, so the sum cannot wrap in integer
// arithmetic. The caller owns the returned region and must destroy it.
cairo_region_t* logical_region(const std::vector<PixelRect>& rects, double scale) {
  cairo_region_t* region = cairo_region_create();
  for (const PixelRect& r : rects) {
    const int x0 = static_cast<int>(std::floor(r.x / scale));
    const int y0 = static_cast<int>(std::floor(r.y / scale));
    const int x1 = static_cast<int>(std::ceil((static_cast<double>(r.x) + r.w) / scale));
    const int y1 = static_cast<int>(std::ceil((static_cast<double>(r.y) + r.h) / scale));
    if (x1 <= x0 || y1 <= y0) continue;
    const cairo_rectangle_int_t rect{x0, y0, x1 - x0, y1 - y0};
    cairo_region_union_rectangle(region, &rect);
  }
  return region;
}

namespace {

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* ev, gpointer d) {
  auto* sd = static_cast<SignalData*>(d);
  if (auto w = sd->impl->find(sd->label)) {
    // GDK reports a toplevel's configure in root coordinates.
    const int s = std::max(1, gtk_widget_get_scale_factor(widget));
    // Some backends get no usable position from a configure event; for them only the scale is
    // stored and the position is left as it was. Otherwise logical coordinates become physical: x
    // 100 at scale 2 is stored as 200.
    const bool tells_position = sd->impl->backend && sd->impl->backend->configure_tells_position();
    std::lock_guard lock(w->geometry_mutex);
    w->scale = s;
    if (tells_position) w->position = PhysicalPosition{ev->x * s, ev->y * s};
  }
  return FALSE;
}

void on_scale_changed(GtkWidget* widget, GParamSpec*, gpointer d) {
  auto* sd = static_cast<SignalData*>(d);
  if (auto w = sd->impl->find(sd->label)) {
    std::lock_guard lock(w->geometry_mutex);
    w->scale = std::max(1, gtk_widget_get_scale_factor(widget));
  }
}

// What was sent to a page before it (re)loads or its process dies is lost.
void page_stopped(SignalData* sd) {
  if (sd->impl->hooks.page_stopped) sd->impl->hooks.page_stopped(sd->label);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent load, gpointer d) {
  // STARTED comes for the very first load too, so the hook runs then as well as on a reload.
  if (load == WEBKIT_LOAD_STARTED) page_stopped(static_cast<SignalData*>(d));
}

// All overlays share one web process, so a crash blanks every monitor: each
// page is loaded again and picks up its saved state. A page that dies again
// within a minute is left alone rather than restarted in a loop.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer d) {
  auto* sd = static_cast<SignalData*>(d);
  page_stopped(sd);
  // The process was ended by a call from our own side, so nothing is reloaded, though the hook
  // above has still been told.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto w = sd->impl->find(sd->label);
  if (!w) return;
  const gint64 now = g_get_monotonic_time();
  // Zero means the page has not died before. The clock counts microseconds and the stamp is
  // renewed at each death, so the minute runs from the latest one: deaths at 100 s and 130 s leave
  // the page blank, deaths at 100 s and 170 s reload it both times.
  const bool again = w->crashed_at != 0 && now - w->crashed_at < 60 * G_USEC_PER_SEC;
  w->crashed_at = now;
  if (again) {
    g_printerr("brindlow: the page of %s stopped again; it is left blank until the next start\n",
               sd->label.c_str());
    return;
  }
  g_printerr("brindlow: the page of %s stopped; loading it again\n", sd->label.c_str());
  webkit_web_view_reload(view);
}

std::string js_string(std::string_view text) {
  // Replacement keeps a stray invalid byte from dropping the whole event.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Status no_window(std::string_view label) {
  return Status::failure("no window labelled \"" + std::string(label) + "\"");
}

// Both arguments become quoted JavaScript string literals, so the payload reaches the bridge as
// JSON text, not as an object: event tick with {"n":1} gives __emit("tick","{\"n\":1}"). The &&
// guard makes the script do nothing in a page that has no bridge.
std::string emit_script(std::string_view event, std::string_view payload_json) {
  return "window.brindlowBridge&&window.brindlowBridge.__emit(" + js_string(event) + "," +
         js_string(payload_json) + ")";
}

// The returned shared_ptr keeps the OverlayWindow alive after the lock is released, even if the
// window is destroyed meanwhile. Its GTK pointers may then be null, which is why emit_main checks
// the view.
std::shared_ptr<OverlayWindow> LinuxPlatform::Impl::find(std::string_view label) {
  std::lock_guard lock(windows_mutex);
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second;
}

int LinuxPlatform::Impl::scale_of(const OverlayWindow& w) const {
  return std::max(1, gtk_widget_get_scale_factor(w.window));
}

void LinuxPlatform::Impl::apply_input_shape(OverlayWindow& w) { backend->apply_input_shape(w); }

void LinuxPlatform::Impl::request_close(const std::string& label) {
  // Calls a copy, so the handler stays valid even if it replaces the hook while running.
  auto handler = hooks.close_requested;
  if (handler) handler(label);
}

// Builds one overlay on the main thread. The order matters: content manager and signals first,
// then the backend's preparation while the window is still unrealized, then the entry in the map,
// the page load, realizing, and showing last. An empty or already used label is refused before
// anything is created.
Status LinuxPlatform::Impl::create_window_main(const WindowOptions& o) {
  if (o.label.empty()) return Status::failure("a window needs a label");
  if (find(o.label)) return Status::failure("a window labelled \"" + o.label + "\" already exists");
  auto w = std::make_shared<OverlayWindow>();
  w->label = o.label;

  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(w->window);
  gtk_window_set_title(win, o.title.c_str());
  gtk_widget_set_app_paintable(w->window, TRUE);
  if (o.transparent) {
    GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(w->window));
    // The visual has to be chosen before the window is realized. Without an RGBA visual the window
    // keeps the default one.
    if (rgba) gtk_widget_set_visual(w->window, rgba);
  }
  // A utility window: window managers keep it out of the task bar, the
  // window switcher and the normal windows.
  gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_decorated(win, o.decorations);
  gtk_window_set_keep_above(win, o.always_on_top);
  gtk_window_set_skip_taskbar_hint(win, o.skip_taskbar);
  gtk_window_set_skip_pager_hint(win, o.skip_taskbar);
  gtk_window_set_resizable(win, o.resizable);
  gtk_window_set_deletable(win, o.closable);
  gtk_window_set_focus_on_map(win, o.focused);
  if (o.width && o.height) {
    // The size request is also a minimum, so the window cannot be made smaller than this later. If
    // only one of the two dimensions is given, neither is applied.
    gtk_widget_set_size_request(w->window, static_cast<gint>(*o.width), static_cast<gint>(*o.height));
    gtk_window_resize(win, static_cast<gint>(*o.width), static_cast<gint>(*o.height));
  }
  if (o.centered) gtk_window_set_position(win, GTK_WIN_POS_CENTER);

  // An overlay whose shape shows nothing yet (no compositor, nothing drawn)
  // counts as fully obscured, and WebKit stops drawing an obscured page: it
  // would never draw what would show it. Stop the report before the web view
  // hears it; an overlay that steps aside is unmapped, which it still hears.
  g_signal_connect(w->window, "visibility-notify-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean { return TRUE; }), nullptr);

  w->content = webkit_user_content_manager_new();
  webkit_user_content_manager_add_script(w->content, bridge_script);
  // Handlers get the label and look the window up again, rather than holding a pointer to it. The
  // window owns this object, and destroy_main deletes it once the handlers are disconnected.
  auto* data = new SignalData{this, o.label};
  w->signal_data = data;
  // Connected before the message handler is registered, so no message from the page can arrive
  // unheard.
  g_signal_connect(w->content, "script-message-with-reply-received::brindlow",
                   G_CALLBACK(&Impl::on_script_message), data);
  webkit_user_content_manager_register_script_message_handler_with_reply(w->content, kBridgeHandlerName,
                                                                         nullptr);

  // Every overlay's page runs in one web process: a second one would cost
  // some 80 MB for a page that is mostly empty.
  WebKitWebView* related = nullptr;
  {
    std::lock_guard lock(windows_mutex);
    // Any overlay that still has a view will do. The first window, or one created after all others
    // are gone, finds none and takes the shared web context instead; a related view inherits its
    // context from the other view.
    for (const auto& [label, other] : windows)
      if (other->view) {
        related = other->view;
        break;
      }
  }
  w->view =
      related
          ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                         "user-content-manager", w->content, "settings", settings, nullptr))
          : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         w->content, "settings", settings, nullptr));
  const GdkRGBA clear{0, 0, 0, o.transparent ? 0.0 : 1.0};
  webkit_web_view_set_background_color(w->view, &clear);
  apply_page_policy(w->view);
  // window.close() from the page.
  g_signal_connect(w->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer d) {
                     auto* sd = static_cast<SignalData*>(d);
                     sd->impl->request_close(sd->label);
                   }),
                   data);
  g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), data);
  g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), data);
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  // The window manager's close button or keyboard shortcut: a request only,
  // the host decides.
  g_signal_connect(w->window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer d) -> gboolean {
                     auto* sd = static_cast<SignalData*>(d);
                     auto overlay = sd->impl->find(sd->label);
                     if (overlay && sd->impl->backend->close_is_the_users(*overlay))
                       sd->impl->request_close(sd->label);
                     // TRUE stops GTK's default handling, which would destroy the window behind
                     // the host's back.
                     return TRUE;
                   }),
                   data);

  backend->prepare_window(*w, o);
  // The window is not in the map yet, so no other thread can reach it and the scale needs no lock
  // here.
  w->scale = scale_of(*w);
  g_signal_connect(w->window, "configure-event", G_CALLBACK(on_configure), data);
  g_signal_connect(w->window, "notify::scale-factor", G_CALLBACK(on_scale_changed), data);

  // Overlays start click-through.
  w->ignore_mouse = true;
  apply_input_shape(*w);

  {
    std::lock_guard lock(windows_mutex);
    // Listed before loading and realizing, because handlers such as on_configure find the window
    // by label and would ignore events for one not yet listed.
    windows[o.label] = w;
  }
  const std::string uri = page_uri(o.page);
  webkit_web_view_load_uri(w->view, uri.c_str());
  gtk_widget_realize(w->window);
  // The backend gets its second turn once the GdkWindow exists but before the window is shown.
  backend->window_realized(*w, o);
  if (o.visible) gtk_widget_show_all(w->window);
  if (o.visible && o.focused) gtk_window_present(win);
  return Status::success();
}

// Takes the window out of the map first, so new lookups fail while it is torn down. The caller's
// shared_ptr must keep the object alive, since the map may have held the only other reference.
void LinuxPlatform::Impl::destroy_main(const std::shared_ptr<OverlayWindow>& w) {
  {
    std::lock_guard lock(windows_mutex);
    windows.erase(w->label);
  }
  // Disconnects by the data pointer, which covers every handler that was given the SignalData.
  // This has to come before gtk_widget_destroy, which can itself emit signals, and before the
  // delete below.
  g_signal_handlers_disconnect_by_data(w->content, w->signal_data);
  g_signal_handlers_disconnect_by_data(w->view, w->signal_data);
  g_signal_handlers_disconnect_by_data(w->window, w->signal_data);
  webkit_user_content_manager_unregister_script_message_handler(w->content, kBridgeHandlerName);
  // Destroys the web view along with its parent window; the content manager has its own reference,
  // released next.
  gtk_widget_destroy(w->window);
  g_object_unref(w->content);
  // Every handler that used it is disconnected above.
  delete static_cast<SignalData*>(w->signal_data);
  w->signal_data = nullptr;
  w->window = nullptr;
  // Deliveries still queued by emit_to hold this object, and the null view tells emit_main to drop
  // them.
  w->view = nullptr;
}

void LinuxPlatform::Impl::emit_main(const std::shared_ptr<OverlayWindow>& w, const std::string& script) {
  if (!w->view) return;
  webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

bool LinuxPlatform::has_window(std::string_view label) { return impl_->find(label) != nullptr; }

std::vector<std::string> LinuxPlatform::window_labels() {
  // Copies the labels, so callers can loop without the lock; emit_all depends on this because
  // emit_to locks the same mutex in find.
  std::lock_guard lock(impl_->windows_mutex);
  std::vector<std::string> out;
  for (auto& [label, w] : impl_->windows) out.push_back(label);
  return out;
}

Status LinuxPlatform::create_window(const WindowOptions& options) {
  // This failure stands if the lambda never runs because the loop has ended. The lambda writes to
  // locals by reference, so it must not run after run_on_main returns.
  Status result = Status::failure("the event loop has stopped");
  impl_->run_on_main([&] { result = impl_->create_window_main(options); });
  return result;
}

bool LinuxPlatform::routes_by_hit_regions() const {
  return impl_->backend && impl_->backend->routes_by_hit_regions();
}

Status LinuxPlatform::set_input_regions(std::string_view label, const std::vector<PixelRect>& rects) {
  return with_window(*impl_, label, [&](OverlayWindow& w) {
    w.input_regions = rects;
    // With other backends the rectangles are only stored, and the window's shape is left alone.
    if (impl_->backend->routes_by_hit_regions()) impl_->apply_input_shape(w);
  });
}

Status LinuxPlatform::set_ignore_mouse(std::string_view label, bool ignore) {
  return with_window(*impl_, label, [&](OverlayWindow& w) {
    w.ignore_mouse = ignore;
    impl_->apply_input_shape(w);
  });
}

Status LinuxPlatform::destroy_window(std::string_view label) {
  Status result = Status::failure("the event loop has stopped");
  impl_->run_on_main([&] {
    auto w = impl_->find(label);
    if (!w) {
      result = no_window(label);
      return;
    }
    impl_->destroy_main(w);
    result = Status::success();
  });
  return result;
}

Result<double> LinuxPlatform::scale_factor(std::string_view label) {
  auto w = impl_->find(label);
  if (!w) return Result<double>::failure(no_window(label).error);
  // Reads the value cached by the configure and scale handlers, so no trip to the main thread is
  // needed.
  std::lock_guard lock(w->geometry_mutex);
  return Result<double>::of(w->scale);
}

// Sends at once on the main thread and queues from any other. Success from another thread means
// only that the script was queued: a window destroyed before its turn drops it silently.
Status LinuxPlatform::emit_to(std::string_view label, std::string_view event, std::string_view payload_json) {
  auto w = impl_->find(label);
  if (!w) return no_window(label);
  std::string script = emit_script(event, payload_json);
  Impl* im = impl_.get();
  if (im->on_main()) {
    im->emit_main(w, script);
    return Status::success();
  }
  if (!im->queue([im, w, script = std::move(script)] { im->emit_main(w, script); })) {
    return Status::failure("the event loop has stopped");
  }
  return Status::success();
}

// Like emit_to, but scripts waiting for the same window and event replace one another. If a worker
// sends three before the main thread gets to them, the first queues a delivery, the other two only
// replace the stored script, and the page sees just the third.
Status LinuxPlatform::emit_latest(std::string_view label, std::string_view event,
                                  std::string_view payload_json) {
  auto w = impl_->find(label);
  if (!w) return no_window(label);
  std::string script = emit_script(event, payload_json);
  Impl* im = impl_.get();
  if (im->on_main()) {
    im->emit_main(w, script);
    return Status::success();
  }
  std::string key = std::string(label) + '\n' + std::string(event);
  // A delivery is already queued for this slot: it will carry this script.
  if (!im->latest_scripts.put(key, std::move(script))) return Status::success();
  if (!im->queue([im, key, label = std::string(label)] {
        auto newest = im->latest_scripts.take(key);
        // Looked up afresh at delivery, so the queued task keeps no window alive and a closed one
        // is skipped.
        auto window = im->find(label);
        if (newest && window) im->emit_main(window, *newest);
      })) {
    (void)im->latest_scripts.take(key);  // free the slot, or it would wait for ever
    return Status::failure("the event loop has stopped");
  }
  return Status::success();
}

// Tries every window even after a failure and returns the last failure seen; with no windows it
// succeeds.
Status LinuxPlatform::emit_all(std::string_view event, std::string_view payload_json) {
  Status result = Status::success();
  for (const std::string& label : window_labels()) {
    if (Status s = emit_to(label, event, payload_json); !s.ok) result = s;
  }
  return result;
}

}  // namespace brindlow::linux_shell
