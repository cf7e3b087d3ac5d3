// The bridge's command side: decoding a page's call, running it, encoding the
// answer. Only malformed calls are rejected; a call that cannot do its work
// answers false or null.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "host/app_state.h"

namespace brindlow {

inline constexpr std::array<std::string_view, 8> kCommands = {
    "get_window_config", "update_hit_regions", "update_hit_region", "set_hide_shortcut",
    "cross_drag",        "end_cross_drag",     "send_home",         "recall",
};

// `args_json` is the page's argument object as text; anything else rejects.
CommandReply dispatch(Host& host, const std::string& caller, const std::string& command,
                      const std::string& args_json);

}  // namespace brindlow
