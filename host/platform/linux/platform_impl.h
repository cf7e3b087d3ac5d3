// Internals of LinuxPlatform, shared with the end-to-end test build's probe.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "host/latest_per_key.h"
#include "host/platform/linux/backend_choice.h"
#include "host/platform/linux/display_backend.h"
#include "host/platform/linux/linux_platform.h"
#include "host/platform/linux/portal_shortcuts.h"
#include "host/platform/linux/tray.h"

namespace brindlow::linux_shell {

class DbusIdleWatch;
namespace wayland {
class IdleNotify;
}  // namespace wayland

struct OverlayWindow {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  void* signal_data = nullptr;
  bool ignore_mouse = true;
  // Where the page can be touched, in the window's physical pixels: a
  // backend whose display server routes the pointer by region takes only
  // these while the window ignores the mouse (main thread).
  std::vector<PixelRect> input_regions;
  // Wayland: the output the window was put on (main thread).
  GdkMonitor* output = nullptr;
  // Wayland: the compositor closed the surface, its output gone (main thread).
  bool surface_closed = false;
  // Wayland: hidden by the host (the world hidden), main thread.
  bool hidden_by_host = false;
  // Wayland: a button went down on the window and is not up yet (main thread).
  bool pressed = false;
  // The page wants the keyboard (main thread).
  bool wants_keys = false;
  // When its web process last died (g_get_monotonic_time), 0 if never.
  gint64 crashed_at = 0;
  // Kept up to date from the main thread so the watch loop can read them
  // without waiting for it.
  std::mutex geometry_mutex;
  std::optional<PhysicalPosition> position;  // physical, root coordinates
  int scale = 1;
  // Main thread. Without a compositor the window is shaped and the host
  // paints it itself from the page's picture; `picture` is the last one.
  bool shaped = false;
  std::shared_ptr<cairo_surface_t> picture;
  // Read once already: the page may have drawn since without the window
  // painting it (nothing of the change lay inside the shape).
  bool picture_read = false;
};

// What a window's signal handlers know of their window.
struct SignalData {
  LinuxPlatform::Impl* impl;
  std::string label;
};

// Serves bridge calls off the main thread: a handler may wait on the main
// thread (window queries), and the pages' rendering must not wait on it.
class CommandWorker {
 public:
  // Calls waiting beyond this are refused: pages send a handful at a time.
  static constexpr std::size_t kMaxQueued = 256;

  struct Job {
    std::string label;
    std::string message;  // as the page posted it
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;
  };
  void start(std::function<void(Job&)> serve);
  void stop();
  // False when the job was refused (stopping, or too many waiting).
  bool push(Job& job);

 private:
  void loop();
  std::function<void(Job&)> serve_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  bool stopping_ = false;
};

// `rects` (physical pixels) in GTK's logical pixels at `scale`, rounded
// outwards; the caller destroys it.
cairo_region_t* logical_region(const std::vector<PixelRect>& rects, double scale);

struct LinuxPlatform::Impl {
  LinuxPlatform* self = nullptr;
  std::thread::id main_thread;
  std::atomic<bool> stopped{false};
  std::atomic<bool> running{false};
  std::atomic<bool> exit_requested{false};
  std::atomic<int> exit_code{0};
  guint signal_sources[2] = {0, 0};  // SIGINT, SIGTERM
  GMainLoop* loop = nullptr;
  GdkDisplay* display = nullptr;
  ShellConfig config;
  ShellHooks hooks;
  // The backend asked for; none lets the session decide.
  std::optional<BackendKind> requested_backend;

  WebKitWebsiteDataManager* data_manager = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitSettings* settings = nullptr;
  WebKitUserScript* bridge_script = nullptr;

  // Work for the main thread from other threads. Once the loop has stopped
  // the queue is closed: what it held is destroyed unrun, later tasks are
  // refused, so no thread waits on a task that will never run.
  static constexpr std::size_t kMaxTasks = 4096;
  std::mutex tasks_mutex;
  std::deque<std::function<void()>> tasks;
  bool drain_scheduled = false;
  bool tasks_closed = false;
  // Scripts of `emit_latest` waiting for delivery, by window and event.
  LatestPerKey<std::string> latest_scripts;

  std::mutex windows_mutex;  // guards the map; GTK objects are main-thread only
  std::map<std::string, std::shared_ptr<OverlayWindow>, std::less<>> windows;

  // Whether a compositing manager runs, as GDK last reported it.
  std::atomic<bool> composited{true};

  // The display system's part; set in run() before any other thread starts,
  // kept until the platform goes.
  std::unique_ptr<DisplayBackend> backend;
  // Where the session has one, the hide hotkey goes through the portal.
  std::unique_ptr<PortalShortcuts> portal_keys;
  // Set in run() before the setup step: how far the hide hotkey reaches.
  std::atomic<HotkeyReach> hotkey_reach{HotkeyReach::Grab};
  std::unique_ptr<SniTray> tray;
  // The session's idle notice, one of the two.
  std::unique_ptr<wayland::IdleNotify> idle_notify;
  std::unique_ptr<DbusIdleWatch> idle_dbus;
  // Declared here, defined where those types are complete.
  Impl();
  ~Impl();
  CommandWorker commands;

  // The session bus connection that holds the program's well-known name.
  GDBusConnection* instance_bus = nullptr;
  unsigned instance_object = 0;
  std::string instance_name;
  InstanceHandlers instance_handlers;
  void release_instance();
  // Main thread.
  bool any_wants_keys();

  bool on_main() const;
  // False when the task was refused (and destroyed): the loop has stopped or
  // is too far behind.
  bool queue(std::function<void()> task);
  void drain();
  // Main thread, after the loop has stopped.
  void close_queue();
  // Runs `fn` on the main thread and waits until it has run or been dropped;
  // false when it was dropped or refused.
  bool run_on_main(const std::function<void()>& fn);
  // Main thread: runs `task` on the loop after `delay_ms`.
  std::shared_ptr<OverlayWindow> find(std::string_view label);
  int scale_of(const OverlayWindow& w) const;
  void apply_input_shape(OverlayWindow& w);
  // Before GTK and the web processes start: they inherit the setting. True
  // when GL will run on the CPU.
  static bool tune_software_gl();
  // Before the web processes start: WebKit allocates with the system's malloc.
  static void use_system_malloc();
  // Before the web processes start: which of JavaScriptCore's tiers they use.
  static void tune_script_engine();
  // Set once in run(), before any other thread starts.
  bool software_gl = false;
  // Main thread: the host is drawing a view into its own surface.
  bool reading_pixels = false;
  // Main thread: follow the compositing manager from start to shutdown.
  void watch_compositor();
  void unwatch_compositor();

  void setup_web_context();
  Status create_window_main(const WindowOptions& options);
  void destroy_main(const std::shared_ptr<OverlayWindow>& w);
  void emit_main(const std::shared_ptr<OverlayWindow>& w, const std::string& script);
  void request_close(const std::string& label);
  void serve_command(CommandWorker::Job& job);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer data);
};

std::unique_ptr<DisplayBackend> make_x11_backend(LinuxPlatform::Impl& im);
std::unique_ptr<DisplayBackend> make_wayland_backend(LinuxPlatform::Impl& im);

Status no_window(std::string_view label);

// Runs `fn` on the main thread with the window, or reports it missing.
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
// The script that hands an event to a page's bridge; both texts go in as
// string literals, so a payload is never evaluated as code.
std::string emit_script(std::string_view event, std::string_view payload_json);

// The page scheme and what a page may do.
bool is_own_uri(const char* uri);
std::string page_uri(std::string_view page);
// Refuses new windows, navigation away from our pages and permission requests.
void apply_page_policy(WebKitWebView* view);

}  // namespace brindlow::linux_shell
