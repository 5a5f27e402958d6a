#pragma once

// A module's media channels against the stand-in, in process: the real
// module loaded by a real core (LoadedBus), logged in as a user of the
// stand-in's dataset, the timer module in process on a manual clock, and a
// tap that records what the test names.
//
//   testbus::ChannelTestBus client(server, "Ballox", "OnVoteCreated=ssiib", {{17, server.Port("vote")}});
//   ASSERT_TRUE(client.LogIn("alice", "alice-pw", 5000000101));
//   client.Post(hubrix::msg::kCreateVoteChannel, list);
//   client.Tick(10);  // ten seconds of the timer module
//
// The login is a session of its own on the signalling role (the stand-in's
// channel roles take only logged-in users); the module learns of it as the
// signalling module would deliver it (102), with a media configuration that
// names the given ports. The test's thread drives everything; the module's
// handlers run on pool 0, which Settle waits on.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BusTap.h"
#include "LoadedBus.h"
#include "PoolDrain.h"
#include "StandinClient.h"
#include "StandinSocket.h"
#include "Tickora.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace testbus {

class ChannelTestBus {
 public:
  ChannelTestBus(standin::StandinProcess& server, const std::string& module, const std::string& taps,
                 std::map<int, int> mediaPorts)
      : ChannelTestBus(server, std::vector<std::string>{module}, taps, std::move(mediaPorts)) {}
  // The modules in load order, for a module that works with others.
  ChannelTestBus(standin::StandinProcess& server, const std::vector<std::string>& modules,
                 const std::string& taps, std::map<int, int> mediaPorts)
      : m_server(server), m_mediaPorts(std::move(mediaPorts)) {
    m_bus =
        std::make_unique<LoadedBus>(modules,
                                    "<C2SProxy><ipv4 value=\"127.0.0.1\"/></C2SProxy><http><ip>127.0.0.1</ip>"
                                    "</http><Proxy><type>0</type></Proxy>\n");
    // Before the module: its posts are recorded in the order they were made.
    m_tap = std::make_unique<testrec::BusTap>(m_bus->Bus(), taps);
    m_started = m_bus->Start({});
    m_tickora = std::make_unique<CTickora>(tickora::TimeBase{m_clock, m_ticks});
    m_tickora->Initialize(&m_bus->Bus());
  }
  ~ChannelTestBus() {
    if (m_tickora) m_tickora->Uninitialize();
    // The tap's handlers may still be running on the core's pools: they
    // end with the core, and only then does the tap go.
    m_bus->Stop();
    m_tap.reset();
    m_bus.reset();
  }

  bool Started() const { return m_started; }

  // A session of the account on the signalling role, then the login and the
  // media configuration as the signalling module posts them.
  bool LogIn(const std::string& account, const std::string& password, std::int64_t userId) {
    m_signalling = std::make_unique<standin::FramedSocket>(m_server.Port("signalling"));
    const QuarvMessage answer = standin::Login(*m_signalling, account, password);
    if (!answer.has_eresult() || answer.eresult() != QUARV_SUCCESS) return false;
    QuarvMessage login = SuccessfulLogin(userId);
    login.mutable_mloginmsg()->mutable_muserbasemsg()->set_nserverid(
        answer.mloginmsg().muserbasemsg().nserverid());
    PostReceivedEnvelope(m_bus->Bus(), login);
    PostReceivedEnvelope(m_bus->Bus(), LoopbackMediaConfig(m_mediaPorts));
    Settle();
    return true;
  }

  // Pool 0 has run what was queued, and what that posted on.
  void Settle() {
    Drain(m_bus->Bus(), hubrix::pool::kCore);
    Drain(m_bus->Bus(), hubrix::pool::kCore);
  }
  // A request as the GUI, or a message as another module on pool 0, sends it.
  void Post(int msgId, const ParamXml& list) {
    m_bus->Bus().Post(msgId, list.ToString(), false, hubrix::pool::kCore);
    Settle();
  }
  // The timer module's time goes on by that many seconds, one tick each.
  void Tick(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      m_clock->Advance(std::chrono::seconds(1));
      m_ticks->Advance(1);
      m_tickora->WaitIdle();
    }
    Settle();
  }

  hubrix::HubrixImpl& Bus() { return m_bus->Bus(); }
  testrec::BusTap& Tap() { return *m_tap; }

 private:
  standin::StandinProcess& m_server;
  const std::map<int, int> m_mediaPorts;
  std::shared_ptr<tickora::ManualClock> m_clock = std::make_shared<tickora::ManualClock>();
  std::shared_ptr<Fundara::ManualTicks> m_ticks = std::make_shared<Fundara::ManualTicks>();
  std::unique_ptr<LoadedBus> m_bus;
  std::unique_ptr<testrec::BusTap> m_tap;
  std::unique_ptr<CTickora> m_tickora;
  std::unique_ptr<standin::FramedSocket> m_signalling;
  bool m_started = false;
};

}  // namespace testbus
