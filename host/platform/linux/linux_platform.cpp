// The shell's life cycle: start-up, the main loop, the queue of work for it
// from other threads, shutdown; plus the display backend and the tray it owns.
#include "host/platform/linux/linux_platform.h"

#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <utility>

#include "host/event_loop.h"
#include "host/platform/linux/idle_dbus.h"
#include "host/platform/linux/platform_impl.h"
#include "host/platform/linux/wayland/idle_notify.h"
#include "host/platform/linux/wayland/layer_shell_probe.h"

namespace brindlow::linux_shell {

bool LinuxPlatform::Impl::on_main() const { return std::this_thread::get_id() == main_thread; }

// Tasks from other threads share one idle source: a watch-loop tick that
// emits to every window wakes the main loop once, not once per window.
bool LinuxPlatform::Impl::queue(std::function<void()> task) {
  {
    std::lock_guard lock(tasks_mutex);
    if (tasks_closed || tasks.size() >= kMaxTasks) return false;  // `task` dies unrun on return
    tasks.push_back(std::move(task));
    if (drain_scheduled) return true;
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
  return true;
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

void LinuxPlatform::Impl::close_queue() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(tasks_mutex);
    tasks_closed = true;
    dropped.swap(tasks);
  }
  dropped.clear();  // outside the lock: a task's owner may queue again, and is refused
}

// The platform's own `post` is this queue, so the host's helper waits here too.
bool LinuxPlatform::Impl::run_on_main(const std::function<void()>& fn) {
  const Status ran = run_on_event_loop(*self, [&fn] {
    fn();
    return Status::success();
  });
  return ran.ok;
}

LinuxPlatform::LinuxPlatform(std::optional<BackendKind> backend) : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->requested_backend = backend;
  impl_->main_thread = std::this_thread::get_id();
  // A terminal's Ctrl+C or a service stop ends the program like the tray's
  // quit, so the web storage is written out. Installed with the platform,
  // before anything starts: a signal during start-up then waits for the loop
  // (which ends at once) instead of killing the process.
  auto on_signal = [](gpointer self) -> gboolean {
    static_cast<LinuxPlatform*>(self)->request_exit(0);
    return G_SOURCE_CONTINUE;
  };
  impl_->signal_sources[0] = g_unix_signal_add(SIGINT, on_signal, this);
  impl_->signal_sources[1] = g_unix_signal_add(SIGTERM, on_signal, this);
}

LinuxPlatform::~LinuxPlatform() {
  impl_->release_instance();
  for (guint source : impl_->signal_sources) g_source_remove(source);
}

Result<int> LinuxPlatform::run(const ShellConfig& config, ShellHooks hooks) {
  Impl& im = *impl_;
  im.main_thread = std::this_thread::get_id();
  im.config = config;
  im.hooks = std::move(hooks);

  // Natively on Wayland only where layer shell places our surfaces; else
  // X11, which XWayland provides on the other Wayland desktops.
  const BackendChoice choice =
      choose_backend(im.requested_backend,
                     im.requested_backend == BackendKind::X11 ? DisplaySession{} : probe_display_session());
  if (!choice.kind) return Result<int>::failure(choice.error);
  const bool wayland = *choice.kind == BackendKind::Wayland;
  gdk_set_allowed_backends(wayland ? "wayland" : "x11");
  im.software_gl = Impl::tune_software_gl();
  Impl::use_system_malloc();
  Impl::tune_script_engine();
  if (!gtk_init_check(nullptr, nullptr)) {
    return Result<int>::failure(wayland ? "cannot open the Wayland display"
                                        : "cannot open the X display (is DISPLAY set?)");
  }
  GdkDisplay* display = gdk_display_get_default();
  im.display = display;
  im.backend = wayland ? make_wayland_backend(im) : make_x11_backend(im);
  if (Status started = im.backend->start(); !started.ok) return Result<int>::failure(started.error);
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
  im.watch_compositor();
  // Under Wayland, and under XWayland where a grab hears keys only while an X11
  // window has the keyboard: the desktop's portal, where it offers global shortcuts.
  if (wayland_session()) {
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      im.portal_keys = PortalShortcuts::connect(bus);
      g_object_unref(bus);
    }
    im.hotkey_reach = im.portal_keys ? HotkeyReach::Portal : HotkeyReach::Command;
  }
  im.commands.start([&im](CommandWorker::Job& job) { im.serve_command(job); });
  im.loop = g_main_loop_new(nullptr, FALSE);

  Status created = im.create_window_main(config.main_window);
  std::optional<std::string> failure;
  if (!created.ok) {
    failure = "cannot create the window \"" + config.main_window.label + "\": " + created.error;
  } else {
    (void)im.queue([&im, &failure] {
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
  im.release_instance();
  // Every waiter on the loop is released here, then the threads that call
  // into the shell end before any of it is torn down.
  im.close_queue();
  if (im.hooks.stopped) im.hooks.stopped();
  im.commands.stop();

  im.unwatch_compositor();
  im.tray.reset();
  im.idle_notify.reset();
  im.idle_dbus.reset();
  im.portal_keys.reset();
  im.backend->stop();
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
  (void)im.queue([&im] {
    if (im.loop) g_main_loop_quit(im.loop);
  });
}

bool LinuxPlatform::on_event_loop_thread() const { return impl_->on_main(); }

Status LinuxPlatform::post(std::function<void()> task) {
  if (!impl_->queue(std::move(task))) return Status::failure("the event loop has stopped or is overloaded");
  return Status::success();
}

Status LinuxPlatform::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  if (impl_->stopped) return Status::failure("the event loop has stopped");
  struct Pending {
    Impl* im;
    std::function<void()> task;
  };
  // When due it joins the ordinary queue, which refuses it once the loop has stopped.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::max<int64_t>(0, delay.count())),
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<Pending*>(data);
        (void)pending->im->queue(std::move(pending->task));
        return G_SOURCE_REMOVE;
      },
      new Pending{impl_.get(), std::move(task)}, [](gpointer data) { delete static_cast<Pending*>(data); });
  return Status::success();
}

HotkeyReach LinuxPlatform::hotkey_reach() const { return impl_->hotkey_reach.load(); }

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
