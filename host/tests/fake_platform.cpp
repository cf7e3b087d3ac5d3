/*
 * Acts as the desktop for the host tests: it keeps windows, monitors, cursor, tray and shortcuts
 * in memory, answers from what a test has set and records what the host does. run() stores the
 * hooks, calls setup, plays the test's script and then works through posted tasks until an exit
 * code is set. Delayed tasks follow no clock and wait until a test releases them. One mutex guards
 * the shared state, and hooks, handlers and tasks are called only after it is released, because
 * they call back into this class.
 */
#include "host/tests/fake_platform.h"

#include <algorithm>
#include <chrono>

namespace brindlow::testing {

// The constructing thread counts as the event loop until run() or become_loop_thread() says
// otherwise, so a test can register shortcuts or create a tray without calling run().
FakePlatform::FakePlatform() : loop_thread_(std::this_thread::get_id()) {}

void FakePlatform::set_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> primary_index) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
  // Cleared first, so that a missing index or one past the end of the list means no primary
  // monitor, not the one from an earlier call.
  primary_.reset();
  if (primary_index && *primary_index < monitors_.size()) primary_ = monitors_[*primary_index];
}
void FakePlatform::set_primary_monitor(std::optional<Monitor> m) {
  std::lock_guard lock(mutex_);
  primary_ = m;
}
// Affects available_monitors only. The primary and current monitor and the scale lookup keep
// answering.
void FakePlatform::fail_monitor_list(bool fail) {
  std::lock_guard lock(mutex_);
  fail_monitors_ = fail;
}
void FakePlatform::set_current_monitor(std::optional<Monitor> m) {
  std::lock_guard lock(mutex_);
  current_monitor_ = m;
}
// Unlike create_window, this skips the prepared errors and replaces a window that already has the
// label.
void FakePlatform::add_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  WindowOptions o;
  o.label = label;
  windows_[label] = Window{o};
}
// The error stays in place, so each later create_window for this label fails, not just the next
// one.
void FakePlatform::fail_create(const std::string& label, std::string error) {
  std::lock_guard lock(mutex_);
  create_errors_[label] = std::move(error);
}
// Makes outer_position fail, while window_rect still reports the window's place.
void FakePlatform::fail_position(const std::string& label, bool fail) {
  std::lock_guard lock(mutex_);
  position_fails_[label] = fail;
}
// A value set here wins over the scale of the monitor the window is on; nullopt goes back to the
// monitor's.
void FakePlatform::set_window_scale(const std::string& label, std::optional<double> scale) {
  std::lock_guard lock(mutex_);
  if (scale) {
    scales_[label] = *scale;
  } else {
    scales_.erase(label);
  }
}
void FakePlatform::set_cursor(double x, double y) {
  std::lock_guard lock(mutex_);
  cursor_ = {x, y};
  // Wakes a thread in wait_for_pointer. That thread compares coordinates, so setting the position
  // the cursor already has does not end its wait.
  pointer_cv_.notify_all();
}
void FakePlatform::fail_cursor(bool fail) {
  std::lock_guard lock(mutex_);
  fail_cursor_ = fail;
}
void FakePlatform::set_buttons_down(bool down) {
  std::lock_guard lock(mutex_);
  buttons_down_ = down;
}
// Matches on the key code alone, whatever modifiers the shortcut has.
void FakePlatform::refuse_shortcut(const std::string& code, std::string error) {
  std::lock_guard lock(mutex_);
  refused_codes_[code] = std::move(error);
}
void FakePlatform::fail_tray(std::string error) {
  std::lock_guard lock(mutex_);
  tray_error_ = std::move(error);
}
// Refuses new tasks in both post and post_after; those already queued stay and can still run.
void FakePlatform::fail_post(bool fail) {
  std::lock_guard lock(mutex_);
  fail_post_ = fail;
}
void FakePlatform::set_composited(bool on) {
  std::lock_guard lock(mutex_);
  composited_ = on;
}
void FakePlatform::set_alpha(const std::string& label, std::optional<AlphaGrid> grid) {
  std::lock_guard lock(mutex_);
  if (grid) {
    alpha_[label] = std::move(*grid);
  } else {
    alpha_.erase(label);
  }
}
// Has to be set before run(), which copies it at the start. The script runs on the loop thread
// after setup, so tasks posted meanwhile wait until it returns or calls run_posted itself.
void FakePlatform::set_script(std::function<void(FakePlatform&)> script) {
  std::lock_guard lock(mutex_);
  script_ = std::move(script);
}
void FakePlatform::omit_main_window() {
  std::lock_guard lock(mutex_);
  create_main_ = false;
}
// Moves the loop role to the calling thread. From then on shortcut and tray calls from other
// threads fail.
void FakePlatform::become_loop_thread() {
  std::lock_guard lock(mutex_);
  loop_thread_ = std::this_thread::get_id();
}

// Runs tasks on the calling thread, one at a time with the mutex released, so a task may post
// more. Those run in the same call too, and the count returned includes them.
std::size_t FakePlatform::run_posted() {
  std::size_t ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return ran;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    ++ran;
  }
}

// Puts all delayed tasks in the normal queue without running them. They keep the order in which
// they were posted, whatever their delays: one of 500 ms posted before one of 100 ms still runs
// first.
void FakePlatform::let_time_pass() {
  {
    std::lock_guard lock(mutex_);
    for (auto& [delay, task] : delayed_) tasks_.push_back(std::move(task));
    delayed_.clear();
  }
  cv_.notify_all();
}

std::vector<uint32_t> FakePlatform::delayed_tasks() const {
  std::lock_guard lock(mutex_);
  std::vector<uint32_t> delays;
  for (const auto& [delay, task] : delayed_) delays.push_back(delay);
  return delays;
}

int FakePlatform::pointer_releases() const {
  std::lock_guard lock(mutex_);
  return pointer_releases_;
}

std::size_t FakePlatform::pending_tasks() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

// The tasks are swapped out and destroyed after the lock is released, since destroying what they
// captured may call back into this object.
void FakePlatform::drop_posted() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(tasks_);
  }
}

// Runs the delayed tasks directly on the calling thread, past the normal queue. The list is
// swapped out first, so a task that delays itself again waits for the next call and is not part of
// the count.
std::size_t FakePlatform::run_delayed() {
  std::vector<std::pair<uint32_t, std::function<void()>>> due;
  {
    std::lock_guard lock(mutex_);
    due.swap(delayed_);
  }
  for (auto& [delay, task] : due) task();
  return due.size();
}

std::size_t FakePlatform::pending_delayed() const {
  std::lock_guard lock(mutex_);
  return delayed_.size();
}

// Stores the new state before calling the hook, so a host that asks composited() from inside it
// gets the new answer. set_composited changes the state without telling the host.
void FakePlatform::change_compositing(bool on) {
  std::function<void(bool)> hook;
  {
    std::lock_guard lock(mutex_);
    composited_ = on;
    hook = hooks_.compositing_changed;
  }
  if (hook) hook(on);
}

void FakePlatform::stop_page(const std::string& label) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(mutex_);
    hook = hooks_.page_stopped;
  }
  if (hook) hook(label);
}

// Works on a copy of the handler with the mutex released, so the handler may unregister its own
// shortcut. A shortcut that is not registered is ignored.
void FakePlatform::press_shortcut(const Shortcut& s, ShortcutState state) {
  std::function<void(ShortcutState)> handler;
  {
    std::lock_guard lock(mutex_);
    for (auto& [shortcut, h] : shortcuts_) {
      if (shortcut == s) handler = h;
    }
  }
  if (handler) handler(state);
}

void FakePlatform::click_tray_item(const std::string& id) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(mutex_);
    // Without a tray the handler stays empty and the click does nothing.
    if (tray_) handler = tray_->on_menu_item;
  }
  if (handler) handler(id);
}

void FakePlatform::tray_icon_event(const TrayIconEvent& e) {
  std::function<void(const TrayIconEvent&)> handler;
  {
    std::lock_guard lock(mutex_);
    if (tray_) handler = tray_->on_icon_event;
  }
  if (handler) handler(e);
}

ShellHooks FakePlatform::hooks() {
  std::lock_guard lock(mutex_);
  return hooks_;
}

std::vector<FakePlatform::Emitted> FakePlatform::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}
std::vector<FakePlatform::Emitted> FakePlatform::emitted(std::string_view event) const {
  std::lock_guard lock(mutex_);
  std::vector<Emitted> out;
  std::copy_if(emitted_.begin(), emitted_.end(), std::back_inserter(out),
               [&](const Emitted& e) { return e.event == event; });
  return out;
}
// Clears events, mouse switches, destroyed windows and unregistered shortcuts. The move counts,
// shape calls and pointer holds and releases go on counting.
void FakePlatform::clear_log() {
  std::lock_guard lock(mutex_);
  emitted_.clear();
  switches_.clear();
  destroyed_.clear();
  unregistered_.clear();
}
std::vector<FakePlatform::IgnoreSwitch> FakePlatform::ignore_switches() const {
  std::lock_guard lock(mutex_);
  return switches_;
}
// Returns a copy taken at this moment; later changes to the window do not show in it.
std::optional<FakePlatform::Window> FakePlatform::window(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}
std::vector<std::string> FakePlatform::destroyed() const {
  std::lock_guard lock(mutex_);
  return destroyed_;
}
std::vector<Shortcut> FakePlatform::registered_shortcuts() const {
  std::lock_guard lock(mutex_);
  std::vector<Shortcut> out;
  for (const auto& entry : shortcuts_) out.push_back(entry.first);
  return out;
}
std::vector<Shortcut> FakePlatform::unregistered_shortcuts() const {
  std::lock_guard lock(mutex_);
  return unregistered_;
}
std::optional<TrayConfig> FakePlatform::tray() const {
  std::lock_guard lock(mutex_);
  return tray_;
}
std::optional<int> FakePlatform::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}
int FakePlatform::monitor_queries() const {
  std::lock_guard lock(mutex_);
  return monitor_queries_;
}
std::optional<ShellConfig> FakePlatform::config() const {
  std::lock_guard lock(mutex_);
  return config_;
}

// Fails if setup fails or if nothing happens for 30 seconds, and in both cases the stopped hook is
// not called. Otherwise it returns the code given to request_exit.
Result<int> FakePlatform::run(const ShellConfig& config, ShellHooks hooks) {
  std::function<void(FakePlatform&)> script;
  {
    std::lock_guard lock(mutex_);
    config_ = config;
    hooks_ = hooks;
    loop_thread_ = std::this_thread::get_id();
    // Forgets an exit asked for before the run, so the request has to come from setup, the script,
    // a task or another thread during the run.
    exit_code_.reset();
    stopped_ = false;
    // The main window exists before setup is called, so setup can already place it and ask for its
    // monitors.
    if (create_main_) windows_[config.main_window.label] = Window{config.main_window};
    script = script_;
  }
  if (Status s = hooks.setup(); !s.ok) return Result<int>::failure(s.error);
  if (script) script(*this);
  std::unique_lock lock(mutex_);
  // Checked before each task: tasks queued behind the one that asks to exit are not run.
  while (!exit_code_) {
    if (tasks_.empty()) {
      // A test that never asks to exit fails instead of hanging.
      if (!cv_.wait_for(lock, std::chrono::seconds(30), [&] { return exit_code_ || !tasks_.empty(); })) {
        return Result<int>::failure("fake event loop timed out");
      }
      continue;
    }
    // The task is moved out and the lock released around the call, because the task may post, emit
    // or ask to exit, and each of these takes the mutex.
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
  // As the real loop does: what is still queued is destroyed unrun, and no
  // task is taken any more.
  stopped_ = true;
  // The remaining tasks are taken under the lock but destroyed after it is released. If a captured
  // object posts something while it is destroyed, it finds stopped_ set and gets a failure.
  std::deque<std::function<void()>> dropped;
  dropped.swap(tasks_);
  auto dropped_delayed = std::move(delayed_);
  // A vector that was moved from has no guaranteed content, so it is emptied explicitly.
  delayed_.clear();
  const int code = *exit_code_;
  lock.unlock();
  dropped.clear();
  dropped_delayed.clear();
  // Called last, when the unrun tasks and what they captured are already gone.
  if (hooks.stopped) hooks.stopped();
  return Result<int>::of(code);
}

void FakePlatform::request_exit(int code) {
  {
    std::lock_guard lock(mutex_);
    // The first code wins: request_exit(0) followed by request_exit(3) ends the run with 0.
    if (!exit_code_) exit_code_ = code;
  }
  cv_.notify_all();
}

bool FakePlatform::on_event_loop_thread() const {
  std::lock_guard lock(mutex_);
  return loop_thread_ == std::this_thread::get_id();
}

// On failure the task is destroyed without having run, so the caller must not wait for its effect.
// On success it is only queued, even when the caller is on the loop thread.
Status FakePlatform::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (fail_post_) return Status::failure("post refused");
    if (stopped_) return Status::failure("the event loop has stopped");
    tasks_.push_back(std::move(task));
  }
  cv_.notify_all();
  return Status::success();
}

// Keeps the delay only for delayed_tasks() to report. The run loop does not look at this list, so
// a test waiting for such a task has to call let_time_pass or run_delayed.
Status FakePlatform::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (fail_post_) return Status::failure("post refused");
  if (stopped_) return Status::failure("the event loop has stopped");
  delayed_.emplace_back(static_cast<uint32_t>(delay.count()), std::move(task));
  return Status::success();
}

bool FakePlatform::composited() {
  std::lock_guard lock(mutex_);
  return composited_;
}

Status FakePlatform::set_visible_shape(std::string_view label,
                                       const std::optional<std::vector<PixelRect>>& rects) {
  std::lock_guard lock(mutex_);
  if (!find(label)) return Status::failure("no such window");
  // Keeps the optional as it was passed, so a test can tell no shape at all from an empty list of
  // rectangles.
  shape_calls_.push_back({std::string(label), rects});
  return Status::success();
}

// The second argument is ignored: the grid comes back just as set_alpha stored it.
Result<AlphaGrid> FakePlatform::sample_alpha(std::string_view label, uint32_t) {
  std::lock_guard lock(mutex_);
  if (!find(label)) return Result<AlphaGrid>::failure("no such window");
  auto it = alpha_.find(label);
  if (it == alpha_.end()) return Result<AlphaGrid>::failure("nothing drawn yet");
  return Result<AlphaGrid>::of(it->second);
}

std::vector<FakePlatform::ShapeCall> FakePlatform::shape_calls() const {
  std::lock_guard lock(mutex_);
  return shape_calls_;
}

void FakePlatform::clear_shape_calls() {
  std::lock_guard lock(mutex_);
  shape_calls_.clear();
}

// Takes no lock itself. The caller must hold mutex_ and use the pointer only while it does, as
// another thread may erase the window afterwards.
FakePlatform::Window* FakePlatform::find(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : &it->second;
}

bool FakePlatform::has_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  return find(label) != nullptr;
}

std::vector<std::string> FakePlatform::window_labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& entry : windows_) out.push_back(entry.first);
  return out;
}

Status FakePlatform::create_window(const WindowOptions& options) {
  std::lock_guard lock(mutex_);
  // A prepared error is looked up before the label is, so it is reported even if the window
  // already exists.
  if (auto it = create_errors_.find(options.label); it != create_errors_.end()) {
    return Status::failure(it->second);
  }
  if (find(options.label)) return Status::failure("a window with this label exists");
  windows_[options.label] = Window{options};
  return Status::success();
}

Status FakePlatform::set_position(std::string_view label, int32_t x, int32_t y) {
  std::lock_guard lock(mutex_);
  Window* w = find(label);
  if (!w) return Status::failure("no such window");
  ++moves_[std::string(label)];
  // Imitates a window manager that puts a window elsewhere than asked. After wm_shifts("main", 40,
  // 2), asking for x 100 gives 140 twice and 100 the third time; y is left alone. The call counts
  // as a move either way.
  if (auto shift = wm_shifts_.find(label); shift != wm_shifts_.end() && shift->second.second > 0) {
    --shift->second.second;
    x += shift->second.first;
  }
  w->x = x;
  w->y = y;
  return Status::success();
}

Status FakePlatform::set_size(std::string_view label, uint32_t width, uint32_t height) {
  std::lock_guard lock(mutex_);
  Window* w = find(label);
  if (!w) return Status::failure("no such window");
  w->width = width;
  w->height = height;
  return Status::success();
}

Status FakePlatform::set_always_on_top(std::string_view label, bool on) {
  std::lock_guard lock(mutex_);
  Window* w = find(label);
  if (!w) return Status::failure("no such window");
  w->always_on_top = on;
  return Status::success();
}

Status FakePlatform::set_visible_on_all_workspaces(std::string_view label, bool on) {
  std::lock_guard lock(mutex_);
  Window* w = find(label);
  if (!w) return Status::failure("no such window");
  w->all_workspaces = on;
  return Status::success();
}

Status FakePlatform::set_ignore_mouse(std::string_view label, bool ignore) {
  std::lock_guard lock(mutex_);
  Window* w = find(label);
  if (!w) return Status::failure("no such window");
  w->ignore_mouse = ignore;
  // Logged even when the value does not change, so a test can notice needless switches.
  switches_.push_back({std::string(label), ignore});
  return Status::success();
}

Status FakePlatform::set_input_regions(std::string_view label, const std::vector<PixelRect>& rects) {
  std::lock_guard lock(mutex_);
  Window* w = find(label);
  if (!w) return Status::failure("no such window");
  w->input_regions = rects;
  return Status::success();
}

Status FakePlatform::destroy_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return Status::failure("no such window");
  windows_.erase(it);
  destroyed_.emplace_back(label);
  return Status::success();
}

// Looks for a scale set for this window, then for the monitor that holds its top-left corner, and
// falls back to 1.0 when the corner is on none.
Result<double> FakePlatform::scale_factor(std::string_view label) {
  std::lock_guard lock(mutex_);
  Window* w = find(label);
  if (!w) return Result<double>::failure("no such window");
  if (auto it = scales_.find(label); it != scales_.end()) return Result<double>::of(it->second);
  for (const Monitor& m : monitors_) {
    // The right and bottom edges are outside: with monitors meeting at x 1920, a window at 1920
    // belongs to the second. The 64-bit signed cast keeps the comparison right for monitors at
    // negative positions such as -1280.
    if (w->x >= m.x && w->x < m.x + static_cast<int64_t>(m.width) && w->y >= m.y &&
        w->y < m.y + static_cast<int64_t>(m.height)) {
      return Result<double>::of(m.scale);
    }
  }
  return Result<double>::of(1.0);
}

Result<PhysicalPosition> FakePlatform::outer_position(std::string_view label) {
  std::lock_guard lock(mutex_);
  Window* w = find(label);
  if (!w) return Result<PhysicalPosition>::failure("no such window");
  if (auto it = position_fails_.find(label); it != position_fails_.end() && it->second) {
    return Result<PhysicalPosition>::failure("position unavailable");
  }
  return Result<PhysicalPosition>::of({w->x, w->y});
}

Result<std::vector<Monitor>> FakePlatform::available_monitors(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (!find(label)) return Result<std::vector<Monitor>>::failure("no such window");
  // Counted before the failure check, so refused queries are included; a query for an unknown
  // window is not.
  ++monitor_queries_;
  if (fail_monitors_) return Result<std::vector<Monitor>>::failure("monitor list unavailable");
  return Result<std::vector<Monitor>>::of(monitors_);
}

Result<std::optional<Monitor>> FakePlatform::primary_monitor(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (!find(label)) return Result<std::optional<Monitor>>::failure("no such window");
  // An empty optional inside a success means that there is no primary monitor, which differs from
  // the failure for an unknown window.
  return Result<std::optional<Monitor>>::of(primary_);
}

Result<std::optional<Monitor>> FakePlatform::current_monitor(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (!find(label)) return Result<std::optional<Monitor>>::failure("no such window");
  // Not worked out from the window's position: each existing window gets the value the test has
  // set.
  return Result<std::optional<Monitor>>::of(current_monitor_);
}

Result<CursorPosition> FakePlatform::cursor_position() {
  std::lock_guard lock(mutex_);
  if (fail_cursor_) return Result<CursorPosition>::failure("cursor unavailable");
  return Result<CursorPosition>::of(cursor_);
}

void FakePlatform::allow_pointer_wait(bool on) {
  std::lock_guard lock(mutex_);
  pointer_wait_ = on;
}
bool FakePlatform::pointer_asleep() const {
  std::lock_guard lock(mutex_);
  return pointer_waiting_ && !pointer_woken_;
}
bool FakePlatform::can_wait_for_pointer() const {
  std::lock_guard lock(mutex_);
  return pointer_wait_;
}
// Ignores the timeout, so a sleeping thread goes on only when the cursor moves or
// wake_pointer_wait is called. A test must do one of the two before it joins that thread.
void FakePlatform::wait_for_pointer(std::chrono::milliseconds) {
  std::unique_lock lock(mutex_);
  pointer_waiting_ = true;
  const CursorPosition at = cursor_;
  pointer_cv_.wait(lock, [&] { return pointer_woken_ || cursor_.x != at.x || cursor_.y != at.y; });
  pointer_waiting_ = false;
  // The wake is used up here and not on entry, so one that came just before the wait still ends it
  // at once instead of being lost.
  pointer_woken_ = false;
}
void FakePlatform::wake_pointer_wait() {
  std::lock_guard lock(mutex_);
  pointer_woken_ = true;
  pointer_cv_.notify_all();
}

Result<bool> FakePlatform::any_mouse_button_down() {
  std::lock_guard lock(mutex_);
  return Result<bool>::of(buttons_down_);
}

Status FakePlatform::release_pointer() {
  std::lock_guard lock(mutex_);
  ++pointer_releases_;
  return Status::success();
}

Status FakePlatform::hold_pointer(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (!find(label)) return Status::failure("no such window");
  pointer_holds_.emplace_back(label);
  return Status::success();
}

std::vector<std::string> FakePlatform::pointer_holds() const {
  std::lock_guard lock(mutex_);
  return pointer_holds_;
}

void FakePlatform::wm_shifts(const std::string& label, int32_t dx, int times) {
  std::lock_guard lock(mutex_);
  wm_shifts_[label] = {dx, times};
}

// Moves the window behind the host's back: it is not counted in moves() and the shifts from
// wm_shifts do not apply.
void FakePlatform::wm_move(const std::string& label, int32_t x, int32_t y) {
  std::lock_guard lock(mutex_);
  if (Window* w = find(label)) {
    w->x = x;
    w->y = y;
  }
}

int FakePlatform::moves(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = moves_.find(label);
  return it == moves_.end() ? 0 : it->second;
}

Result<DesktopRect> FakePlatform::window_rect(std::string_view label) {
  std::lock_guard lock(mutex_);
  Window* w = find(label);
  if (!w) return Result<DesktopRect>::failure("no such window");
  return Result<DesktopRect>::of({w->x, w->y, w->width, w->height});
}

// Does not check that the window exists, so events sent to a missing label are recorded and
// succeed too.
Status FakePlatform::emit_to(std::string_view label, std::string_view event, std::string_view payload_json) {
  std::lock_guard lock(mutex_);
  emitted_.push_back({std::string(label), std::string(event), std::string(payload_json)});
  return Status::success();
}

Status FakePlatform::emit_latest(std::string_view label, std::string_view event,
                                 std::string_view payload_json) {
  // Nothing is merged, so a test sees each payload. No lock is taken here because emit_to takes
  // it.
  return emit_to(label, event, payload_json);
}

Status FakePlatform::emit_all(std::string_view event, std::string_view payload_json) {
  std::lock_guard lock(mutex_);
  // A broadcast is logged as one entry under "*", not once for each window.
  emitted_.push_back({"*", std::string(event), std::string(payload_json)});
  return Status::success();
}

Status FakePlatform::register_shortcut(const Shortcut& shortcut, std::function<void(ShortcutState)> handler) {
  std::lock_guard lock(mutex_);
  // Fails off the loop thread instead of passing quietly, so host code that forgets to post the
  // call to the loop is caught by the tests.
  if (loop_thread_ != std::this_thread::get_id()) return Status::failure("not on the event-loop thread");
  if (auto it = refused_codes_.find(shortcut.code); it != refused_codes_.end())
    return Status::failure(it->second);
  for (const auto& entry : shortcuts_) {
    if (entry.first == shortcut) return Status::failure("already registered");
  }
  shortcuts_.emplace_back(shortcut, std::move(handler));
  return Status::success();
}

Status FakePlatform::unregister_shortcut(const Shortcut& shortcut) {
  std::lock_guard lock(mutex_);
  if (loop_thread_ != std::this_thread::get_id()) return Status::failure("not on the event-loop thread");
  // Recorded before the lookup, so attempts to remove a shortcut that was not registered are
  // listed as well.
  unregistered_.push_back(shortcut);
  auto it =
      std::find_if(shortcuts_.begin(), shortcuts_.end(), [&](const auto& e) { return e.first == shortcut; });
  if (it == shortcuts_.end()) return Status::failure("not registered");
  shortcuts_.erase(it);
  return Status::success();
}

Status FakePlatform::create_tray(const TrayConfig& config) {
  std::lock_guard lock(mutex_);
  if (loop_thread_ != std::this_thread::get_id()) return Status::failure("not on the event-loop thread");
  if (tray_error_) return Status::failure(*tray_error_);
  // Replaces an earlier tray. The stored copy includes the handlers that click_tray_item and
  // tray_icon_event call later.
  tray_ = config;
  return Status::success();
}

}  // namespace brindlow::testing
