#pragma once

// Shared pieces of the chat and application-sharing tests: a strategy that a
// test puts in the logged-in state, and a bus with the two pools and the
// contact list, so that 103, 105 and 106 are the real ones.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "BusTap.h"
#include "HubrixImpl.h"
#include "ImContacters.h"
#include "PoolDrain.h"
#include "hubrix/MessageIds.h"
#include "message.pb.h"
#include "util/ParamXml.h"

template <typename Strategy>
class LoggedIn : public Strategy {
 public:
  void LogInAs(std::int64_t userId, std::int32_t serverId = 7) {
    std::lock_guard<std::mutex> lock(this->m_dataMutex);
    this->m_nUserID = userId;
    this->m_nServerID = serverId;
    this->m_bLoggedIn = true;
  }
  // The media configuration with one TCP port for mediaType (none for 0).
  void SetMediaPort(int mediaType, int port) {
    std::lock_guard<std::mutex> lock(this->m_dataMutex);
    this->m_MediaConfig.Clear();
    if (mediaType == 0) return;
    MMediaConfigMessage* entry = this->m_MediaConfig.add_mmediaconfigmsglist();
    entry->set_emediatype(static_cast<EMEDIATYPE>(mediaType));
    MIpAddrMessage* address = entry->add_mipaddrmsglist();
    address->set_nport(port);
    address->set_eiptype(EIPTYPE_TCP);
  }
};

// One user's side: a bus with pools 0 and 1 and the real contact list.
class UserBus {
 public:
  UserBus() {
    EXPECT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kCore, 1));
    EXPECT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kGui, 1));
    m_contacters.RegisterMessages(&m_bus);
  }
  ~UserBus() {
    m_contacters.UnregisterMessages();
    m_bus.Uninit();
  }

  hubrix::HubrixImpl& Bus() { return m_bus; }
  ImContacters& Contacters() { return m_contacters; }
  // Until both pools have run everything that was started, as seen() shows.
  template <typename Seen>
  void Quiet(Seen seen) {
    testbus::DrainUntilStable({{&m_bus, hubrix::pool::kCore}, {&m_bus, hubrix::pool::kGui}}, seen);
  }

  // A status notice about userId from its applied status channel.
  void SetOnline(std::int64_t userId, bool online, const std::string& serverId = "9") {
    m_contacters.OnStatusChannelApplied(userId);
    m_contacters.UpdateContacterStatus(userId, 1, online ? serverId : std::string(), online ? 1 : 0, "");
  }

  // An envelope from the server (102, as the signalling module posts it).
  void Receive(const QuarvMessage& envelope) {
    const std::string bytes = envelope.SerializeAsString();
    ParamXml list;
    list.AddQuarvMessage(bytes.data(), static_cast<int>(bytes.size()));
    m_bus.Post(hubrix::msg::kRecvQuarvMessage, list.ToString(), false, 0);
  }

 private:
  hubrix::HubrixImpl m_bus;
  ImContacters m_contacters;
};

// The envelope a recorded "b" item of 101 carries.
inline QuarvMessage EnvelopeOf(const testrec::Line& line, std::size_t item = 0) {
  QuarvMessage envelope;
  EXPECT_TRUE(envelope.ParseFromString(line.Str(item))) << line.text;
  return envelope;
}
