#include "host/platform/linux/e2e/probe.h"

#include <gtk-layer-shell.h>

#include "host/platform/linux/platform_impl.h"

namespace brindlow::linux_shell {

void Probe::evaluate(const std::string& label, const std::string& expression,
                     std::function<void(bool, std::string)> done) {
  auto w = platform_.impl_->find(label);
  if (!w || !w->view) {
    done(false, "no window labelled " + label);
    return;
  }
  // Until the page has loaded, the view holds the blank document it starts
  // with; a test must only ever see our page.
  if (webkit_web_view_is_loading(w->view)) {
    struct Retry {
      Probe* probe;
      std::string label, expression;
      std::function<void(bool, std::string)> done;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 50,
        [](gpointer data) -> gboolean {
          auto* r = static_cast<Retry*>(data);
          r->probe->evaluate(r->label, r->expression, std::move(r->done));
          return G_SOURCE_REMOVE;
        },
        new Retry{this, label, expression, std::move(done)},
        [](gpointer data) { delete static_cast<Retry*>(data); });
    return;
  }
  const std::string body = "return JSON.stringify(await (async () => (" + expression + "))());";
  auto* cb = new std::function<void(bool, std::string)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      w->view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(bool, std::string)>> callback(
            static_cast<std::function<void(bool, std::string)>*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          (*callback)(false, error ? error->message : "evaluation failed");
          g_clear_error(&error);
          return;
        }
        std::string text = "null";
        if (jsc_value_is_string(value)) {
          char* s = jsc_value_to_string(value);
          text = s;
          g_free(s);
        }
        g_object_unref(value);
        (*callback)(true, text);
      },
      cb);
}

nlohmann::json Probe::windows() {
  auto& im = *platform_.impl_;
  nlohmann::json out = nlohmann::json::array();
  std::vector<std::shared_ptr<OverlayWindow>> list;
  {
    std::lock_guard lock(im.windows_mutex);
    for (auto& [label, w] : im.windows) list.push_back(w);
  }
  for (auto& w : list) {
    nlohmann::json j;
    j["label"] = w->label;
    j["ignore_mouse"] = w->ignore_mouse;
    const char* uri = w->view ? webkit_web_view_get_uri(w->view) : nullptr;
    j["uri"] = uri ? uri : "";
    if (!w->window || !gtk_widget_get_window(w->window)) {
      out.push_back(j);
      continue;
    }
    const WindowReport report = im.backend->describe(*w);
    if (report.xid) j["xid"] = *report.xid;
    if (report.rect) {
      j["x"] = report.rect->x;
      j["y"] = report.rect->y;
      j["width"] = report.rect->width;
      j["height"] = report.rect->height;
      j["depth"] = report.depth;
      j["mapped"] = report.mapped;
    }
    j["backend"] = report.xid ? "x11" : "wayland";
    if (!report.xid) {
      // What the compositor made of the surface: its size, and the output it
      // says the surface entered (the rect above is the one asked for).
      GdkWindow* gw = gtk_widget_get_window(w->window);
      j["surface"] = {{"width", gdk_window_get_width(gw)}, {"height", gdk_window_get_height(gw)}};
      // Where the backend has that output: GDK keeps a new output where it
      // first appeared, before the compositor placed it.
      if (GdkMonitor* m = gdk_display_get_monitor_at_window(im.display, gw)) {
        auto monitors = im.backend->available_monitors();
        const int n = gdk_display_get_n_monitors(im.display);
        for (int i = 0; monitors.ok() && i < n && static_cast<std::size_t>(i) < monitors.value->size(); ++i) {
          if (gdk_display_get_monitor(im.display, i) != m) continue;
          const Monitor& r = (*monitors.value)[static_cast<std::size_t>(i)];
          j["entered"] = {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
        }
      }
    }
    nlohmann::json input = nlohmann::json::array();
    for (const PixelRect& r : report.input_shape) input.push_back({r.x, r.y, r.w, r.h});
    j["input_shape"] = input;
    out.push_back(j);
  }
  return out;
}

bool Probe::close(const std::string& label) {
  auto w = platform_.impl_->find(label);
  if (!w || !w->window) return false;
  // A layer surface has no window manager to close it: a close asked of it
  // comes from the compositor (its output gone), so the user's request goes
  // straight to the host.
  if (gtk_layer_is_layer_window(GTK_WINDOW(w->window))) {
    platform_.impl_->request_close(label);
    return true;
  }
  gtk_window_close(GTK_WINDOW(w->window));
  return true;
}

}  // namespace brindlow::linux_shell
