// Running work on the platform's event-loop thread from any thread: the one
// way the host and the shell wait on the loop.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "host/platform.h"

namespace brindlow {

namespace detail {

struct LoopWaiter {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  Status result;

  void finish(Status s) {
    {
      std::lock_guard lock(mutex);
      if (done) return;
      done = true;
      result = std::move(s);
    }
    cv.notify_all();
  }
};

// Lives inside the posted task; when the loop destroys the task unrun (it
// stopped), the waiter is released with a failure instead of waiting for ever.
struct LoopFinisher {
  std::shared_ptr<LoopWaiter> waiter;
  ~LoopFinisher() {
    if (waiter) waiter->finish(Status::failure("the event loop stopped before running the task"));
  }
};

}  // namespace detail

// Runs `task` on the event-loop thread: directly when already there, else
// posted and awaited. Returns the task's status, or a failure when the loop
// refused the task or stopped before running it; it never waits longer than
// the loop lives.
inline Status run_on_event_loop(Platform& platform, const std::function<Status()>& task) {
  if (platform.on_event_loop_thread()) return task();
  auto waiter = std::make_shared<detail::LoopWaiter>();
  auto finisher = std::make_shared<detail::LoopFinisher>();
  finisher->waiter = waiter;
  // `task` lives in this frame, which waits until the posted copy has either
  // run or been destroyed: the reference cannot outlive it.
  Status posted = platform.post([finisher, &task] { finisher->waiter->finish(task()); });
  finisher.reset();
  if (!posted.ok) return posted;
  std::unique_lock lock(waiter->mutex);
  waiter->cv.wait(lock, [&] { return waiter->done; });
  return waiter->result;
}

}  // namespace brindlow
