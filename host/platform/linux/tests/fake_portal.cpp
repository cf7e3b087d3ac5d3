// A stand-in desktop portal offering GlobalShortcuts, for tests on a private
// session bus. Prints "portal" once it owns its name, "session <path>" and
// "bound <id> <preferred trigger>" as clients ask; reads "activate <id>" and
// "deactivate <id>" lines on stdin and signals them to the last session's
// owner, as a desktop does when the user presses and lets go of the key.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// GDBus checks incoming arguments against this description before calling on_method, which can
// therefore unpack them without testing their types.
constexpr char kXml[] = R"XML(<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/><arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/><arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/><arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/><arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)XML";

constexpr char kPath[] = "/org/freedesktop/portal/desktop";

GDBusConnection* g_bus = nullptr;
// Path and bus name of the latest session; a new CreateSession replaces both. The path is empty
// until the first one, and on_stdin then sends no signals.
std::string g_session;
std::string g_owner;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Output to a pipe is held back in a buffer, so without the flush a test waiting for the line
  // would hang.
  std::fflush(stdout);
}

// Turns a unique bus name into a piece of an object path, where ':' and '.' are not allowed:
// ":1.42" becomes "1_42".
std::string sender_part(const char* sender) {
  std::string s = sender + 1;  // without the ':'
  for (char& c : s) c = c == '.' ? '_' : c;
  return s;
}

std::string token_of(GVariant* options, const char* fallback) {
  const char* token = nullptr;
  // "&s" lends a pointer into `options`; returning a std::string copies it, so the caller may
  // release the variant afterwards.
  if (!g_variant_lookup(options, "handle_token", "&s", &token)) return fallback;
  return token;
}

// Sends the outcome of a request, as the portal protocol does, in a signal from the request's own
// path and to its caller alone. The 0 means success, and the message takes over the floating
// `results`.
void respond(const char* sender, const std::string& request, GVariant* results) {
  g_dbus_connection_emit_signal(g_bus, sender, request.c_str(), "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(u@a{sv})", 0u, results), nullptr);
}

void on_method(GDBusConnection*, const char* sender, const char*, const char*, const char* method,
               GVariant* params, GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "CreateSession") == 0) {
    GVariant* options = g_variant_get_child_value(params, 0);
    const std::string request =
        std::string(kPath) + "/request/" + sender_part(sender) + "/" + token_of(options, "t");
    // Stays "s" when the client names no token, as a failed lookup leaves it alone. A client
    // ":1.7" without tokens gets the session path ending in /session/1_7/s and the request path
    // ending in /request/1_7/t.
    const char* session_token = "s";
    g_variant_lookup(options, "session_handle_token", "&s", &session_token);
    g_session = std::string(kPath) + "/session/" + sender_part(sender) + "/" + session_token;
    g_owner = sender;
    g_variant_unref(options);
    // The reply goes out before the Response signal, so the client has the request path in hand
    // when the signal arrives.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(g_session.c_str()));
    respond(sender, request, g_variant_builder_end(&results));
    say("session " + g_session);
    return;
  }
  if (g_strcmp0(method, "BindShortcuts") == 0) {
    const char* session = nullptr;
    GVariantIter* shortcuts = nullptr;
    const char* parent = nullptr;
    GVariant* options = nullptr;
    // The two strings are borrowed from `params`, but the iterator and the options are ours to
    // free.
    g_variant_get(params, "(&oa(sa{sv})&s@a{sv})", &session, &shortcuts, &parent, &options);
    const std::string request =
        std::string(kPath) + "/request/" + sender_part(sender) + "/" + token_of(options, "b");
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
    const char* id = nullptr;
    GVariant* props = nullptr;
    // Unlike g_variant_iter_loop, this call does not release the previous round's values, so each
    // `props` is released by hand in the loop.
    while (g_variant_iter_next(shortcuts, "(&s@a{sv})", &id, &props)) {
      const char* trigger = "";
      g_variant_lookup(props, "preferred_trigger", "&s", &trigger);
      // A session path other than the latest is only marked in the output; the client is still
      // told that binding worked.
      say(std::string("bound ") + id + " " + trigger + (g_session == session ? "" : " (unknown session)"));
      g_variant_unref(props);
    }
    g_variant_iter_free(shortcuts);
    g_variant_unref(options);
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
    respond(sender, request, g_variant_builder_end(&results));
    return;
  }
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
}

GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char*, GError**,
                      gpointer) {
  // The version is the one property the XML declares, so the name needs no check.
  return g_variant_new_uint32(1);
}

const GDBusInterfaceVTable kVtable = {on_method, on_property, nullptr, {}};

gboolean on_stdin(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* line = nullptr;
  // End of input or a read error ends the process, so a test can stop the portal by closing its
  // stdin.
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) std::exit(0);
  // g_strstrip trims in place and returns the same buffer, so the text is copied before the line
  // is freed.
  const std::string text = g_strstrip(line);
  g_free(line);
  // Searching from position 0 tests the start of the line only. "deactivate x" also contains
  // "activate ", at position 2, and must not count as a press.
  const bool down = text.rfind("activate ", 0) == 0;
  const bool up = text.rfind("deactivate ", 0) == 0;
  if ((down || up) && !g_session.empty()) {
    const std::string id = text.substr(text.find(' ') + 1);
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE("a{sv}"));
    g_dbus_connection_emit_signal(
        g_bus, g_owner.c_str(), kPath, "org.freedesktop.portal.GlobalShortcuts",
        down ? "Activated" : "Deactivated",
        g_variant_new("(osta{sv})", g_session.c_str(), id.c_str(), guint64{0}, &none), nullptr);
    // Pushes the signal out to the bus before the line below tells the test that it was sent.
    g_dbus_connection_flush_sync(g_bus, nullptr, nullptr);
    say(std::string(down ? "activated " : "deactivated ") + id);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  GError* error = nullptr;
  g_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!g_bus) {
    std::fprintf(stderr, "fake portal: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
  // The object is registered before the name is requested, so a client that sees the name appear
  // finds the interface already there.
  g_dbus_connection_register_object(g_bus, kPath, node->interfaces[0], &kVtable, nullptr, nullptr, nullptr);
  // "portal" is printed only once the bus has granted the name, which makes it the sign to start
  // clients. If the name is refused or lost, the process exits with 1.
  g_bus_own_name_on_connection(
      g_bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const char*, gpointer) { say("portal"); },
      [](GDBusConnection*, const char*, gpointer) { std::exit(1); }, nullptr, nullptr);
  GIOChannel* in = g_io_channel_unix_new(0);
  g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Nothing quits this loop; the process ends through std::exit in a callback or is killed.
  g_main_loop_run(loop);
  return 0;
}
