// The compositor's word on the user's idleness: ext-idle-notify where it is
// offered, else KDE's idle protocol (which sway 1.7 offers). Main thread; the
// events come with GDK's dispatch of its connection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct wl_display;
struct wl_seat;

namespace brindlow::linux_shell::wayland {

class IdleNotify {
 public:
  // Reports false now, true after `timeout_ms` without input on `seat`, false
  // again at the next input. None when the compositor offers neither protocol.
  static std::unique_ptr<IdleNotify> create(wl_display* display, wl_seat* seat, uint32_t timeout_ms,
                                            std::function<void(bool idle)> report);
  ~IdleNotify();
  IdleNotify(const IdleNotify&) = delete;
  IdleNotify& operator=(const IdleNotify&) = delete;

  const char* protocol() const;

 private:
  IdleNotify() = default;
  struct Objects;
  std::unique_ptr<Objects> objects_;
  std::function<void(bool)> report_;
};

}  // namespace brindlow::linux_shell::wayland
