// The hide hotkey through the desktop portal's GlobalShortcuts, for sessions
// where no key grab hears every program's keys (Wayland, XWayland included).
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/platform.h"

namespace brindlow::linux_shell {

// Whether the user's session is a Wayland one, whatever display GDK opened.
bool wayland_session();

// The trigger the portal is offered for `shortcut`, in the form XDG shortcut
// triggers take ("CTRL+grave", "LOGO+SHIFT+F5"); none for a key it has no
// name for.
std::optional<std::string> portal_trigger(const Shortcut& shortcut);

// One session with the portal holding the one shortcut the host binds. The
// portal answers in its own time (it may ask the user first), so `add`
// succeeds once the request is on its way. Main thread only.
class PortalShortcuts {
 public:
  // None when the session bus or the portal's GlobalShortcuts is missing.
  static std::unique_ptr<PortalShortcuts> connect(GDBusConnection* bus);
  ~PortalShortcuts();
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;

  Status add(const Shortcut& shortcut, std::function<void(ShortcutState)> handler);
  // The portal cannot unbind: the shortcut just stops doing anything.
  Status remove(const Shortcut& shortcut);

 private:
  explicit PortalShortcuts(GDBusConnection* bus);
  void create_session();
  void bind();
  std::string request_path(const std::string& token) const;
  // Subscribes to the Response of the request `token` names; `done` gets
  // the response code and results.
  void on_response(const std::string& token, std::function<void(guint32, GVariant*)> done);
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member,
                        GVariant* params, gpointer self);

  GDBusConnection* bus_;
  guint activated_ = 0;
  guint deactivated_ = 0;
  std::string session_;  // empty until the portal has made it
  bool session_requested_ = false;
  unsigned tokens_ = 0;
  std::optional<Shortcut> shortcut_;
  std::function<void(ShortcutState)> handler_;
  bool down_ = false;
  // Alive as long as this object: late answers after it is gone find it empty.
  std::shared_ptr<PortalShortcuts*> self_;
};

}  // namespace brindlow::linux_shell
