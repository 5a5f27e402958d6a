#pragma once

// The stand-in's media role on loopback as the channel tests use it: the
// configuration answer that points at it, the media configuration that names
// its port, and which connections are open with which media ids applied.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "StandinClient.h"
#include "hubrix/BusArgs.h"
#include "message.pb.h"

namespace imtest {

// Polls pred for up to 10 s.
inline bool WaitUntil(const std::function<bool()>& pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

// The configuration module's answer for "C2SProxy/ipv4": the loopback address.
struct LoopbackConfig {
  int GetProperty(const char* path, const char*, hubrix::Bytes buffer) {
    if (path == nullptr || std::strcmp(path, "C2SProxy/ipv4") != 0 || buffer.size < 16) return 0;
    std::strcpy(reinterpret_cast<char*>(const_cast<std::uint8_t*>(buffer.data)), "127.0.0.1");
    return 9;
  }
};

// A fixture part holding the stand-in with its media role silent.
class MediaRole {
 protected:
  // Call first in SetUp; fails the test when the stand-in is not there.
  void StartMediaRole() {
    ASSERT_TRUE(m_server.Ready());
    ASSERT_TRUE(m_server.Command({{"cmd", "set"}, {"role", "media"}, {"mode", "silent"}})["ok"].Bool());
  }

  // The server's media configuration with mediaType on the media role.
  QuarvMessage MediaConfig(int mediaType) {
    QuarvMessage config;
    config.set_etype(EMESSAGETYPE_GETMEDIACONFIG);
    config.set_ebusinesstype(BT_IM);
    MMediaConfigMessage* entry = config.mutable_mgetmediaconfigmsg()->add_mmediaconfigmsglist();
    entry->set_emediatype(static_cast<EMEDIATYPE>(mediaType));
    MIpAddrMessage* addr = entry->add_mipaddrmsglist();
    addr->set_sip("127.0.0.1");
    addr->set_nport(m_server.Port("media"));
    return config;
  }

  std::vector<standin::ConnectionInfo> Open() {
    std::vector<standin::ConnectionInfo> open;
    for (const auto& c : m_server.Connections("media"))
      if (c.open) open.push_back(c);
    return open;
  }

  // Exactly one open connection, not `other`, that applied exactly these
  // media ids.
  bool OneConnectionWith(const std::set<std::string>& ids, int other = -1) {
    const auto open = Open();
    if (open.size() != 1 || open[0].id == other) return false;
    const auto applied = m_server.MediaIds(open[0].id);
    return std::set<std::string>(applied.begin(), applied.end()) == ids;
  }

  standin::StandinProcess m_server{{"media"}};
};

}  // namespace imtest
