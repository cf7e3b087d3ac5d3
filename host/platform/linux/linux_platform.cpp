#include "host/platform/linux/linux_platform.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>
#undef Status  // Xlib's macro; ours is brindlow::Status

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "host/platform/linux/bridge_script.h"
#include "host/platform/linux/hotkey.h"
#include "host/platform/linux/platform_impl.h"
#include "host/platform/linux/tray.h"

namespace brindlow::linux_shell {

namespace {

constexpr char kScheme[] = "brindlow";
constexpr char kOrigin[] = "brindlow://app";
constexpr char kOriginSlash[] = "brindlow://app/";

// Our own scheme only, plus the loopback socket of the developer's AdEater
// bridge. Styles stay inline-capable: Vue sets static style attributes.
constexpr char kContentSecurityPolicy[] =
    "default-src brindlow:; "
    "script-src brindlow:; "
    "style-src brindlow: 'unsafe-inline'; "
    "img-src brindlow: data: blob:; "
    "font-src brindlow: data:; "
    "media-src brindlow: data: blob:; "
    "connect-src brindlow: data: blob: ws://127.0.0.1:17311 ws://localhost:17311; "
    "worker-src brindlow: blob:; "
    "object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";

bool is_own_uri(const char* uri) { return uri && g_str_has_prefix(uri, kOriginSlash); }

std::string js_string(std::string_view text) {
  // Replacement keeps a stray invalid byte from dropping the whole event.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Status no_window(std::string_view label) {
  return Status::failure("no window labelled \"" + std::string(label) + "\"");
}

}  // namespace

// ---------------------------------------------------------------- commands

void CommandWorker::start(std::function<void(Job&)> serve) {
  serve_ = std::move(serve);
  thread_ = std::thread([this] { loop(); });
}

void CommandWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CommandWorker::push(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(job));
  }
  cv_.notify_one();
}

// One thread, so each page's commands are answered in the order it sent them.
void CommandWorker::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    serve_(job);
  }
}

// ---------------------------------------------------------------- plumbing

bool LinuxPlatform::Impl::on_main() const { return std::this_thread::get_id() == main_thread; }

// Tasks from other threads share one idle source: a watch-loop tick that
// emits to every window wakes the main loop once, not once per window.
void LinuxPlatform::Impl::queue(std::function<void()> task) {
  {
    std::lock_guard lock(tasks_mutex);
    tasks.push_back(std::move(task));
    if (drain_scheduled) return;
    drain_scheduled = true;
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer impl) -> gboolean {
        static_cast<Impl*>(impl)->drain();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

void LinuxPlatform::Impl::drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(tasks_mutex);
    batch.swap(tasks);
    drain_scheduled = false;
  }
  for (auto& task : batch) task();
}

bool LinuxPlatform::Impl::run_on_main(const std::function<void()>& fn) {
  if (on_main()) {
    fn();
    return true;
  }
  if (stopped) return false;
  struct Call {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  auto call = std::make_shared<Call>();
  queue([call, fn] {
    fn();
    std::lock_guard lock(call->m);
    call->done = true;
    call->cv.notify_all();
  });
  std::unique_lock lock(call->m);
  // After the loop has stopped nothing will run the task: give up then.
  while (!call->cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return call->done; })) {
    if (stopped) return false;
  }
  return true;
}

std::shared_ptr<OverlayWindow> LinuxPlatform::Impl::find(std::string_view label) {
  std::lock_guard lock(windows_mutex);
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second;
}

int LinuxPlatform::Impl::scale_of(const OverlayWindow& w) const {
  return std::max(1, gtk_widget_get_scale_factor(w.window));
}

// Empty input shape: the X server routes the mouse to whatever is below.
void LinuxPlatform::Impl::apply_input_shape(OverlayWindow& w) {
  if (w.ignore_mouse) {
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(w.window, empty);
    cairo_region_destroy(empty);
  } else {
    gtk_widget_input_shape_combine_region(w.window, nullptr);
  }
}

// ---------------------------------------------------------------- webview

void LinuxPlatform::Impl::setup_web_context() {
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/brindlow";
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/brindlow";
  data_manager = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                 "base-cache-directory", cache_dir.c_str(), nullptr);
  context = webkit_web_context_new_with_website_data_manager(data_manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  webkit_web_context_register_uri_scheme(context, kScheme, &Impl::on_scheme_request, this, nullptr);

  settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  const char* allow[] = {"brindlow://app/*", nullptr};
  bridge_script = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
}

void LinuxPlatform::Impl::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  std::optional<AssetData> asset;
  std::string path;
  if (parsed && g_strcmp0(g_uri_get_host(parsed), "app") == 0) {
    path = g_uri_get_path(parsed);
    if (impl->config.assets) asset = impl->config.assets(path);
  }
  if (parsed) g_uri_unref(parsed);
  if (!asset) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* owned = new std::string(std::move(asset->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

namespace {

struct SignalData {
  LinuxPlatform::Impl* impl;
  std::string label;
};

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (is_own_uri(uri)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* ev, gpointer d) {
  auto* sd = static_cast<SignalData*>(d);
  if (auto w = sd->impl->find(sd->label)) {
    // GDK reports a toplevel's configure in root coordinates.
    const int s = std::max(1, gtk_widget_get_scale_factor(widget));
    std::lock_guard lock(w->geometry_mutex);
    w->scale = s;
    w->position = PhysicalPosition{ev->x * s, ev->y * s};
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

gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace

void LinuxPlatform::Impl::request_close(const std::string& label) {
  auto handler = hooks.close_requested;
  if (handler) handler(label);
}

gboolean LinuxPlatform::Impl::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                                WebKitScriptMessageReply* reply, gpointer data) {
  auto* sd = static_cast<SignalData*>(data);
  Impl* impl = sd->impl;
  auto window = impl->find(sd->label);
  // Only our own documents may speak to the host.
  if (!window || !is_own_uri(webkit_web_view_get_uri(window->view))) {
    webkit_script_message_reply_return_error_message(reply, "bridge: caller is not a Brindlow page");
    return TRUE;
  }
  CommandWorker::Job job;
  job.label = sd->label;
  bool well_formed = false;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    auto message = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    if (message.is_object() && message.contains("command") && message["command"].is_string() &&
        message.contains("args")) {
      job.command = message["command"].get<std::string>();
      job.args_json = message["args"].dump();
      well_formed = true;
    }
  }
  if (!well_formed) {
    webkit_script_message_reply_return_error_message(reply, "bridge: malformed message");
    return TRUE;
  }
  job.reply = webkit_script_message_reply_ref(reply);
  job.context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  impl->commands.push(std::move(job));
  return TRUE;
}

void LinuxPlatform::Impl::serve_command(CommandWorker::Job& job) {
  CommandReply answer;
  if (hooks.command) {
    answer = hooks.command(job.label, job.command, job.args_json);
  } else {
    answer = {false, "unknown command " + job.command};
  }
  auto reply = job.reply;
  auto* js = job.context;
  queue([reply, js, answer] {
    if (answer.ok) {
      JSCValue* v = jsc_value_new_string(js, answer.body.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
    } else {
      webkit_script_message_reply_return_error_message(reply, answer.body.c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
}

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
    if (rgba) gtk_widget_set_visual(w->window, rgba);
  }
  gtk_window_set_decorated(win, o.decorations);
  gtk_window_set_keep_above(win, o.always_on_top);
  gtk_window_set_skip_taskbar_hint(win, o.skip_taskbar);
  gtk_window_set_skip_pager_hint(win, o.skip_taskbar);
  gtk_window_set_resizable(win, o.resizable);
  gtk_window_set_deletable(win, o.closable);
  gtk_window_set_accept_focus(win, o.focusable);
  gtk_window_set_focus_on_map(win, o.focused);
  if (o.width && o.height) {
    gtk_widget_set_size_request(w->window, static_cast<gint>(*o.width), static_cast<gint>(*o.height));
    gtk_window_resize(win, static_cast<gint>(*o.width), static_cast<gint>(*o.height));
  }
  if (o.centered) gtk_window_set_position(win, GTK_WIN_POS_CENTER);

  w->content = webkit_user_content_manager_new();
  webkit_user_content_manager_add_script(w->content, bridge_script);
  auto* data = new SignalData{this, o.label};
  w->signal_data = data;
  g_signal_connect(w->content, "script-message-with-reply-received::brindlow",
                   G_CALLBACK(&Impl::on_script_message), data);
  webkit_user_content_manager_register_script_message_handler_with_reply(w->content, kBridgeHandlerName,
                                                                         nullptr);

  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         w->content, "settings", settings, nullptr));
  const GdkRGBA clear{0, 0, 0, o.transparent ? 0.0 : 1.0};
  webkit_web_view_set_background_color(w->view, &clear);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(w->view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(w->view, "permission-request", G_CALLBACK(on_permission), nullptr);
  // window.close() from the page.
  g_signal_connect(w->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer d) {
                     auto* sd = static_cast<SignalData*>(d);
                     sd->impl->request_close(sd->label);
                   }),
                   data);
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  // The window manager's close button or keyboard shortcut: a request only,
  // the host decides.
  g_signal_connect(w->window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer d) -> gboolean {
                     auto* sd = static_cast<SignalData*>(d);
                     sd->impl->request_close(sd->label);
                     return TRUE;
                   }),
                   data);

  w->scale = scale_of(*w);
  g_signal_connect(w->window, "configure-event", G_CALLBACK(on_configure), data);
  g_signal_connect(w->window, "notify::scale-factor", G_CALLBACK(on_scale_changed), data);

  // Overlays start click-through.
  w->ignore_mouse = true;
  apply_input_shape(*w);

  {
    std::lock_guard lock(windows_mutex);
    windows[o.label] = w;
  }
  std::string page = o.page;
  while (!page.empty() && page.front() == '/') page.erase(0, 1);
  const std::string uri = std::string(kOriginSlash) + page;
  webkit_web_view_load_uri(w->view, uri.c_str());
  // What the window manager may offer (Motif hints); a move stays allowed so
  // the host's own placement is never refused.
  gtk_widget_realize(w->window);
  if (GdkWindow* gw = gtk_widget_get_window(w->window)) {
    unsigned functions = GDK_FUNC_MOVE;
    if (o.resizable) functions |= GDK_FUNC_RESIZE;
    if (o.minimizable) functions |= GDK_FUNC_MINIMIZE;
    if (o.maximizable) functions |= GDK_FUNC_MAXIMIZE;
    if (o.closable) functions |= GDK_FUNC_CLOSE;
    gdk_window_set_functions(gw, static_cast<GdkWMFunction>(functions));
  }
  if (o.visible) gtk_widget_show_all(w->window);
  if (o.visible && o.focused) gtk_window_present(win);
  return Status::success();
}

void LinuxPlatform::Impl::destroy_main(const std::shared_ptr<OverlayWindow>& w) {
  {
    std::lock_guard lock(windows_mutex);
    windows.erase(w->label);
  }
  g_signal_handlers_disconnect_by_data(w->content, w->signal_data);
  g_signal_handlers_disconnect_by_data(w->view, w->signal_data);
  g_signal_handlers_disconnect_by_data(w->window, w->signal_data);
  webkit_user_content_manager_unregister_script_message_handler(w->content, kBridgeHandlerName);
  gtk_widget_destroy(w->window);
  g_object_unref(w->content);
  // Every handler that used it is disconnected above.
  delete static_cast<SignalData*>(w->signal_data);
  w->signal_data = nullptr;
  w->window = nullptr;
  w->view = nullptr;
}

void LinuxPlatform::Impl::emit_main(const std::shared_ptr<OverlayWindow>& w, const std::string& script) {
  if (!w->view) return;
  webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------- platform

LinuxPlatform::LinuxPlatform() : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->main_thread = std::this_thread::get_id();
}

LinuxPlatform::~LinuxPlatform() = default;

Result<int> LinuxPlatform::run(const ShellConfig& config, ShellHooks hooks) {
  Impl& im = *impl_;
  im.main_thread = std::this_thread::get_id();
  im.config = config;
  im.hooks = std::move(hooks);

  // GTK would pick Wayland when it can; our windows need X11 (input shapes,
  // key grabs, absolute positions), which XWayland provides as well.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    return Result<int>::failure("cannot open the X display (is DISPLAY set?)");
  }
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display))
    return Result<int>::failure("the display is not an X11 display");
  im.display = display;
  {
    std::lock_guard lock(im.pointer_mutex);
    im.pointer_display = XOpenDisplay(DisplayString(gdk_x11_display_get_xdisplay(display)));
  }
  g_set_prgname("brindlow");
  g_set_application_name(config.product_name.empty() ? "Brindlow" : config.product_name.c_str());
  if (config.default_icon && config.default_icon->width > 0 &&
      config.default_icon->pixels.size() >=
          size_t{4} * config.default_icon->width * config.default_icon->height) {
    const RgbaImage& icon = *config.default_icon;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                 static_cast<int>(icon.width * 4), nullptr, nullptr);
    gtk_window_set_default_icon(pixbuf);
    g_object_unref(pixbuf);
  }

  im.setup_web_context();
  im.hotkeys = std::make_unique<X11Hotkeys>(display);
  im.commands.start([&im](CommandWorker::Job& job) { im.serve_command(job); });
  im.loop = g_main_loop_new(nullptr, FALSE);

  // A terminal's Ctrl+C or a service stop ends the program like the tray's
  // quit, so the web storage is written out.
  const guint sigint = g_unix_signal_add(
      SIGINT,
      [](gpointer self) -> gboolean {
        static_cast<LinuxPlatform*>(self)->request_exit(0);
        return TRUE;
      },
      this);
  const guint sigterm = g_unix_signal_add(
      SIGTERM,
      [](gpointer self) -> gboolean {
        static_cast<LinuxPlatform*>(self)->request_exit(0);
        return TRUE;
      },
      this);

  Status created = im.create_window_main(config.main_window);
  std::optional<std::string> failure;
  if (!created.ok) {
    failure = "cannot create the window \"" + config.main_window.label + "\": " + created.error;
  } else {
    im.queue([&im, &failure] {
      if (!im.hooks.setup) return;
      Status s = im.hooks.setup();
      if (!s.ok) {
        failure = s.error;
        g_main_loop_quit(im.loop);
      }
    });
    im.running = true;
    if (!im.exit_requested) g_main_loop_run(im.loop);
    im.running = false;
  }
  im.stopped = true;
  im.commands.stop();
  g_source_remove(sigint);
  g_source_remove(sigterm);

  im.tray.reset();
  im.hotkeys.reset();
  {
    std::lock_guard lock(im.pointer_mutex);
    if (im.pointer_display) XCloseDisplay(im.pointer_display);
    im.pointer_display = nullptr;
  }
  std::vector<std::shared_ptr<OverlayWindow>> left;
  {
    std::lock_guard lock(im.windows_mutex);
    for (auto& [label, w] : im.windows) left.push_back(w);
  }
  for (auto& w : left) im.destroy_main(w);
  // Let the web processes see their views go so local storage is flushed.
  for (int i = 0; i < 50 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
  webkit_user_script_unref(im.bridge_script);
  g_object_unref(im.settings);
  g_object_unref(im.context);
  g_object_unref(im.data_manager);
  g_main_loop_unref(im.loop);
  im.loop = nullptr;

  if (failure) return Result<int>::failure(*failure);
  return Result<int>::of(im.exit_code.load());
}

void LinuxPlatform::request_exit(int code) {
  Impl& im = *impl_;
  im.exit_code = code;
  im.exit_requested = true;
  if (im.loop) g_main_loop_quit(im.loop);  // thread-safe
  // Also from the loop itself, in case it had not started running yet.
  if (!im.stopped)
    im.queue([&im] {
      if (im.loop) g_main_loop_quit(im.loop);
    });
}

bool LinuxPlatform::on_event_loop_thread() const { return impl_->on_main(); }

Status LinuxPlatform::post(std::function<void()> task) {
  if (impl_->stopped) return Status::failure("the event loop has stopped");
  impl_->queue(std::move(task));
  return Status::success();
}

bool LinuxPlatform::has_window(std::string_view label) { return impl_->find(label) != nullptr; }

std::vector<std::string> LinuxPlatform::window_labels() {
  std::lock_guard lock(impl_->windows_mutex);
  std::vector<std::string> out;
  for (auto& [label, w] : impl_->windows) out.push_back(label);
  return out;
}

Status LinuxPlatform::create_window(const WindowOptions& options) {
  Status result = Status::failure("the event loop has stopped");
  impl_->run_on_main([&] { result = impl_->create_window_main(options); });
  return result;
}

namespace {

// Runs `fn` on the window's main thread with the window, or reports it missing.
template <class F>
Status with_window(LinuxPlatform::Impl& im, std::string_view label, F fn) {
  Status result = Status::failure("the event loop has stopped");
  im.run_on_main([&] {
    auto w = im.find(label);
    if (!w || !w->window) {
      result = no_window(label);
      return;
    }
    fn(*w);
    result = Status::success();
  });
  return result;
}

}  // namespace

Status LinuxPlatform::set_position(std::string_view label, int32_t x, int32_t y) {
  return with_window(*impl_, label, [&](OverlayWindow& w) {
    const int s = impl_->scale_of(w);
    gtk_window_move(GTK_WINDOW(w.window), x / s, y / s);
  });
}

Status LinuxPlatform::set_size(std::string_view label, uint32_t width, uint32_t height) {
  return with_window(*impl_, label, [&](OverlayWindow& w) {
    const int s = impl_->scale_of(w);
    const int lw = std::max(1, static_cast<int>(width) / s);
    const int lh = std::max(1, static_cast<int>(height) / s);
    // Not resizable: GTK sizes such a window by its size request.
    gtk_widget_set_size_request(w.window, lw, lh);
    gtk_window_resize(GTK_WINDOW(w.window), lw, lh);
  });
}

Status LinuxPlatform::set_always_on_top(std::string_view label, bool on) {
  return with_window(*impl_, label,
                     [&](OverlayWindow& w) { gtk_window_set_keep_above(GTK_WINDOW(w.window), on); });
}

Status LinuxPlatform::set_visible_on_all_workspaces(std::string_view label, bool on) {
  return with_window(*impl_, label, [&](OverlayWindow& w) {
    if (on) {
      gtk_window_stick(GTK_WINDOW(w.window));
    } else {
      gtk_window_unstick(GTK_WINDOW(w.window));
    }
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
  std::lock_guard lock(w->geometry_mutex);
  return Result<double>::of(w->scale);
}

Result<PhysicalPosition> LinuxPlatform::outer_position(std::string_view label) {
  using R = Result<PhysicalPosition>;
  auto w = impl_->find(label);
  if (!w) return R::failure(no_window(label).error);
  {
    std::lock_guard lock(w->geometry_mutex);
    if (w->position) return R::of(*w->position);
  }
  // Not configured yet: ask the server.
  R result = R::failure("the event loop has stopped");
  impl_->run_on_main([&] {
    GdkWindow* gw = w->window ? gtk_widget_get_window(w->window) : nullptr;
    if (!gw) {
      result = R::failure("the window is not realized");
      return;
    }
    // Frameless, so the outer corner is the client area's corner.
    int x = 0, y = 0;
    gdk_window_get_origin(gw, &x, &y);
    const int s = impl_->scale_of(*w);
    result = R::of(PhysicalPosition{x * s, y * s});
  });
  return result;
}

namespace {

// Monitors straight from RandR rather than from GDK's copy: GDK only learns
// of a layout change when it gets round to the server's notification, and
// skips outputs whose cached state is stale, so right after a change it can
// miss a monitor the server already reports. RandR positions are physical.
struct RandrMonitor {
  Monitor monitor;
  bool primary = false;
};

std::vector<RandrMonitor> query_monitors(GdkDisplay* display) {
  Display* dpy = gdk_x11_display_get_xdisplay(display);
  // On X11 GDK has one scale for the whole screen.
  double scale = 1.0;
  if (GdkMonitor* m = gdk_display_get_monitor(display, 0))
    scale = std::max(1, gdk_monitor_get_scale_factor(m));
  std::vector<RandrMonitor> out;
  int n = 0;
  XRRMonitorInfo* list = XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &n);
  for (int i = 0; list && i < n; ++i) {
    const XRRMonitorInfo& m = list[i];
    out.push_back({Monitor{m.x, m.y, static_cast<uint32_t>(m.width), static_cast<uint32_t>(m.height), scale},
                   m.primary != 0});
  }
  if (list) XRRFreeMonitors(list);
  return out;
}

}  // namespace

Result<std::vector<Monitor>> LinuxPlatform::available_monitors(std::string_view) {
  using R = Result<std::vector<Monitor>>;
  R result = R::failure("the event loop has stopped");
  impl_->run_on_main([&] {
    std::vector<Monitor> out;
    for (const RandrMonitor& m : query_monitors(impl_->display)) out.push_back(m.monitor);
    result = R::of(std::move(out));
  });
  return result;
}

Result<std::optional<Monitor>> LinuxPlatform::primary_monitor(std::string_view) {
  using R = Result<std::optional<Monitor>>;
  R result = R::failure("the event loop has stopped");
  impl_->run_on_main([&] {
    result = R::of(std::nullopt);
    for (const RandrMonitor& m : query_monitors(impl_->display)) {
      if (m.primary) result = R::of(m.monitor);
    }
  });
  return result;
}

Result<std::optional<Monitor>> LinuxPlatform::current_monitor(std::string_view label) {
  using R = Result<std::optional<Monitor>>;
  R result = R::failure("the event loop has stopped");
  impl_->run_on_main([&] {
    auto w = impl_->find(label);
    GdkWindow* gw = w && w->window ? gtk_widget_get_window(w->window) : nullptr;
    if (!gw) {
      result = R::failure(no_window(label).error);
      return;
    }
    // The monitor holding the window's centre.
    int x = 0, y = 0;
    gdk_window_get_origin(gw, &x, &y);
    const int s = impl_->scale_of(*w);
    const int64_t cx = int64_t{x} * s + int64_t{gdk_window_get_width(gw)} * s / 2;
    const int64_t cy = int64_t{y} * s + int64_t{gdk_window_get_height(gw)} * s / 2;
    result = R::of(std::nullopt);
    for (const RandrMonitor& m : query_monitors(impl_->display)) {
      const Monitor& r = m.monitor;
      if (cx >= r.x && cx < r.x + int64_t{r.width} && cy >= r.y && cy < r.y + int64_t{r.height}) {
        result = R::of(r);
        break;
      }
    }
  });
  return result;
}

// Root coordinates are physical pixels already. The watch loop asks every
// tick; its own X connection spares it a wait for the main thread.
bool LinuxPlatform::Impl::query_pointer(int& x, int& y, unsigned& mask) {
  auto ask = [&](Display* dpy) {
    ::Window root_return = 0, child = 0;
    int wx = 0, wy = 0;
    return XQueryPointer(dpy, DefaultRootWindow(dpy), &root_return, &child, &x, &y, &wx, &wy, &mask) == True;
  };
  {
    std::lock_guard lock(pointer_mutex);
    if (pointer_display) return ask(pointer_display);
  }
  bool ok = false;
  if (!run_on_main([&] { ok = ask(gdk_x11_display_get_xdisplay(display)); })) return false;
  return ok;
}

Result<CursorPosition> LinuxPlatform::cursor_position() {
  using R = Result<CursorPosition>;
  int x = 0, y = 0;
  unsigned mask = 0;
  if (!impl_->query_pointer(x, y, mask)) return R::failure("cannot read the pointer");
  return R::of(CursorPosition{double(x), double(y)});
}

Result<bool> LinuxPlatform::any_mouse_button_down() {
  int x = 0, y = 0;
  unsigned mask = 0;
  if (!impl_->query_pointer(x, y, mask)) return Result<bool>::failure("cannot read the pointer");
  // Buttons 4 and 5 are the wheel; they are never held.
  return Result<bool>::of((mask & (Button1Mask | Button2Mask | Button3Mask)) != 0);
}

Status LinuxPlatform::emit_to(std::string_view label, std::string_view event, std::string_view payload_json) {
  auto w = impl_->find(label);
  if (!w) return no_window(label);
  if (impl_->stopped) return Status::failure("the event loop has stopped");
  std::string script = "window.brindlowBridge&&window.brindlowBridge.__emit(" + js_string(event) + "," +
                       js_string(payload_json) + ")";
  Impl* im = impl_.get();
  if (im->on_main()) {
    im->emit_main(w, script);
  } else {
    im->queue([im, w, script = std::move(script)] { im->emit_main(w, script); });
  }
  return Status::success();
}

Status LinuxPlatform::emit_all(std::string_view event, std::string_view payload_json) {
  for (const std::string& label : window_labels()) emit_to(label, event, payload_json);
  return impl_->stopped ? Status::failure("the event loop has stopped") : Status::success();
}

Status LinuxPlatform::register_shortcut(const Shortcut& shortcut,
                                        std::function<void(ShortcutState)> handler) {
  Status result = Status::failure("the event loop has stopped");
  impl_->run_on_main([&] {
    result = impl_->hotkeys ? impl_->hotkeys->add(shortcut, std::move(handler))
                            : Status::failure("the shell is not running");
  });
  return result;
}

Status LinuxPlatform::unregister_shortcut(const Shortcut& shortcut) {
  Status result = Status::failure("the event loop has stopped");
  impl_->run_on_main([&] {
    result = impl_->hotkeys ? impl_->hotkeys->remove(shortcut) : Status::failure("the shell is not running");
  });
  return result;
}

Status LinuxPlatform::create_tray(const TrayConfig& config) {
  Status result = Status::failure("the event loop has stopped");
  impl_->run_on_main([&] {
    if (impl_->tray) {
      result = Status::failure("the tray icon already exists");
      return;
    }
    impl_->tray = std::make_unique<SniTray>(config);
    result = Status::success();
  });
  return result;
}

}  // namespace brindlow::linux_shell
