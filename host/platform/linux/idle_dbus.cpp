/*
 * Turns two session-bus services into one stream of idle reports, true for away and false for
 * back. Creation tries the Mutter monitor first and the screen saver second, and each reports the
 * current state once before creation returns. Later changes arrive as bus signals through
 * on_signal, which ends in the same report callback. With Mutter, a standing idle watch is paired
 * with a one-shot active watch that is requested anew for each idle spell. Signal and reply
 * callbacks hold a raw pointer to the object, so destruction has to cut both off first.
 */
#include "host/platform/linux/idle_dbus.h"

#include <cstring>

namespace brindlow::linux_shell {

namespace {

constexpr char kMutterName[] = "org.gnome.Mutter.IdleMonitor";
constexpr char kMutterPath[] = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr char kMutterIface[] = "org.gnome.Mutter.IdleMonitor";
constexpr char kSaverName[] = "org.freedesktop.ScreenSaver";
constexpr char kSaverPath[] = "/org/freedesktop/ScreenSaver";
constexpr char kSaverIface[] = "org.freedesktop.ScreenSaver";
// Start-up asks wait at most this long for a desktop that is slow to answer.
constexpr int kCallTimeoutMs = 2000;

// A call answered now; none when the service is missing or refuses.
GVariant* call(GDBusConnection* bus, const char* name, const char* path, const char* iface,
               const char* method, GVariant* args, const char* reply_type) {
  // A timeout, a refusal or a reply of another type than reply_type all come back as null. A
  // non-null reply belongs to the caller, who must unref it.
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, name, path, iface, method, args, G_VARIANT_TYPE(reply_type),
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  if (error) g_error_free(error);
  return reply;
}

}  // namespace

std::unique_ptr<DbusIdleWatch> DbusIdleWatch::create(uint32_t timeout_ms, std::function<void(bool)> report) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return nullptr;
  // Owned from here on, so when neither service answers, the destructor releases the bus reference
  // and the cancellable.
  std::unique_ptr<DbusIdleWatch> w(new DbusIdleWatch());
  w->bus_ = bus;
  w->cancel_ = g_cancellable_new();
  w->report_ = std::move(report);
  if (w->start_mutter(timeout_ms) || w->start_screensaver()) return w;
  return nullptr;
}

DbusIdleWatch::~DbusIdleWatch() {
  // Cancelling makes a pending AddUserActiveWatch reply finish as null, so its callback returns
  // before touching this object.
  g_cancellable_cancel(cancel_);
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  if (mutter_) {
    for (uint32_t id : {idle_watch_, active_watch_}) {
      // Zero means no watch is held: the active one is zero until its reply arrives and again
      // after it fires.
      if (id == 0) continue;
      g_dbus_connection_call(bus_, kMutterName, kMutterPath, kMutterIface, "RemoveWatch",
                             g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
                             nullptr, nullptr);
    }
    // The removals are only queued so far; flushing sends them out before the connection reference
    // is dropped.
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  }
  g_object_unref(cancel_);
  g_object_unref(bus_);
}

void DbusIdleWatch::tell(bool idle) { report_(idle); }

bool DbusIdleWatch::start_mutter(uint32_t timeout_ms) {
  // Subscribed first: a watch may fire as soon as it is added.
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_, kMutterName, kMutterIface, "WatchFired", kMutterPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, const char*, const char* member, GVariant* parameters,
         gpointer self) { static_cast<DbusIdleWatch*>(self)->on_signal(member, parameters); },
      this, nullptr);
  mutter_ = true;
  // The argument is 64 bits wide on the bus, and g_variant_new reads it as a variadic argument, so
  // the cast is required.
  GVariant* added = call(bus_, kMutterName, kMutterPath, kMutterIface, "AddIdleWatch",
                         g_variant_new("(t)", static_cast<guint64>(timeout_ms)), "(u)");
  if (!added) {
    // Back to the unstarted state, so that the screen saver can take the subscription slot and the
    // destructor sends Mutter nothing.
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    subscription_ = 0;
    mutter_ = false;
    return false;
  }
  g_variant_get(added, "(u)", &idle_watch_);
  g_variant_unref(added);
  guint64 idle_ms = 0;
  if (GVariant* t = call(bus_, kMutterName, kMutterPath, kMutterIface, "GetIdletime", nullptr, "(t)")) {
    g_variant_get(t, "(t)", &idle_ms);
    g_variant_unref(t);
  }
  // With a timeout of 60000 ms, an idle time of 90000 reports true at once and asks for the active
  // watch, while 5000 reports false. A failed GetIdletime leaves 0, which counts as active for any
  // nonzero timeout.
  const bool idle = idle_ms >= timeout_ms;
  if (idle) add_active_watch();
  tell(idle);
  return true;
}

bool DbusIdleWatch::start_screensaver() {
  // Asked before subscribing, so a missing service leaves nothing to undo. No timeout is passed:
  // here the screen saver decides when the user counts as away.
  GVariant* active = call(bus_, kSaverName, kSaverPath, kSaverIface, "GetActive", nullptr, "(b)");
  if (!active) return false;
  gboolean on = FALSE;
  g_variant_get(active, "(b)", &on);
  g_variant_unref(active);
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_, kSaverName, kSaverIface, "ActiveChanged", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, const char*, const char* member, GVariant* parameters,
         gpointer self) { static_cast<DbusIdleWatch*>(self)->on_signal(member, parameters); },
      this, nullptr);
  tell(on != FALSE);
  return true;
}

void DbusIdleWatch::add_active_watch() {
  // Fires once, at the next input; asked anew each time the user goes idle.
  g_dbus_connection_call(
      bus_, kMutterName, kMutterPath, kMutterIface, "AddUserActiveWatch", nullptr, G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancel_,
      [](GObject* source, GAsyncResult* result, gpointer self) {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (!reply) return;  // cancelled (self is gone) or refused
        g_variant_get(reply, "(u)", &static_cast<DbusIdleWatch*>(self)->active_watch_);
        g_variant_unref(reply);
      },
      this);
}

void DbusIdleWatch::on_signal(const char* member, GVariant* parameters) {
  if (std::strcmp(member, "ActiveChanged") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) {
    gboolean on = FALSE;
    g_variant_get(parameters, "(b)", &on);
    tell(on != FALSE);
    return;
  }
  if (std::strcmp(member, "WatchFired") != 0 || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)")))
    return;
  uint32_t id = 0;
  g_variant_get(parameters, "(u)", &id);
  // Zero would otherwise match an active watch that is not set.
  if (id == 0) return;
  // If the idle watch is 7 and the active watch 8, signal 7 reports true and requests a new active
  // watch, and signal 8 reports false. The idle id is kept for the next spell; other ids are
  // ignored.
  if (id == idle_watch_) {
    tell(true);
    add_active_watch();
  } else if (id == active_watch_) {
    active_watch_ = 0;
    tell(false);
  }
}

}  // namespace brindlow::linux_shell
