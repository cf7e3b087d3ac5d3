#include "host/watch_loop.h"

#include <algorithm>

#include "host/events.h"
#include "host/handoff.h"
#include "host/overlays.h"

namespace brindlow {

bool hit_test(const std::vector<HitRect>& rects, double x, double y) {
  for (const HitRect& r : rects) {
    if (r.x <= x && x <= r.x + r.w && r.y <= y && y <= r.y + r.h) return true;
  }
  return false;
}

// Compared with the layout of the last rebuild, not with the previous check:
// a monitor that came or went before the first check is still noticed.
void WatchLoop::check_display() {
  Platform& p = host_.platform;
  if (!p.has_window(kHomeLabel)) return;
  auto monitors = p.available_monitors(kHomeLabel);
  if (!monitors.ok()) return;
  Host* host = &host_;
  if (display_signature(*monitors.value) == host_.state.built_layout.get()) {
    // The same layout, but a window manager may have moved an overlay since
    // (a monitor gone and back between two checks). Once per check, so a
    // window manager that keeps refusing is not fought.
    if (!overlays_in_place(host_)) (void)p.post([host] { (void)place_strays(*host); });
    return;
  }
  (void)p.post([host] { rebuild_overlays(*host); });
}

// A page's idle and hover logic only needs a change: an unchanged position is
// not sent again, and the off-window mark reaches a page once.
void WatchLoop::feed_cursor(const std::string& label, std::string payload) {
  auto fresh = fresh_ticks_.find(label);
  const bool resend = fresh != fresh_ticks_.end();
  if (resend && --fresh->second <= 0) fresh_ticks_.erase(fresh);
  auto sent = cursor_sent_.find(label);
  if (!resend && sent != cursor_sent_.end() && sent->second == payload) return;
  if (host_.platform.emit_latest(label, event::kCursor.name, payload).ok) {
    cursor_sent_.insert_or_assign(label, std::move(payload));
  }
}

void WatchLoop::tick(uint32_t stride) {
  Platform& p = host_.platform;
  const uint32_t before = ticks_;
  ticks_ += stride;
  if (before / kDisplayCheckEvery != ticks_ / kDisplayCheckEvery) check_display();

  // A champion in flight keeps the loop awake until it arrives or goes home,
  // whatever the pointer does.
  const bool in_flight = expire_departures(host_, std::chrono::steady_clock::now());

  auto cursor = p.cursor_position();
  if (!cursor.ok()) return;
  const CursorPosition c = *cursor.value;
  bool busy = !last_cursor_ || last_cursor_->x != c.x || last_cursor_->y != c.y;
  last_cursor_ = c;

  // A rebuild has set every overlay click-through behind the cache's back.
  const uint64_t generation = host_.overlay_generation.load(std::memory_order_acquire);
  if (generation != generation_seen_) {
    busy = true;
    pass_through_.clear();
    cursor_sent_.clear();  // every page hears where the cursor is after a rebuild
    generation_seen_ = generation;
  }
  std::set<std::string, std::less<>> fresh;
  host_.state.fresh_pages.update([&](auto& pages) { fresh.swap(pages); });
  for (const std::string& label : fresh) fresh_ticks_[label] = kFreshPageTicks;

  bool crossing = host_.state.crossing.get();
  busy = busy || crossing || in_flight || !fresh_ticks_.empty();
  still_ticks_ = busy ? 0 : std::min(still_ticks_ + 1, kTicksBeforeStill);
  if (crossing) {
    // A crossing whose adopting page never answered would keep every overlay
    // capturing for ever; end it once the buttons are seen up for a while.
    if (auto down = p.any_mouse_button_down(); down.ok()) {
      if (*down.value) {
        released_ticks_ = 0;
      } else if (++released_ticks_ >= kReleasedTicksToEndCrossing) {
        host_.state.crossing.set(false);
        (void)p.release_pointer();  // the window that took it over for the crossing
        crossing = false;
        released_ticks_ = 0;
      }
    }
  } else {
    released_ticks_ = 0;
  }

  const bool routed = p.routes_by_hit_regions();
  const std::vector<OverlayInfo> overlays = host_.state.overlays.get();
  for (const OverlayInfo& o : overlays) {
    if (!p.has_window(o.label)) continue;
    double s = o.scale;
    if (auto sf = p.scale_factor(o.label); sf.ok()) s = *sf.value;
    auto pos = p.outer_position(o.label);
    if (!pos.ok()) continue;

    bool want_capture = crossing;
    if (o.x <= c.x && c.x < o.x + o.width && o.y <= c.y && c.y < o.y + o.height) {
      const double px = (c.x - pos.value->x) / s;
      const double py = (c.y - pos.value->y) / s;
      feed_cursor(o.label, payload::cursor(px, py, o.label));
      // Where the display server routes the pointer by the hit regions, the
      // window takes the pointer over them while ignoring the mouse.
      if (!want_capture && !routed) {
        want_capture = host_.state.hit_regions.read([&](const auto& regions) {
          auto it = regions.find(o.label);
          return it != regions.end() && hit_test(it->second, px, py);
        });
      }
    } else {
      feed_cursor(o.label, payload::cursor(kOffWindow, kOffWindow, o.label));
    }

    auto cached = pass_through_.find(o.label);
    const bool passing = cached == pass_through_.end() || cached->second;
    if (want_capture && passing) {
      (void)p.set_ignore_mouse(o.label, false);
      pass_through_[o.label] = false;
    } else if (!want_capture && !passing) {
      (void)p.set_ignore_mouse(o.label, true);
      pass_through_[o.label] = true;
    }
  }
}

bool WatchLoop::cached_pass_through(const std::string& label) const {
  auto it = pass_through_.find(label);
  return it == pass_through_.end() || it->second;
}

void WatchLoop::run() {
  Platform& p = host_.platform;
  const bool can_wait = p.can_wait_for_pointer();
  std::unique_lock lock(stop_mutex_);
  for (;;) {
    uint32_t stride = still() ? kStillStride : 1;
    if (can_wait && still()) {
      // Asleep until the pointer or the state it is judged by changes, or
      // until the display check is due: a wake in between must not put it off.
      lock.unlock();
      const auto began = std::chrono::steady_clock::now();
      p.wait_for_pointer(kPeriod * (kDisplayCheckEvery - ticks_ % kDisplayCheckEvery));
      const auto slept = std::chrono::steady_clock::now() - began;
      // Rounded up, so the periods slept are never undercounted.
      stride = std::max<uint32_t>(
          1, static_cast<uint32_t>((slept + kPeriod - std::chrono::nanoseconds(1)) / kPeriod));
      lock.lock();
      if (stop_requested_) break;
    } else if (stop_cv_.wait_for(lock, kPeriod * stride, [this] { return stop_requested_; })) {
      break;
    }
    lock.unlock();
    tick(stride);
    lock.lock();
  }
}

void WatchLoop::start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(stop_mutex_);
    stop_requested_ = false;
  }
  thread_ = std::thread([this] { run(); });
}

void WatchLoop::stop() {
  {
    std::lock_guard lock(stop_mutex_);
    stop_requested_ = true;
  }
  stop_cv_.notify_all();
  host_.platform.wake_pointer_wait();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace brindlow
