// Relaying champions between overlays: the host side of a crossing.
#pragma once

#include <string_view>

#include "host/app_state.h"
#include "host/events.h"

namespace brindlow {

// Hands the travel state to the caller's neighbour in `dir` ("right", else
// left). False when the caller is unknown, has no neighbour on that side or
// that neighbour stands aside for a full-screen window.
bool cross_drag(Host& host, std::string_view caller, std::string_view dir, const Json& payload,
                double entry_frac_y);
void end_cross_drag(Host& host);
void send_home(Host& host, const Json& payload);
void recall(Host& host);

}  // namespace brindlow
