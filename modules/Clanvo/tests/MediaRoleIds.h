#pragma once

// The group channels as the stand-in's media role sees them.

#include <algorithm>
#include <string>
#include <vector>

#include "StandinClient.h"

namespace clanvotest {

// The media ids of each open connection of the media role, each list sorted.
inline std::vector<std::vector<std::string>> OpenMediaIds(standin::StandinProcess& server) {
  std::vector<std::vector<std::string>> open;
  for (const standin::ConnectionInfo& c : server.Connections("media")) {
    if (!c.open) continue;
    std::vector<std::string> ids = server.MediaIds(c.id);
    std::sort(ids.begin(), ids.end());
    open.push_back(ids);
  }
  std::sort(open.begin(), open.end());
  return open;
}

// Until the open connections carry exactly these media ids.
inline bool WaitOpenMediaIds(standin::StandinProcess& server,
                             const std::vector<std::vector<std::string>>& expected) {
  return server.WaitConnections("media", [&](const auto&) { return OpenMediaIds(server) == expected; });
}

}  // namespace clanvotest
