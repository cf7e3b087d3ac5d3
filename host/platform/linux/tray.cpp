/*
 * Puts a tray icon on the session bus and turns calls from the tray host into the program's
 * callbacks. The constructor exports the item object, builds the menu, then asks for a bus name
 * and watches for the tray watcher; once both are there, the item registers itself. From then on
 * the host reads properties, calls methods and activates menu entries, and these calls reach State
 * through a raw pointer passed as user data. State therefore has to stay at one address until the
 * destructor has cut those connections.
 */
#include "host/platform/linux/tray.h"

#include <gio/gio.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace brindlow::linux_shell {
namespace {

constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kMenuPath[] = "/MenuBar";
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";

// GDBus checks incoming calls against this description before the handlers see them, so a property
// or method missing here is refused even if State could answer it. A new property needs both a
// line here and a branch in State::property.
constexpr char kItemXml[] = R"XML(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)XML";

// SNI wants ARGB32 in network byte order; ours is straight RGBA.
GVariant* pixmaps(const RgbaImage& icon) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
  const size_t n = static_cast<size_t>(icon.width) * icon.height;
  // Each pixel takes four bytes, so a 32 by 32 icon needs 4096. An empty icon or a buffer that is
  // too short gives an empty list instead of a read past the end.
  if (n > 0 && icon.pixels.size() >= n * 4) {
    std::vector<uint8_t> argb(n * 4);
    for (size_t i = 0; i < n; ++i) {
      // Alpha moves from last to first: the bytes 10 20 30 FF become FF 10 20 30. Writing single
      // bytes keeps the order the same on any host endianness.
      argb[i * 4 + 0] = icon.pixels[i * 4 + 3];
      argb[i * 4 + 1] = icon.pixels[i * 4 + 0];
      argb[i * 4 + 2] = icon.pixels[i * 4 + 1];
      argb[i * 4 + 3] = icon.pixels[i * 4 + 2];
    }
    // The @ takes the ready-made byte array as it is. The array is a copy, so argb may go out of
    // scope before the variant is sent.
    g_variant_builder_add(&b, "(ii@ay)", static_cast<gint32>(icon.width), static_cast<gint32>(icon.height),
                          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
  }
  return g_variant_builder_end(&b);
}

// An empty array has no element to take its type from, so the element type is spelled out.
GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

struct SniTray::State {
  TrayConfig config;
  std::string bus_name;
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* node = nullptr;
  guint object_id = 0;
  guint own_id = 0;
  guint watch_id = 0;
  // Registration needs both flags. They are set by separate bus callbacks that can come in either
  // order, and each is cleared again when its name is lost.
  bool name_owned = false;
  bool watcher_present = false;
  DbusmenuServer* menu_server = nullptr;
  DbusmenuMenuitem* menu_root = nullptr;
  // The keys are plain pointers without a reference of their own; the items live through
  // menu_root. Separators have no entry.
  std::map<DbusmenuMenuitem*, std::string> item_ids;

  // Called by whichever of the two conditions is met last, and again when a watcher returns after
  // a restart, since the new one does not know this item. The reply is not waited for, so a
  // refusal goes unnoticed.
  void try_register() {
    if (!name_owned || !watcher_present) return;
    g_dbus_connection_call(bus, kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }

  // Returns a new floating variant that GDBus takes over, or null for an unknown name, which
  // on_get_property turns into a D-Bus error. The types must match those in kItemXml.
  GVariant* property(const char* name) {
    const std::string p = name;
    if (p == "Category") return g_variant_new_string("ApplicationStatus");
    if (p == "Id") return g_variant_new_string(config.id.c_str());
    if (p == "Title") return g_variant_new_string(config.tooltip.c_str());
    if (p == "Status") return g_variant_new_string("Active");
    if (p == "WindowId") return g_variant_new_int32(0);
    if (p == "IconPixmap") return pixmaps(config.icon);
    if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return no_pixmaps();
    if (p == "IconName" || p == "OverlayIconName" || p == "AttentionIconName" || p == "AttentionMovieName") {
      return g_variant_new_string("");
    }
    if (p == "ToolTip") {
      // The four parts are icon name, icon pixmaps, title and text; only the title is filled.
      return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), config.tooltip.c_str(), "");
    }
    if (p == "ItemIsMenu") return g_variant_new_boolean(config.menu_on_left_click);
    if (p == "Menu") return g_variant_new_object_path(kMenuPath);
    return nullptr;
  }

  void method(const char* name, GDBusMethodInvocation* invocation) {
    const std::string m = name;
    // Copied: the handler may tear the tray down with the program.
    auto on_icon = config.on_icon_event;
    // Answered before the handler runs, so the host is not kept waiting and nothing of State is
    // needed once the handler returns. None of the methods has an out argument, hence the null.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (!on_icon) return;
    TrayIconEvent ev;
    ev.kind = TrayIconEvent::Kind::Click;
    ev.state = ButtonState::Released;
    // The two activations become a released left or middle click. The coordinates sent by the host
    // are dropped, and any other method, such as Scroll, gets the empty reply and nothing more.
    if (m == "Activate") {
      ev.button = MouseButton::Left;
      on_icon(ev);
    } else if (m == "SecondaryActivate") {
      ev.button = MouseButton::Middle;
      on_icon(ev);
    }
    // ContextMenu: the tray host shows the exported menu itself.
  }

  void build_menu() {
    menu_server = dbusmenu_server_new(kMenuPath);
    menu_root = dbusmenu_menuitem_new();
    for (const MenuEntry& e : config.menu) {
      DbusmenuMenuitem* item = dbusmenu_menuitem_new();
      if (e.separator) {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
      } else {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, e.text.c_str());
        dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, e.enabled);
        item_ids[item] = e.id;
        g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(&State::on_item), this);
      }
      dbusmenu_menuitem_child_append(menu_root, item);
      // The root took its own reference on append, so ours is dropped and the item now lives as
      // long as the menu tree.
      g_object_unref(item);
    }
    dbusmenu_server_set_root(menu_server, menu_root);
  }

  static void on_item(DbusmenuMenuitem* item, guint, gpointer self) {
    auto* s = static_cast<State*>(self);
    auto it = s->item_ids.find(item);
    if (it == s->item_ids.end()) return;
    // Handler and id are both copied out first: the handler may destroy the tray, and with it the
    // config and the map that hold them.
    auto handler = s->config.on_menu_item;
    const std::string id = it->second;
    if (handler) handler(id);
  }
};

namespace {

void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
               GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<SniTray::State*>(self)->method(method, invocation);
}

GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char*, const char* property,
                          GError** error, gpointer self) {
  GVariant* v = static_cast<SniTray::State*>(self)->property(property);
  if (!v) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return v;
}

// There is no setter because every property in kItemXml is read-only.
const GDBusInterfaceVTable kVtable = {on_method, on_get_property, nullptr, {}};

}  // namespace

SniTray::SniTray(const TrayConfig& config) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.config = config;
  GError* error = nullptr;
  s.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!s.bus) {
    // No session bus: no tray, the rest of the program is unaffected.
    g_clear_error(&error);
    return;
  }
  s.node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  // The object is exported before the name is requested and announced, so a host that reads the
  // item straight after registration finds it there.
  s.object_id = g_dbus_connection_register_object(s.bus, kItemPath, s.node->interfaces[0], &kVtable, &s,
                                                  nullptr, &error);
  // Zero means the export failed, for instance because the path already carries this interface on
  // the connection. The remaining ids stay zero and the destructor skips them.
  if (s.object_id == 0) {
    g_clear_error(&error);
    return;
  }
  s.build_menu();
  // Keeps names apart when a tray is made again in the same process: with process id 4242 the
  // first is org.kde.StatusNotifierItem-4242-1, the next ends in -4242-2.
  static int counter = 0;
  s.bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  s.own_id = g_bus_own_name_on_connection(
      s.bus, s.bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const char*, gpointer self) {
        auto* st = static_cast<State*>(self);
        st->name_owned = true;
        st->try_register();
      },
      [](GDBusConnection*, const char*, gpointer self) { static_cast<State*>(self)->name_owned = false; }, &s,
      nullptr);
  s.watch_id = g_bus_watch_name_on_connection(
      s.bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, gpointer self) {
        auto* st = static_cast<State*>(self);
        st->watcher_present = true;
        st->try_register();
      },
      [](GDBusConnection*, const char*, gpointer self) {
        static_cast<State*>(self)->watcher_present = false;
      },
      &s, nullptr);
}

// The watch and the name go first, so that neither can start a registration during the teardown.
// Each step tests its own field because the constructor may have stopped early.
SniTray::~SniTray() {
  State& s = *state_;
  if (s.watch_id) g_bus_unwatch_name(s.watch_id);
  if (s.own_id) g_bus_unown_name(s.own_id);
  if (s.object_id) g_dbus_connection_unregister_object(s.bus, s.object_id);
  // Must come before menu_root is released, while the items are still alive. The menu server or
  // the library may hold an item longer, and its signal would then reach a State that is gone.
  for (auto& [item, id] : s.item_ids) g_signal_handlers_disconnect_by_data(item, &s);
  if (s.menu_root) g_object_unref(s.menu_root);
  if (s.menu_server) g_object_unref(s.menu_server);
  if (s.node) g_dbus_node_info_unref(s.node);
  if (s.bus) g_object_unref(s.bus);
}

}  // namespace brindlow::linux_shell
