#pragma once

// A real in-process bus for the one-to-one media strategies: the real contact
// list (103, 105, 106), small fakes of the media modules that answer what a
// strategy asks (default device, media ids, addresses) and take over the
// connect records, a tap that records every message the strategies send to
// the media modules and the GUI, and the envelopes posted to the server (101).
//
// Requests go in as posts to pool 0, like the GUI's; Drain waits until pool 0
// and then pool 1 are idle, so a test reads the results in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "BusTap.h"
#include "GlobalController.h"
#include "HubrixImpl.h"
#include "ImContacters.h"
#include "MediaEnvelopes.h"
#include "P2PNetController.h"
#include "ProtoUtil.h"
#include "hubrix/BusHandler.h"
#include "hubrix/MessageIds.h"
#include "message.pb.h"
#include "util/ParamXml.h"

namespace mediatest {

inline constexpr char kRouterIP[] = "10.0.0.1";
inline constexpr char kLocalIP[] = "192.168.1.2";
inline constexpr char kServerIP[] = "127.0.0.1";
inline constexpr char kFileHost[] = "files.example";

// What the fakes of the media and configuration modules answer.
struct Fakes {
  std::string defaultDevice;  // 127
  bool videoModule = true;    // 132 answered at all

  int DefaultDevice(std::string* text) {
    if (text != nullptr && videoModule) *text = defaultDevice;
    return 0;
  }
  int P2PMediaID(const char* device, std::int64_t receiver, hubrix::Bytes buffer) {
    if (!videoModule || device == nullptr || buffer.size <= 0) return 0;
    const std::string id = std::string(device) + "#" + std::to_string(receiver);
    char* out = const_cast<char*>(reinterpret_cast<const char*>(buffer.data));
    const std::size_t n = std::min(id.size(), static_cast<std::size_t>(buffer.size - 1));
    std::memcpy(out, id.data(), n);
    out[n] = '\0';
    return 0;
  }
  int Address(char* first, int* firstPort, char* second, int* secondPort) {
    std::strcpy(first, kRouterIP);
    *firstPort = 4000;
    std::strcpy(second, kLocalIP);
    *secondPort = 4001;
    return 0;
  }
  // The media module takes the record over.
  int TakeConnectInfo(const char*, CONNECTIONINFO* info) {
    delete info;
    return 0;
  }
  int Config(const char* path, const char*, hubrix::Bytes buffer) {
    std::string value;
    if (path != nullptr && std::strcmp(path, "C2SProxy/ipv4") == 0) value = kServerIP;
    if (path != nullptr && std::strcmp(path, "http/ip") == 0) value = kFileHost;
    if (buffer.size <= 0) return 0;
    char* out = const_cast<char*>(reinterpret_cast<const char*>(buffer.data));
    const std::size_t n = std::min(value.size(), static_cast<std::size_t>(buffer.size - 1));
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
  }
};

struct Envelopes {
  std::mutex mutex;
  std::vector<QuarvMessage> sent;
  int OnSend(hubrix::Bytes bytes) {
    QuarvMessage envelope;
    EXPECT_TRUE(palvo::proto::Parse(bytes.data, static_cast<std::size_t>(bytes.size), envelope));
    std::lock_guard<std::mutex> lock(mutex);
    sent.push_back(std::move(envelope));
    return 0;
  }
};

struct DrainFlag {
  std::mutex mutex;
  std::condition_variable hit;
  int count = 0;
  int OnDrain() {
    std::lock_guard<std::mutex> lock(mutex);
    ++count;
    hit.notify_all();
    return 0;
  }
};

class MediaTestBus {
 public:
  // tapIds: the recorder's "id=kinds" list of what to record.
  explicit MediaTestBus(const std::string& tapIds) {
    using hubrix::MakeHandler;
    EXPECT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kCore, 1));
    EXPECT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kGui, 1));
    m_contacters.RegisterMessages(&m_bus);
    m_bus.Register(hubrix::msg::kGetDefaultVideoDevices, MakeHandler<&Fakes::DefaultDevice>(), &m_fakes,
                   "fake", 0);
    m_bus.Register(hubrix::msg::kGetP2PMediaID, MakeHandler<&Fakes::P2PMediaID>(), &m_fakes, "fake", 0);
    for (int id :
         {hubrix::msg::kVideoGetAddress, hubrix::msg::kFileGetAddress, hubrix::msg::kAudioGetAddress})
      m_bus.Register(id, MakeHandler<&Fakes::Address>(), &m_fakes, "fake", 0);
    m_bus.Register(hubrix::msg::kGetProperty, MakeHandler<&Fakes::Config>(), &m_fakes, "fake", 0);
    m_bus.Register(hubrix::msg::kSendQuarvMessage, MakeHandler<&Envelopes::OnSend>(), &m_envelopes, "fake",
                   1);
    m_bus.Register(hubrix::msg::test::kDrainCore, MakeHandler<&DrainFlag::OnDrain>(), &m_drain0, "drain", 0);
    m_bus.Register(hubrix::msg::test::kDrainGui, MakeHandler<&DrainFlag::OnDrain>(), &m_drain1, "drain", 1);
    m_tap = std::make_unique<testrec::BusTap>(m_bus, tapIds);
    // After the tap: the record is freed once the tap has seen it.
    for (int id : {hubrix::msg::kCreateVideoChannel, hubrix::msg::kCreateFileChannel,
                   hubrix::msg::kCreateAudioChannel})
      m_bus.Register(id, MakeHandler<&Fakes::TakeConnectInfo>(), &m_fakes, "fake", 0);
  }
  ~MediaTestBus() {
    m_contacters.UnregisterMessages();
    // The tap's handlers may still run on the pools until the core ends.
    m_bus.Uninit();
    m_tap.reset();
  }

  hubrix::HubrixImpl& Bus() { return m_bus; }
  Fakes& Fake() { return m_fakes; }
  testrec::BusTap& Tap() { return *m_tap; }

  // The login answer and a media configuration with UDX ports 3000 + type.
  static void LogIn(CGlobalController& controller, std::int64_t userId, std::int32_t serverId = 1) {
    QuarvMessage login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
    login.set_eresult(QUARV_SUCCESS);
    MLoginMessage* part = login.mutable_mloginmsg();
    part->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
    part->mutable_muserbasemsg()->set_nuserid(userId);
    part->mutable_muserbasemsg()->set_nserverid(serverId);
    controller.OnRecvMessageLogin(&login);
    QuarvMessage config = palvo::proto::MakeEnvelope(EMESSAGETYPE_GETMEDIACONFIG, BT_IM);
    for (int type : {1, 2, 3}) {
      MMediaConfigMessage* entry = config.mutable_mgetmediaconfigmsg()->add_mmediaconfigmsglist();
      entry->set_emediatype(static_cast<EMEDIATYPE>(type));
      MIpAddrMessage* address = entry->add_mipaddrmsglist();
      address->set_sip(kServerIP);
      address->set_nport(3000 + type);
      address->set_eiptype(EIPTYPE_UDX);
    }
    controller.OnRecvMessageGetMediaConfig(&config);
  }

  void SetOnline(std::int64_t userId, const std::string& serverId = "3") {
    m_contacters.OnStatusChannelApplied(userId);
    m_contacters.UpdateContacterStatus(userId, 1, serverId, 1, "");
    Drain();
  }
  void SetOffline(std::int64_t userId) {
    m_contacters.UpdateContacterStatus(userId, 1, "", 0, "");
    Drain();
  }

  // A request of the GUI (or another module), posted to pool 0.
  void Post(int id, const ParamXml& list) {
    m_bus.Post(id, list.ToString(), false, 0);
    Drain();
  }
  // A data operation from the server.
  void Deliver(const QuarvMessage& envelope) {
    const std::string bytes = envelope.SerializePartialAsString();
    ParamXml list;
    list.AddQuarvMessage(bytes.data(), static_cast<int>(bytes.size()));
    m_bus.Post(hubrix::msg::kRecvQuarvMessage, list.ToString(), false, 0);
    Drain();
  }

  void Drain() {
    Wait(m_drain0, hubrix::msg::test::kDrainCore);
    Wait(m_drain1, hubrix::msg::test::kDrainGui);
  }

  // The envelopes posted to the server since the last call.
  std::vector<QuarvMessage> TakeSent() {
    Drain();
    std::lock_guard<std::mutex> lock(m_envelopes.mutex);
    return std::exchange(m_envelopes.sent, {});
  }
  // The recorded ids since the last call.
  std::vector<int> TakeIds() {
    Drain();
    std::vector<int> ids = m_tap->Ids();
    m_tap->Clear();
    return ids;
  }
  std::vector<testrec::Line> TakeLines() {
    Drain();
    std::vector<testrec::Line> lines = m_tap->Lines();
    m_tap->Clear();
    return lines;
  }

 private:
  void Wait(DrainFlag& flag, int id) {
    std::unique_lock<std::mutex> lock(flag.mutex);
    const int target = flag.count + 1;
    lock.unlock();
    m_bus.Post(id, "", false, 0);
    lock.lock();
    EXPECT_TRUE(flag.hit.wait_for(lock, std::chrono::seconds(10), [&] { return flag.count >= target; }));
  }

  hubrix::HubrixImpl m_bus;
  Fakes m_fakes;
  Envelopes m_envelopes;
  DrainFlag m_drain0;
  DrainFlag m_drain1;
  ImContacters m_contacters;
  std::unique_ptr<testrec::BusTap> m_tap;
};

}  // namespace mediatest
