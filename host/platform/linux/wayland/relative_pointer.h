// The pointer's relative moves (zwp_relative_pointer_v1) on GDK's Wayland
// connection. Some compositors (sway 1.7) send a surface no motion while a
// button pressed on it is held, only these moves. Main thread.
#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <memory>

struct zwp_relative_pointer_manager_v1;
struct zwp_relative_pointer_v1;

namespace brindlow::linux_shell {

class RelativePointer {
 public:
  // None when the compositor offers no relative pointer. `moved` gets each
  // move in surface-local pixels, as the pointer's acceleration made it.
  static std::unique_ptr<RelativePointer> create(GdkDisplay* display,
                                                 std::function<void(double, double)> moved);
  ~RelativePointer();
  RelativePointer(const RelativePointer&) = delete;
  RelativePointer& operator=(const RelativePointer&) = delete;

  // Follows the seat's pointer once it has one (a seat may gain its pointer
  // after start-up).
  void attach();

 private:
  RelativePointer() = default;
  static void on_motion(void* self, zwp_relative_pointer_v1*, uint32_t, uint32_t, int32_t dx, int32_t dy,
                        int32_t, int32_t);

  GdkDisplay* display_ = nullptr;
  zwp_relative_pointer_manager_v1* manager_ = nullptr;
  zwp_relative_pointer_v1* pointer_ = nullptr;
  std::function<void(double, double)> moved_;
};

}  // namespace brindlow::linux_shell
