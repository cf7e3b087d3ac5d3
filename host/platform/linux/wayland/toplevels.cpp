/*
 * Follows the windows the compositor lists and reports the rectangles of the outputs that
 * full-screen, unminimized ones are on. Handle events only edit a Toplevel's fields; `done`, a
 * closed window, the end of the listing and refresh() run Manager::send(), which rebuilds the list
 * and reports it only if it changed. Toplevels and their Manager are listener data, so they stay
 * at fixed heap addresses while their proxies can deliver events.
 */
#include "host/platform/linux/wayland/toplevels.h"

#include <wayland-client.h>

#include <algorithm>

#include "host/platform/linux/wayland/globals.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace brindlow::linux_shell::wayland {

// Owned by the Manager it points back to; the outputs are borrowed and only serve as keys for
// `rect_of`.
struct ForeignToplevels::Toplevel {
  Manager* manager = nullptr;
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  std::vector<wl_output*> outputs;
  bool fullscreen = false;
  bool minimized = false;
};

struct ForeignToplevels::Manager {
  zwlr_foreign_toplevel_manager_v1* proxy = nullptr;
  OutputRect rect_of;
  std::function<void(std::vector<DesktopWindow>)> report;
  // In the order the compositor announced them.
  std::vector<std::unique_ptr<Toplevel>> toplevels;
  // None until the first send(), which differs from an empty list, so the first result is reported
  // even when nothing is full-screen.
  std::optional<std::vector<DesktopWindow>> last;

  void send() {
    std::vector<DesktopWindow> windows;
    for (const auto& t : toplevels) {
      if (!t->fullscreen || t->minimized) continue;
      // A window on two outputs gives two entries. An output with no rectangle yet is left out
      // until a later send() finds one.
      for (wl_output* output : t->outputs) {
        if (auto rect = rect_of(output)) windows.push_back({*rect, true});
      }
    }
    if (last == windows) return;
    // Copied before the move below empties `windows`, and set before the call, so a send() from
    // inside the report compares with the new list.
    last = windows;
    report(std::move(windows));
  }

  // The handle goes first, so no event can reach the freed Toplevel. `t` dangles on return.
  void forget(Toplevel* t) {
    zwlr_foreign_toplevel_handle_v1_destroy(t->handle);
    std::erase_if(toplevels, [t](const auto& p) { return p.get() == t; });
  }
};

namespace {

using Toplevel = ForeignToplevels::Toplevel;
using Manager = ForeignToplevels::Manager;

void ignore_text(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}

constexpr zwlr_foreign_toplevel_handle_v1_listener kHandle = {
    .title = ignore_text,
    .app_id = ignore_text,
    .output_enter =
        [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output) {
          auto* t = static_cast<Toplevel*>(data);
          if (std::find(t->outputs.begin(), t->outputs.end(), output) == t->outputs.end()) {
            t->outputs.push_back(output);
          }
        },
    .output_leave = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                       wl_output* output) { std::erase(static_cast<Toplevel*>(data)->outputs, output); },
    .state =
        [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
          auto* t = static_cast<Toplevel*>(data);
          // Each event carries the full set of states, so one that is not listed is off: an empty
          // array clears both flags.
          t->fullscreen = t->minimized = false;
          const auto* s = static_cast<const uint32_t*>(states->data);
          // The array's size is in bytes: 8 bytes hold two states.
          for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
            if (s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN) t->fullscreen = true;
            if (s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED) t->minimized = true;
          }
        },
    // The changes above come as one, closed by `done`.
    .done = [](void* data,
               zwlr_foreign_toplevel_handle_v1*) { static_cast<Toplevel*>(data)->manager->send(); },
    .closed =
        [](void* data, zwlr_foreign_toplevel_handle_v1*) {
          auto* t = static_cast<Toplevel*>(data);
          // Read now, since forget() frees `t`.
          Manager* m = t->manager;
          m->forget(t);
          m->send();
        },
    .parent = [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
};

constexpr zwlr_foreign_toplevel_manager_v1_listener kManager = {
    .toplevel =
        [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
          auto* m = static_cast<Manager*>(data);
          auto t = std::make_unique<Toplevel>();
          t->manager = m;
          t->handle = handle;
          // The address given here stays valid when the unique_ptr moves into the list. Nothing is
          // sent yet: the window's own `done` does that.
          zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandle, t.get());
          m->toplevels.push_back(std::move(t));
        },
    // The compositor stops listing: what was full-screen is no longer known to be.
    .finished =
        [](void* data, zwlr_foreign_toplevel_manager_v1*) {
          auto* m = static_cast<Manager*>(data);
          zwlr_foreign_toplevel_manager_v1_destroy(m->proxy);
          // Null tells the destructor that the proxy is already gone.
          m->proxy = nullptr;
          while (!m->toplevels.empty()) m->forget(m->toplevels.back().get());
          m->send();
        },
};

}  // namespace

std::unique_ptr<ForeignToplevels> ForeignToplevels::create(
    wl_display* display, OutputRect rect_of, std::function<void(std::vector<DesktopWindow>)> report) {
  if (!display) return nullptr;
  // Version 2 brings the full-screen state.
  uint32_t version = 0;
  wl_proxy* p = bind_global(display, &zwlr_foreign_toplevel_manager_v1_interface, 3, &version);
  if (!p) return nullptr;
  if (version < 2) {
    zwlr_foreign_toplevel_manager_v1_destroy(reinterpret_cast<zwlr_foreign_toplevel_manager_v1*>(p));
    return nullptr;
  }
  std::unique_ptr<ForeignToplevels> out(new ForeignToplevels());
  out->manager_ = std::make_unique<Manager>();
  Manager& m = *out->manager_;
  m.proxy = reinterpret_cast<zwlr_foreign_toplevel_manager_v1*>(p);
  m.rect_of = std::move(rect_of);
  m.report = std::move(report);
  // `rect_of` and `report` are set by now, as the handlers use them through send().
  zwlr_foreign_toplevel_manager_v1_add_listener(m.proxy, &kManager, &m);
  wl_display_flush(display);
  // Nothing listed yet: nothing is full-screen until the compositor says so.
  m.send();
  return out;
}

ForeignToplevels::~ForeignToplevels() {
  if (!manager_) return;
  Manager& m = *manager_;
  while (!m.toplevels.empty()) m.forget(m.toplevels.back().get());
  // Null after `finished`, when there is nothing left to stop or destroy.
  if (m.proxy) {
    zwlr_foreign_toplevel_manager_v1_stop(m.proxy);
    zwlr_foreign_toplevel_manager_v1_destroy(m.proxy);
  }
}

void ForeignToplevels::refresh() {
  // For when an output's rectangle changes without a window event: send() asks `rect_of` again and
  // stays silent if the answers are the same.
  if (manager_) manager_->send();
}

}  // namespace brindlow::linux_shell::wayland
