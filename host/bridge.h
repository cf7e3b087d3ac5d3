// The bridge's command side: reading a page's message, running the command it
// names, encoding the answer. Only malformed calls are rejected; a call that
// cannot do its work answers false or null.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/app_state.h"
#include "host/protocol.h"

namespace brindlow {

// A page's message larger than this is refused unread.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{1} << 20;
// Hit rectangles one window may report at once.
inline constexpr std::size_t kMaxRegions = 256;
// Arrays and objects nested deeper than this are refused while parsing: the
// values are later copied and written out recursively, and a page's travel
// state is a few levels deep.
inline constexpr std::size_t kMaxDepth = 256;

// The commands pages may call, in table order.
std::vector<CommandSpec> commands();

// `message` is the page's call exactly as it posted it:
// {"command": name, "args": {...}}. It is parsed here, once.
CommandReply dispatch(Host& host, const std::string& caller, std::string_view message);

}  // namespace brindlow
