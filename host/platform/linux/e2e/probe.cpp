#include "host/platform/linux/e2e/probe.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#undef Status  // Xlib's macro; ours is brindlow::Status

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

namespace {

// Off X11 a client cannot learn where its surface is: the probe tells what GDK
// knows, the size and the monitor the compositor says the surface is on.
void describe_non_x11(GdkWindow* gw, GtkWidget* widget, nlohmann::json& j) {
  j["mapped"] = gtk_widget_get_mapped(widget) && gdk_window_is_viewable(gw);
  j["width"] = gdk_window_get_width(gw);
  j["height"] = gdk_window_get_height(gw);
  j["scale"] = gdk_window_get_scale_factor(gw);
  GdkMonitor* m = gdk_display_get_monitor_at_window(gdk_window_get_display(gw), gw);
  if (m) {
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    const char* model = gdk_monitor_get_model(m);
    j["monitor"] = {
        {"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}, {"model", model ? model : ""}};
  }
}

}  // namespace

nlohmann::json Probe::windows() {
  auto& im = *platform_.impl_;
  const bool x11 = GDK_IS_X11_DISPLAY(im.display);
  Display* dpy = x11 ? gdk_x11_display_get_xdisplay(im.display) : nullptr;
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
    GdkWindow* gw = w->window ? gtk_widget_get_window(w->window) : nullptr;
    if (!gw) {
      out.push_back(j);
      continue;
    }
    j["backend"] = x11 ? "x11" : "wayland";
    if (!x11) {
      describe_non_x11(gw, w->window, j);
      out.push_back(j);
      continue;
    }
    const ::Window xid = gdk_x11_window_get_xid(gw);
    j["xid"] = xid;
    XWindowAttributes attrs;
    if (XGetWindowAttributes(dpy, xid, &attrs)) {
      int rx = 0, ry = 0;
      ::Window child;
      XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child);
      j["x"] = rx;
      j["y"] = ry;
      j["width"] = attrs.width;
      j["height"] = attrs.height;
      j["depth"] = attrs.depth;
      j["mapped"] = attrs.map_state == IsViewable;
    }
    int count = 0, ordering = 0;
    nlohmann::json input = nlohmann::json::array();
    if (XRectangle* rects = XShapeGetRectangles(dpy, xid, ShapeInput, &count, &ordering)) {
      for (int i = 0; i < count; ++i)
        input.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
      XFree(rects);
    }
    j["input_shape"] = input;
    out.push_back(j);
  }
  return out;
}

bool Probe::close(const std::string& label) {
  auto w = platform_.impl_->find(label);
  if (!w || !w->window) return false;
  gtk_window_close(GTK_WINDOW(w->window));
  return true;
}

}  // namespace brindlow::linux_shell
