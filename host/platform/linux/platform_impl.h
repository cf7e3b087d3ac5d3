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
#include <string>
#include <thread>

#include "host/platform/linux/hotkey.h"
#include "host/platform/linux/linux_platform.h"
#include "host/platform/linux/tray.h"

namespace brindlow::linux_shell {

struct OverlayWindow {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  void* signal_data = nullptr;
  bool ignore_mouse = true;
  // Kept up to date from the main thread so the watch loop can read them
  // without waiting for it.
  std::mutex geometry_mutex;
  std::optional<PhysicalPosition> position;  // physical, root coordinates
  int scale = 1;
};

// Serves bridge commands off the main thread: a handler may wait on the main
// thread (window queries), and the pages' rendering must not wait on it.
class CommandWorker {
 public:
  struct Job {
    std::string label;
    std::string command;
    std::string args_json;
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;
  };
  void start(std::function<void(Job&)> serve);
  void stop();
  void push(Job job);

 private:
  void loop();
  std::function<void(Job&)> serve_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  bool stopping_ = false;
};

struct LinuxPlatform::Impl {
  LinuxPlatform* self = nullptr;
  std::thread::id main_thread;
  std::atomic<bool> stopped{false};
  std::atomic<bool> running{false};
  std::atomic<bool> exit_requested{false};
  std::atomic<int> exit_code{0};
  GMainLoop* loop = nullptr;
  GdkDisplay* display = nullptr;
  ShellConfig config;
  ShellHooks hooks;

  WebKitWebsiteDataManager* data_manager = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitSettings* settings = nullptr;
  WebKitUserScript* bridge_script = nullptr;

  std::mutex tasks_mutex;
  std::deque<std::function<void()>> tasks;
  bool drain_scheduled = false;

  std::mutex windows_mutex;  // guards the map; GTK objects are main-thread only
  std::map<std::string, std::shared_ptr<OverlayWindow>, std::less<>> windows;

  // A connection of our own for pointer queries from any thread.
  std::mutex pointer_mutex;
  struct _XDisplay* pointer_display = nullptr;

  std::unique_ptr<X11Hotkeys> hotkeys;
  std::unique_ptr<SniTray> tray;
  CommandWorker commands;

  bool on_main() const;
  void queue(std::function<void()> task);
  void drain();
  // Runs `fn` on the main thread and waits; false when the loop has stopped.
  bool run_on_main(const std::function<void()>& fn);
  std::shared_ptr<OverlayWindow> find(std::string_view label);
  int scale_of(const OverlayWindow& w) const;
  void apply_input_shape(OverlayWindow& w);

  void setup_web_context();
  Status create_window_main(const WindowOptions& options);
  void destroy_main(const std::shared_ptr<OverlayWindow>& w);
  void emit_main(const std::shared_ptr<OverlayWindow>& w, const std::string& script);
  void request_close(const std::string& label);
  bool query_pointer(int& x, int& y, unsigned& mask);
  void serve_command(CommandWorker::Job& job);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer data);
};

}  // namespace brindlow::linux_shell
