// One running copy per session: the program owns a well-known name on the
// session bus; a second start finds it taken, asks the owner to show itself
// (the standard application interface's Activate) and ends. Later starts
// with an action (`--toggle-world`, `--menu`) send it with ActivateAction.
#include <gio/gio.h>

#include <string>

#include "host/platform/linux/platform_impl.h"

namespace brindlow::linux_shell {

namespace {

constexpr char kInterfaceXml[] =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "<method name='ActivateAction'><arg type='s' name='action_name' direction='in'/>"
    "<arg type='av' name='parameter' direction='in'/>"
    "<arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";
constexpr guint32 kDoNotQueue = 4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
constexpr int kCallTimeoutMs = 5000;
// The owner found may be on its way out: its name then frees up soon.
constexpr int kAttempts = 50;
constexpr gulong kRetryPauseUs = 100000;
constexpr char kClosingError[] = "app.brindlow.Error.Closing";
constexpr char kUnknownActionError[] = "app.brindlow.Error.UnknownAction";
constexpr char kInterface[] = "org.freedesktop.Application";

// "app.brindlow.companion" -> "/app/brindlow/companion"
std::string object_path_of(std::string_view name) {
  std::string path = "/";
  for (char c : name) path += c == '.' ? '/' : (c == '-' ? '_' : c);
  return path;
}

void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* im = static_cast<LinuxPlatform::Impl*>(data);
  if (im->stopped) {
    // Shutting down: the caller should wait for the name instead.
    g_dbus_method_invocation_return_dbus_error(invocation, kClosingError, "the running copy is closing");
    return;
  }
  const InstanceHandlers& handlers = im->instance_handlers;
  if (g_strcmp0(method, "ActivateAction") == 0) {
    const gchar* action = nullptr;
    g_variant_get_child(parameters, 0, "&s", &action);
    if (!handlers.action || !handlers.action(action)) {
      g_dbus_method_invocation_return_dbus_error(invocation, kUnknownActionError,
                                                 (std::string("no action named \"") + action + "\"").c_str());
      return;
    }
  } else if (g_strcmp0(method, "Activate") == 0 && handlers.activated) {
    handlers.activated();
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

constexpr GDBusInterfaceVTable kVtable = {&on_method, nullptr, nullptr, {nullptr}};

// The name's answer to RequestName, or none when the bus would not say.
std::optional<guint32> request_name(GDBusConnection* bus, const std::string& name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr, nullptr);
  if (!reply) return std::nullopt;
  guint32 code = 0;
  g_variant_get(reply, "(u)", &code);
  g_variant_unref(reply);
  return code;
}

enum class Asked { Shown, OwnerGone, OwnerMute };

Asked activate_owner(GDBusConnection* bus, const std::string& name, const std::string& path) {
  GVariantBuilder empty;
  g_variant_builder_init(&empty, G_VARIANT_TYPE("a{sv}"));
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, name.c_str(), path.c_str(), "org.freedesktop.Application", "Activate",
                                  g_variant_new("(a{sv})", &empty), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                  kCallTimeoutMs, nullptr, &error);
  if (reply) {
    g_variant_unref(reply);
    return Asked::Shown;
  }
  // An owner that is alive but does not answer still owns the session: no
  // second set of overlays beside it.
  const bool mute = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
                    g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
                    g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT);
  g_error_free(error);
  return mute ? Asked::OwnerMute : Asked::OwnerGone;
}

}  // namespace

InstanceClaim LinuxPlatform::claim_instance(std::string_view name_view, InstanceHandlers handlers) {
  Impl& im = *impl_;
  if (im.instance_bus) return InstanceClaim::First;
  const std::string name(name_view);
  const std::string path = object_path_of(name);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return InstanceClaim::NoSessionBus;

  // Ready to answer before the name is ours, so no caller finds it mute.
  im.instance_handlers = std::move(handlers);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
  const guint object = node ? g_dbus_connection_register_object(bus, path.c_str(), node->interfaces[0],
                                                                &kVtable, &im, nullptr, nullptr)
                            : 0;
  if (node) g_dbus_node_info_unref(node);

  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::optional<guint32> code = request_name(bus, name);
    if (!code) break;
    if (*code == kPrimaryOwner || *code == kAlreadyOwner) {
      im.instance_bus = bus;
      im.instance_object = object;
      im.instance_name = name;
      return InstanceClaim::First;
    }
    if (activate_owner(bus, name, path) != Asked::OwnerGone) {
      if (object) g_dbus_connection_unregister_object(bus, object);
      g_object_unref(bus);
      im.instance_handlers = {};
      return InstanceClaim::AlreadyRunning;
    }
    g_usleep(kRetryPauseUs);
  }
  // The bus would not settle it: run on our own rather than not at all.
  if (object) g_dbus_connection_unregister_object(bus, object);
  g_object_unref(bus);
  im.instance_handlers = {};
  return InstanceClaim::NoSessionBus;
}

ActionReply LinuxPlatform::send_action(std::string_view name_view, std::string_view action) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return {ActionSent::NoSessionBus, {}};
  const std::string name(name_view);
  const std::string path = object_path_of(name);
  GVariantBuilder parameter;
  g_variant_builder_init(&parameter, G_VARIANT_TYPE("av"));
  GVariantBuilder platform_data;
  g_variant_builder_init(&platform_data, G_VARIANT_TYPE("a{sv}"));
  GError* error = nullptr;
  // No auto-start: a bus that would launch the program for us would make
  // `--toggle-world` start one just to hide it.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, name.c_str(), path.c_str(), kInterface, "ActivateAction",
      g_variant_new("(sava{sv})", std::string(action).c_str(), &parameter, &platform_data), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (reply) {
    g_variant_unref(reply);
    return {ActionSent::Done, {}};
  }
  gchar* remote = g_dbus_error_get_remote_error(error);
  const bool gone = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                    g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                    g_strcmp0(remote, kClosingError) == 0;
  g_free(remote);
  g_dbus_error_strip_remote_error(error);
  ActionReply out{gone ? ActionSent::NotRunning : ActionSent::Refused, error->message};
  g_error_free(error);
  return out;
}

void LinuxPlatform::Impl::release_instance() {
  if (!instance_bus) return;
  if (instance_object) g_dbus_connection_unregister_object(instance_bus, instance_object);
  // At once, not when the process ends: a new start need not wait for the
  // windows to be torn down.
  if (!instance_name.empty()) {
    GVariant* reply = g_dbus_connection_call_sync(
        instance_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", instance_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
        nullptr);
    if (reply) g_variant_unref(reply);
  }
  instance_name.clear();
  g_object_unref(instance_bus);
  instance_bus = nullptr;
  instance_object = 0;
  instance_handlers = {};
}

}  // namespace brindlow::linux_shell
