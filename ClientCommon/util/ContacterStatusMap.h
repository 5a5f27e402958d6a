#pragma once

// The question of the contacts' online status that a module lends the IM
// module for one synchronous 104: user id -> {online, server id}. The
// asker fills the keys with false and an empty text; the IM module sets the
// entries of the users it knows to be online.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace palvo {

using ContacterStatusMap = std::map<std::int64_t, std::pair<bool, std::string>>;

}  // namespace palvo
