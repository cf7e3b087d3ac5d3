// The user's presence as the session reports it. Where the pointer only moves
// over our own windows, the cursor feed cannot tell a user at work from one
// who has left, so the pages go by the session's word instead.
#pragma once

#include <chrono>

#include "host/app_state.h"

namespace brindlow {

// The pages' own rule puts the team to sleep after this long without a move.
inline constexpr std::chrono::milliseconds kUserIdleAfter{22000};

// Starts following the session's idle notice; without one the pages keep
// judging by the cursor feed. Event-loop thread.
void watch_user_idle(Host& host);

// The session says the user went idle or came back: every page hears it
// (once per change). Event-loop thread.
void on_user_idle(Host& host, bool idle);

}  // namespace brindlow
