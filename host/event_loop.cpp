#include "host/event_loop.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace brindlow {

namespace {

struct Waiter {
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
struct Finisher {
  std::shared_ptr<Waiter> waiter;
  ~Finisher() {
    if (waiter) waiter->finish(Status::failure("the event loop stopped before running the task"));
  }
};

}  // namespace

Status run_on_event_loop(Platform& platform, const std::function<Status()>& task) {
  if (platform.on_event_loop_thread()) return task();
  auto waiter = std::make_shared<Waiter>();
  auto finisher = std::make_shared<Finisher>();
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
