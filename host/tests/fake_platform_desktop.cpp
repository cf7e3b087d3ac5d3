/*
 * Plays the desktop around the host from memory: instance claims, full-screen and idle notices,
 * keyboard requests and a small file store. A test scripts an answer, the host calls the platform
 * overrides, and the test then reads back what they recorded or fires the callbacks they stored.
 * One non-recursive mutex guards this state. Files are entries in a map from path to contents, so
 * nothing here touches the disk.
 */
#include "host/tests/fake_platform.h"

namespace brindlow::testing {

void FakePlatform::set_instance_claim(InstanceClaim claim) {
  std::lock_guard lock(mutex_);
  instance_claim_ = claim;
}
std::function<void()> FakePlatform::instance_activation() const {
  std::lock_guard lock(mutex_);
  return on_activated_;
}
void FakePlatform::report_windows(std::vector<DesktopWindow> windows) {
  std::function<void(std::vector<DesktopWindow>)> report;
  {
    // The callback is copied under the lock but called after it is released; otherwise a callback
    // that calls back into a locking method here would deadlock.
    std::lock_guard lock(mutex_);
    report = on_fullscreen_;
  }
  if (report) report(std::move(windows));
}
void FakePlatform::report_user_idle(bool idle) {
  std::function<void(bool)> report;
  {
    std::lock_guard lock(mutex_);
    report = on_user_idle_;
  }
  // With no accepted watch the callback is empty, and calling an empty std::function would throw.
  if (report) report(idle);
}
void FakePlatform::offer_user_idle(bool offered) {
  std::lock_guard lock(mutex_);
  user_idle_offered_ = offered;
}
std::optional<std::chrono::milliseconds> FakePlatform::user_idle_asked() const {
  std::lock_guard lock(mutex_);
  return user_idle_after_;
}
std::set<std::string> FakePlatform::keyboard_wanted() const {
  std::lock_guard lock(mutex_);
  return keyboard_;
}
int FakePlatform::focus_releases() const {
  std::lock_guard lock(mutex_);
  return focus_releases_;
}
void FakePlatform::set_user_files(std::string config_dir, std::string executable) {
  std::lock_guard lock(mutex_);
  config_dir_ = std::move(config_dir);
  executable_ = std::move(executable);
}
void FakePlatform::fail_writes(bool fail) {
  std::lock_guard lock(mutex_);
  fail_writes_ = fail;
}
std::map<std::string, std::string> FakePlatform::files() const {
  std::lock_guard lock(mutex_);
  return files_;
}
// Ignores `fail_writes_`, so a test can seed files even while the host's own writes are refused.
void FakePlatform::put_file(const std::string& path, std::string contents) {
  std::lock_guard lock(mutex_);
  files_[path] = std::move(contents);
}

InstanceClaim FakePlatform::claim_instance(std::string_view, std::function<void()> on_activated) {
  std::lock_guard lock(mutex_);
  // Only a first claim keeps its callback; under another scripted answer it is dropped, and one
  // stored earlier stays.
  if (instance_claim_ == InstanceClaim::First) on_activated_ = std::move(on_activated);
  return instance_claim_;
}
Status FakePlatform::set_shown(std::string_view label, bool shown) {
  std::lock_guard lock(mutex_);
  Window* w = find(label);
  if (!w) return Status::failure("no window");
  w->shown = shown;
  return Status::success();
}
Status FakePlatform::watch_fullscreen(std::function<void(std::vector<DesktopWindow>)> on_change) {
  std::lock_guard lock(mutex_);
  on_fullscreen_ = std::move(on_change);
  return Status::success();
}
Status FakePlatform::watch_user_idle(std::chrono::milliseconds idle_after,
                                     std::function<void(bool)> on_change) {
  std::lock_guard lock(mutex_);
  // Refusing comes before storing, so a refused request leaves `user_idle_asked` and the callback
  // as they were.
  if (!user_idle_offered_) return Status::failure("no idle notice on this session");
  user_idle_after_ = idle_after;
  on_user_idle_ = std::move(on_change);
  return Status::success();
}
Status FakePlatform::release_focus() {
  std::lock_guard lock(mutex_);
  ++focus_releases_;
  return Status::success();
}
Status FakePlatform::set_keyboard(std::string_view label, bool wanted) {
  std::lock_guard lock(mutex_);
  if (!find(label)) return Status::failure("no window");
  if (wanted) {
    // A set holds each label once, so wanting the keyboard twice and then giving it up once leaves
    // the label out.
    keyboard_.insert(std::string(label));
  } else {
    keyboard_.erase(std::string(label));
  }
  return Status::success();
}
std::string FakePlatform::user_config_dir() {
  std::lock_guard lock(mutex_);
  return config_dir_;
}
Result<std::string> FakePlatform::executable_path() {
  std::lock_guard lock(mutex_);
  // An empty path stands for an unknown executable, which is also the state before
  // `set_user_files` is called.
  if (executable_.empty()) return Result<std::string>::failure("unknown");
  return Result<std::string>::of(executable_);
}
Result<std::optional<std::string>> FakePlatform::read_file(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = files_.find(path);
  // A missing file is a success holding none, which keeps it distinct from an existing file with
  // empty contents.
  if (it == files_.end()) return Result<std::optional<std::string>>::of(std::nullopt);
  return Result<std::optional<std::string>>::of(it->second);
}
Status FakePlatform::write_file(const std::string& path, const std::string& contents) {
  std::lock_guard lock(mutex_);
  if (fail_writes_) return Status::failure("read-only");
  files_[path] = contents;
  return Status::success();
}
Status FakePlatform::remove_file(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (fail_writes_) return Status::failure("read-only");
  // Erasing an absent path does nothing, so removing a missing file succeeds unless writes are set
  // to fail.
  files_.erase(path);
  return Status::success();
}

}  // namespace brindlow::testing
