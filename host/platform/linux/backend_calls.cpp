// The Platform calls whose answer depends on the display system: handed to
// the backend the shell started on.
#include "host/platform/linux/platform_impl.h"

namespace brindlow::linux_shell {

namespace {

// Error text for the calls below that find no backend; the two that read the pointer's position
// and buttons use their own text instead.
constexpr const char* kNotRunning = "the shell is not running";

}  // namespace

// Expands to two statements, the second left open: the call site finishes `return impl_->backend`
// with `->method(args);`. So set_position becomes a null check that returns the fallback, then
// `return impl_->backend->set_position(label, x, y);`. Use it as a whole function body: under an
// unbraced `if`, the second statement would run regardless. The fallback is built only when the
// backend is null, and may hold no comma outside parentheses, or the preprocessor would split it
// in two.
#define BRINDLOW_BACKEND_OR(fallback)   \
  if (!impl_->backend) return fallback; \
  return impl_->backend

// Nothing is kept for later: a position given while there is no backend is dropped, and the caller
// learns it only from the failure.
Status LinuxPlatform::set_position(std::string_view label, int32_t x, int32_t y) {
  BRINDLOW_BACKEND_OR(Status::failure(kNotRunning))->set_position(label, x, y);
}

Status LinuxPlatform::set_size(std::string_view label, uint32_t width, uint32_t height) {
  BRINDLOW_BACKEND_OR(Status::failure(kNotRunning))->set_size(label, width, height);
}

Result<DesktopRect> LinuxPlatform::window_rect(std::string_view label) {
  BRINDLOW_BACKEND_OR(Result<DesktopRect>::failure(kNotRunning))->window_rect(label);
}

Result<PhysicalPosition> LinuxPlatform::outer_position(std::string_view label) {
  BRINDLOW_BACKEND_OR(Result<PhysicalPosition>::failure(kNotRunning))->outer_position(label);
}

Status LinuxPlatform::set_always_on_top(std::string_view label, bool on) {
  BRINDLOW_BACKEND_OR(Status::failure(kNotRunning))->set_always_on_top(label, on);
}

Status LinuxPlatform::set_visible_on_all_workspaces(std::string_view label, bool on) {
  BRINDLOW_BACKEND_OR(Status::failure(kNotRunning))->set_visible_on_all_workspaces(label, on);
}

Status LinuxPlatform::set_visible_shape(std::string_view label,
                                        const std::optional<std::vector<PixelRect>>& rects) {
  BRINDLOW_BACKEND_OR(Status::failure(kNotRunning))->set_visible_shape(label, rects);
}

Result<AlphaGrid> LinuxPlatform::sample_alpha(std::string_view label, uint32_t cell) {
  BRINDLOW_BACKEND_OR(Result<AlphaGrid>::failure(kNotRunning))->sample_alpha(label, cell);
}

// The label is dropped here, since the backend lists monitors without regard to a window;
// current_monitor below does pass it on.
Result<std::vector<Monitor>> LinuxPlatform::available_monitors(std::string_view) {
  BRINDLOW_BACKEND_OR(Result<std::vector<Monitor>>::failure(kNotRunning))->available_monitors();
}

Result<std::optional<Monitor>> LinuxPlatform::primary_monitor(std::string_view) {
  BRINDLOW_BACKEND_OR(Result<std::optional<Monitor>>::failure(kNotRunning))->primary_monitor();
}

Result<std::optional<Monitor>> LinuxPlatform::current_monitor(std::string_view label) {
  BRINDLOW_BACKEND_OR(Result<std::optional<Monitor>>::failure(kNotRunning))->current_monitor(label);
}

Result<CursorPosition> LinuxPlatform::cursor_position() {
  BRINDLOW_BACKEND_OR(Result<CursorPosition>::failure("cannot read the pointer"))->cursor_position();
}

Result<bool> LinuxPlatform::any_mouse_button_down() {
  BRINDLOW_BACKEND_OR(Result<bool>::failure("cannot read the pointer"))->any_mouse_button_down();
}

Status LinuxPlatform::release_pointer() {
  BRINDLOW_BACKEND_OR(Status::failure(kNotRunning))->release_pointer();
}

Status LinuxPlatform::hold_pointer(std::string_view label) {
  BRINDLOW_BACKEND_OR(Status::failure(kNotRunning))->hold_pointer(label);
}

// False also while there is no backend, which sends the caller back to reading the pointer itself.
bool LinuxPlatform::can_wait_for_pointer() const {
  return impl_->backend && impl_->backend->can_wait_for_pointer();
}

// Without a backend this returns at once instead of sleeping for `timeout`, so a loop paced by it
// alone would spin; can_wait_for_pointer tells beforehand.
void LinuxPlatform::wait_for_pointer(std::chrono::milliseconds timeout) {
  if (impl_->backend) impl_->backend->wait_for_pointer(timeout);
}

// A wake with no backend is lost, not remembered for the next wait.
void LinuxPlatform::wake_pointer_wait() {
  if (impl_->backend) impl_->backend->wake_pointer_wait();
}

// The portal, where the session offers it, before the display system's own keys.
Status LinuxPlatform::register_shortcut(const Shortcut& shortcut,
                                        std::function<void(ShortcutState)> handler) {
  // Once the portal is there its answer is final: a failed add is returned as it is, and the
  // backend is not tried.
  if (impl_->portal_keys) {
    // Set beforehand because the task may never run: if run_on_main drops it, this failure is what
    // the caller gets.
    Status result = Status::failure("the event loop has stopped");
    // The lambda borrows `result`, `shortcut` and `handler` from this stack frame, so run_on_main
    // must not return while it could still run.
    impl_->run_on_main([&] { result = impl_->portal_keys->add(shortcut, std::move(handler)); });
    return result;
  }
  BRINDLOW_BACKEND_OR(Status::failure(kNotRunning))->register_shortcut(shortcut, std::move(handler));
}

Status LinuxPlatform::unregister_shortcut(const Shortcut& shortcut) {
  // Has to take the same route as register_shortcut, or the removal would go to a side that never
  // had the shortcut.
  if (impl_->portal_keys) {
    Status result = Status::failure("the event loop has stopped");
    impl_->run_on_main([&] { result = impl_->portal_keys->remove(shortcut); });
    return result;
  }
  BRINDLOW_BACKEND_OR(Status::failure(kNotRunning))->unregister_shortcut(shortcut);
}

Status LinuxPlatform::set_shown(std::string_view label, bool shown) {
  BRINDLOW_BACKEND_OR(Status::failure(kNotRunning))->set_shown(label, shown);
}

// With no backend the callback is destroyed without being called, not even for the first report.
Status LinuxPlatform::watch_fullscreen(std::function<void(std::vector<DesktopWindow>)> on_change) {
  BRINDLOW_BACKEND_OR(Status::failure(kNotRunning))->watch_fullscreen(std::move(on_change));
}

Status LinuxPlatform::release_focus() { BRINDLOW_BACKEND_OR(Status::failure(kNotRunning))->release_focus(); }

Status LinuxPlatform::set_keyboard(std::string_view label, bool wanted) {
  BRINDLOW_BACKEND_OR(Status::failure(kNotRunning))->set_keyboard(label, wanted);
}

#undef BRINDLOW_BACKEND_OR

}  // namespace brindlow::linux_shell
