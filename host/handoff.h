// Relaying champions between overlays: the host side of a crossing.
#pragma once

#include <chrono>
#include <string_view>

#include "host/app_state.h"
#include "host/events.h"

namespace brindlow {

// How long a neighbour has to confirm an arrival before the champion is sent
// home: long enough for a first model load on a busy machine.
inline constexpr std::chrono::seconds kArrivalDeadline{5};

// Hands the travel state to the caller's neighbour in `dir` ("right", else
// left). False when the caller is unknown, has no neighbour on that side, that
// neighbour stands aside for a full-screen window or its page is not listening.
bool cross_drag(Host& host, std::string_view caller, std::string_view dir, const Json& payload,
                double entry_frac_y);
void end_cross_drag(Host& host);
void send_home(Host& host, std::string_view caller, const Json& payload);
void recall(Host& host);
// The neighbour's page has mounted the champion it was handed.
void arrived(Host& host, std::string_view caller, std::string_view id);

// The page of `label` asked for its role: it hears events from now on.
void page_listening(Host& host, std::string_view label);
// The page of `label` is (re)loading or its web process ended: events sent
// there are lost, and so is every champion still on its way there; they go
// home. Those that stood there come back with the page (a satellite restores
// what its records say stands on it; the home window deploys its own).
void page_stopped(Host& host, std::string_view label);
// The window itself is gone: every champion it was handed goes home, and its
// hit regions are forgotten, so a label used again later starts without any.
void window_destroyed(Host& host, std::string_view label);

// Sends home every champion whose arrival was not confirmed by `now`.
// Answers whether any is still in flight (not yet confirmed).
bool expire_departures(Host& host, std::chrono::steady_clock::time_point now);

}  // namespace brindlow
