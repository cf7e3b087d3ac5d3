// Running work on the platform's event-loop thread from any thread.
#pragma once

#include <functional>

#include "host/platform.h"

namespace brindlow {

// Runs `task` on the event-loop thread: directly when already there, else
// posted and awaited. Returns the task's status, or a failure when the loop
// refused the task or stopped before running it; it never waits longer than
// the loop lives.
Status run_on_event_loop(Platform& platform, const std::function<Status()>& task);

}  // namespace brindlow
