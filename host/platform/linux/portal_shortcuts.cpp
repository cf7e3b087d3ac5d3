/*
 * Binds one global shortcut through the desktop portal over D-Bus and turns the portal's Activated
 * and Deactivated signals into Pressed and Released calls on a handler. connect() probes for the
 * interface, then add() stores the shortcut and calls bind(), which first needs a session. While
 * there is none, bind() hands over to create_session(), and the portal's Response comes back into
 * bind() with the session's handle. Requests are asynchronous, so their callbacks hold a weak
 * pointer to the object and do nothing once it is gone.
 */
#include "host/platform/linux/portal_shortcuts.h"

#include <array>
#include <string_view>
#include <utility>

namespace brindlow::linux_shell {

namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kInterface[] = "org.freedesktop.portal.GlobalShortcuts";
// Sent by bind() and compared in on_signal(), so both must use the same text.
constexpr char kShortcutId[] = "toggle-world";
constexpr char kDescription[] = "Hide or show the Brindlow world";
// The probe in connect() blocks its thread, for at most this long.
constexpr int kProbeTimeoutMs = 3000;

// Physical key codes as pages name them, and the keysym names the portal's
// triggers use for the key in a US layout.
constexpr std::array<std::pair<std::string_view, std::string_view>, 31> kNamedKeys = {{
    {"Backquote", "grave"},
    {"Minus", "minus"},
    {"Equal", "equal"},
    {"BracketLeft", "bracketleft"},
    {"BracketRight", "bracketright"},
    {"Backslash", "backslash"},
    {"Semicolon", "semicolon"},
    {"Quote", "apostrophe"},
    {"Comma", "comma"},
    {"Period", "period"},
    {"Slash", "slash"},
    {"Space", "space"},
    {"Enter", "Return"},
    {"Tab", "Tab"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "Page_Up"},
    {"PageDown", "Page_Down"},
    {"Insert", "Insert"},
    {"Delete", "Delete"},
    {"Escape", "Escape"},
    {"Backspace", "BackSpace"},
    {"PrintScreen", "Print"},
    {"ScrollLock", "Scroll_Lock"},
    {"Pause", "Pause"},
    {"NumLock", "Num_Lock"},
    {"CapsLock", "Caps_Lock"},
}};

// Letters, digits and function keys follow from the shape of the code: "KeyW" gives "w", "Digit7"
// gives "7", "F5" stays "F5". Whatever else is missing from the table, "Numpad1" for one, gives
// none, and add() then refuses the shortcut.
std::optional<std::string> key_name(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return std::string(1, static_cast<char>(code[3] - 'A' + 'a'));
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return std::string(1, code[5]);
  }
  // The lower size bound matters: a lone "F" has nothing after it for the digit search to reject
  // and would otherwise pass.
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F' &&
      code.find_first_not_of("0123456789", 1) == code.npos) {
    return std::string(code);
  }
  for (const auto& [name, keysym] : kNamedKeys) {
    if (name == code) return std::string(keysym);
  }
  return std::nullopt;
}

// The portal's answer may name the session as a string or as an object path.
std::string session_of(GVariant* results) {
  GVariant* handle = g_variant_lookup_value(results, "session_handle", nullptr);
  if (!handle) return {};
  std::string out;
  // g_variant_get_string accepts both types. A handle of another type leaves the result empty,
  // which create_session() treats like a failed request.
  if (g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
      g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH)) {
    out = g_variant_get_string(handle, nullptr);
  }
  g_variant_unref(handle);
  return out;
}

}  // namespace

bool wayland_session() {
  const char* display = g_getenv("WAYLAND_DISPLAY");
  // A WAYLAND_DISPLAY that is set but empty does not count by itself; g_strcmp0 copes with an
  // unset XDG_SESSION_TYPE.
  return (display && *display) || g_strcmp0(g_getenv("XDG_SESSION_TYPE"), "wayland") == 0;
}

// Modifiers come out in a fixed order whatever way the shortcut was written: Alt and Control with
// "KeyW" give "CTRL+ALT+w".
std::optional<std::string> portal_trigger(const Shortcut& shortcut) {
  std::optional<std::string> key = key_name(shortcut.code);
  if (!key) return std::nullopt;
  std::string out;
  if (shortcut.modifiers & kModControl) out += "CTRL+";
  if (shortcut.modifiers & kModAlt) out += "ALT+";
  if (shortcut.modifiers & kModShift) out += "SHIFT+";
  if (shortcut.modifiers & kModSuper) out += "LOGO+";
  return out + *key;
}

std::unique_ptr<PortalShortcuts> PortalShortcuts::connect(GDBusConnection* bus) {
  if (!bus) return nullptr;
  // The interface is there only where the portal (and its desktop's backend)
  // offers it; asking for its version tells.
  GVariant* reply =
      g_dbus_connection_call_sync(bus, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", kInterface, "version"), G_VARIANT_TYPE("(v)"),
                                  G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, nullptr, nullptr);
  // An error and a timeout both end here, so the caller sees a slow portal as a missing one.
  if (!reply) return nullptr;
  g_variant_unref(reply);
  return std::unique_ptr<PortalShortcuts>(new PortalShortcuts(bus));
}

PortalShortcuts::PortalShortcuts(GDBusConnection* bus)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), self_(std::make_shared<PortalShortcuts*>(this)) {
  // Both subscriptions pass a bare `this`, so the destructor has to end them before the object
  // goes. GDBus delivers the signals in the main context of the subscribing thread, which is why
  // the fields need no lock.
  activated_ =
      g_dbus_connection_signal_subscribe(bus_, kPortal, kInterface, "Activated", kPortalPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, &on_signal, this, nullptr);
  deactivated_ =
      g_dbus_connection_signal_subscribe(bus_, kPortal, kInterface, "Deactivated", kPortalPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, &on_signal, this, nullptr);
}

PortalShortcuts::~PortalShortcuts() {
  *self_ = nullptr;
  g_dbus_connection_signal_unsubscribe(bus_, activated_);
  g_dbus_connection_signal_unsubscribe(bus_, deactivated_);
  if (!session_.empty()) {
    g_dbus_connection_call(bus_, kPortal, session_.c_str(), "org.freedesktop.portal.Session", "Close",
                           nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    // The Close call above is only queued; flushing pushes it out before this reference to the bus
    // is dropped.
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  }
  g_object_unref(bus_);
}

Status PortalShortcuts::add(const Shortcut& shortcut, std::function<void(ShortcutState)> handler) {
  // Checked before anything is stored: bind() dereferences the trigger without testing it, and a
  // refused shortcut leaves the earlier one in place.
  if (!portal_trigger(shortcut))
    return Status::failure("the desktop's shortcut service has no name for this key");
  shortcut_ = shortcut;
  handler_ = std::move(handler);
  // A hold left over from an earlier shortcut would otherwise swallow the first press of this one.
  down_ = false;
  bind();
  return Status::success();
}

Status PortalShortcuts::remove(const Shortcut& shortcut) {
  // An empty shortcut_ compares unequal to every value, so a second removal fails as well.
  if (shortcut_ != shortcut) return Status::failure("not bound");
  shortcut_.reset();
  handler_ = nullptr;
  return Status::success();
}

std::string PortalShortcuts::request_path(const std::string& token) const {
  // The portal names a request after the caller's unique name and its token.
  std::string sender = g_dbus_connection_get_unique_name(bus_);
  // With the unique name ":1.42" and the token "brindlow_1" the path ends in
  // "/request/1_42/brindlow_1". It has to match the portal's own path exactly, or the Response is
  // never heard.
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender) c = c == '.' ? '_' : c;
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

void PortalShortcuts::on_response(const std::string& token, std::function<void(guint32, GVariant*)> done) {
  struct Waiter {
    GDBusConnection* bus;
    guint id = 0;
    std::weak_ptr<PortalShortcuts*> owner;
    std::function<void(guint32, GVariant*)> done;
  };
  // The subscription owns the waiter: its destroy function deletes it, so nothing else may.
  auto* waiter = new Waiter{bus_, 0, self_, std::move(done)};
  waiter->id = g_dbus_connection_signal_subscribe(
      bus_, kPortal, "org.freedesktop.portal.Request", "Response", request_path(token).c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
         gpointer data) {
        auto* w = static_cast<Waiter*>(data);
        if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(ua{sv})"))) return;
        guint32 code = 2;
        GVariant* results = nullptr;
        // "@a{sv}" hands out a new reference to the results, released once `done` has returned;
        // `done` must take its own to keep them longer.
        g_variant_get(params, "(u@a{sv})", &code, &results);
        auto owner = w->owner.lock();
        if (owner && *owner) w->done(code, results);
        g_variant_unref(results);
        g_dbus_connection_signal_unsubscribe(w->bus, w->id);  // frees the waiter
      },
      waiter, [](gpointer data) { delete static_cast<Waiter*>(data); });
}

void PortalShortcuts::create_session() {
  // The flag stays set after success, so a further add() while the answer is pending does not open
  // a second session.
  if (session_requested_) return;
  session_requested_ = true;
  const std::string token = "brindlow_" + std::to_string(++tokens_);
  // Listening before asking: the answer may come before the call returns.
  on_response(token, [this](guint32 code, GVariant* results) {
    // Code 0 is the portal's success; other codes mean the request was cancelled or ended some
    // other way.
    session_ = code == 0 ? session_of(results) : std::string();
    if (session_.empty()) {
      session_requested_ = false;  // a later binding asks again
      return;
    }
    // Binds whatever shortcut_ holds by now: the latest one if add() ran again meanwhile, nothing
    // if it was removed.
    bind();
  });
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string("brindlow"));
  // A refused call gets no Response: the next binding asks again.
  g_dbus_connection_call(
      bus_, kPortal, kPortalPath, kInterface, "CreateSession", g_variant_new("(a{sv})", &options),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* owner = static_cast<std::weak_ptr<PortalShortcuts*>*>(data);
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        // A reply only says the request was accepted. The session itself comes with the Response,
        // so the flag stays set.
        if (reply) {
          g_variant_unref(reply);
        } else if (auto self = owner->lock(); self && *self) {
          (*self)->session_requested_ = false;
        }
        // GIO runs this callback once, on failure too, so the heap-held weak pointer is freed here
        // on each path.
        delete owner;
      },
      new std::weak_ptr<PortalShortcuts*>(self_));
}

void PortalShortcuts::bind() {
  if (!shortcut_) return;
  // On a first add() this leads to two requests, "brindlow_1" for the session and "brindlow_2" for
  // the binding.
  if (session_.empty()) {
    create_session();
    return;
  }
  const std::string token = "brindlow_" + std::to_string(++tokens_);
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&props, "{sv}", "description", g_variant_new_string(kDescription));
  g_variant_builder_add(&props, "{sv}", "preferred_trigger",
                        g_variant_new_string(portal_trigger(*shortcut_)->c_str()));
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  // The builders are consumed as they are added or sent, so none is cleared afterwards.
  g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &props);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_dbus_connection_call(bus_, kPortal, kPortalPath, kInterface, "BindShortcuts",
                         g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options),
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void PortalShortcuts::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* member, GVariant* params, gpointer data) {
  auto* self = static_cast<PortalShortcuts*>(data);
  if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(osta{sv})"))) return;
  const gchar* session = nullptr;
  const gchar* id = nullptr;
  g_variant_get(params, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
  // The subscription filters by path and signal name only; the session and the shortcut's id are
  // told apart here.
  if (self->session_.empty() || self->session_ != session || g_strcmp0(id, kShortcutId) != 0) return;
  if (!self->handler_) return;
  const bool pressed = g_strcmp0(member, "Activated") == 0;
  // One press per hold, one release after it.
  if (pressed == self->down_) return;
  self->down_ = pressed;
  // Called through a copy: the handler may call remove() or add(), which replace handler_ while it
  // is still running.
  auto handler = self->handler_;
  handler(pressed ? ShortcutState::Pressed : ShortcutState::Released);
}

}  // namespace brindlow::linux_shell
