#pragma once

// Chat modules on real in-process buses against the stand-in's chat role:
// each client is one bus with one CBabbro logged in as a user, a tap that
// records what the module posts and sends, and the configuration's answer
// (the loopback address). Tickora's timers are the test's: Sweep fires the
// module's sweep timer, Expire any other.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Babbro.h"
#include "BusTap.h"
#include "HubrixImpl.h"
#include "PoolDrain.h"
#include "ProtoUtil.h"
#include "StandinClient.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "util/ParamXml.h"

namespace babbrotest {

inline constexpr std::int64_t kAlice = 5000000101;
inline constexpr std::int64_t kBob = 5000000102;
inline constexpr std::int64_t kCarol = 5000000103;
inline constexpr int kRegistered = 1;
inline constexpr int kGuest = 2;

// What the taps record: the GUI events, the timer and heartbeat requests,
// the file requests, and the configuration (answered with the loopback).
inline constexpr char kTaps[] =
    "OnChatRecvTextMessage=illllsb;OnChatSendTextMesasgeResult=illlsi;OnChatSendBinaryMessageResult=illlisi;"
    "OnChatRecvBinaryMessage=illlliss;OnChatMonitorRecvBinaryResult=isi;TimerStart=isip;TimerStop=s;"
    "HeartBeatStart=iiip;HeartBeatStop=s;FileTransInviteImFile=lsi;FileTransDownloadFile=sssi;"
    "CloseFileChannel=s;GetProperty=ssb!127.0.0.1";

class TestBabbro : public CBabbro {
 public:
  void LogInAs(std::int64_t userId, int accountType) {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_nUserID = userId;
    m_eAccountType = accountType;
    m_bLoggedIn = true;
  }
  // A step at the signalling drop, after the login data is cleared and
  // before the module closes its channels: where an I/O thread can land.
  void onSignalDisConnect() override {
    if (atDrop) atDrop();
    CBabbro::onSignalDisConnect();
  }
  std::function<void()> atDrop;
};

class Client {
 public:
  // What the module's handlers on pool 0 did has run, and so have the tap's
  // handlers of what they posted there.
  void Settle() {
    testbus::Drain(bus, hubrix::pool::kCore);
    testbus::Drain(bus, hubrix::pool::kCore);
  }

  Client(std::int64_t id, int accountType, const std::string& baseDir = {}) : m_id(id) {
    EXPECT_TRUE(bus.CreateThreadPool(hubrix::pool::kCore, 1));
    EXPECT_TRUE(bus.CreateThreadPool(hubrix::pool::kGui, 1));
    if (!baseDir.empty()) {
      bus.SetBaseDir(baseDir.c_str());
      bus.SetUserDir(("db-" + std::to_string(id)).c_str());
    }
    tap = std::make_unique<testrec::BusTap>(bus, kTaps);
    babbro.LogInAs(id, accountType);
    EXPECT_TRUE(babbro.Initialize(&bus));
  }
  ~Client() {
    babbro.Uninitialize();
    bus.Uninit();
  }

  std::int64_t Id() const { return m_id; }

  void Open(const std::string& mediaId, int port) {
    ParamXml list;
    list.AddString(mediaId).AddString("127.0.0.1").AddInt(port);
    bus.Invoke(hubrix::msg::kCreateChatChannel, list.ToString());
  }
  void Close(const std::string& mediaId) {
    ParamXml list;
    list.AddString(mediaId);
    bus.Post(hubrix::msg::kCloseChatChannel, list.ToString(), false, 0);
    Settle();
  }
  // 159 as the IM or conference chat strategy posts it.
  void Send(int groupType, std::int64_t groupId, const std::string& mediaId, std::int64_t to,
            const std::string& seqId, const std::string& text, int dataType = 1) {
    ParamXml list;
    list.AddInt(groupType)
        .AddLongLong(groupId)
        .AddInt(dataType)
        .AddString(mediaId)
        .AddLongLong(m_id)
        .AddLongLong(to)
        .AddString(seqId)
        .AddBytes(text.data(), static_cast<int>(text.size()));
    bus.Post(hubrix::msg::kSendChatData, list.ToString(), false, 0);
  }
  // 160 as the DB relay posts it.
  void Offline(const MDBMediaMessage& message) {
    const std::string bytes = message.SerializePartialAsString();
    ParamXml list;
    list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    bus.Post(hubrix::msg::kRecvOffLineMessage, list.ToString(), false, 0);
    Settle();
  }
  void EndOffline() {
    MDBMediaMessage marker;
    marker.set_edbmessagetype(EDBMSGTYPE_OFFLINECHAT);
    marker.mutable_mofflinechatmsg()->set_bofflineend(true);
    Offline(marker);
  }
  // Tickora's expiry of a timer with this key and the module as owner.
  void Expire(const std::string& key) {
    ParamXml list;
    list.AddString(key).AddPointer(static_cast<CBabbro*>(&babbro));
    bus.Dispatch(hubrix::msg::kTimerOverTime, babbro::kMediaType, list.ToString().c_str(), false, 0);
    Settle();
  }
  void Sweep(int times = 1) {
    const std::string key = tap->Of(hubrix::msg::kTimerStart).front().Str(1);
    for (int i = 0; i < times; ++i) Expire(key);
  }
  // Tickora's heartbeat events (185, 186).
  void Fire(int msgId) {
    ParamXml list;
    list.AddString(babbro::kHeartBeatKey);
    bus.Dispatch(msgId, babbro::kMediaType, list.ToString().c_str(), false, 0);
    Settle();
  }
  std::vector<testrec::Line> Of(int id) { return tap->Of(id); }

  hubrix::HubrixImpl bus;
  std::unique_ptr<testrec::BusTap> tap;
  TestBabbro babbro;

 private:
  std::int64_t m_id;
};

// A chat record as the server relays it.
inline MChatTransMessage Record(const std::string& mediaId, std::int64_t from, std::int64_t to,
                                std::int64_t group, const std::string& seqId, const std::string& text,
                                bool receipt = false) {
  MChatTransMessage record;
  record.set_smediaid(mediaId);
  record.set_echatdatatype(CHATDATATYPE_TEXT);
  record.set_egrouptype(group == 0 ? EGROUPTYPE_NULL : EGROUPTYPE_CROWDGROUP);
  record.set_nsrcuserid(from);
  record.set_ndstuserid(to);
  record.set_ngroupid(group);
  record.set_sseqid(seqId);
  if (receipt) {
    record.set_brecvok(true);
  } else {
    record.set_sdata(text);
    record.set_ndatalen(static_cast<std::int32_t>(text.size()));
    record.set_ntime(1700000000);
  }
  return record;
}

// The stand-in's open chat connections of a user that applied mediaId.
inline int AppliedCount(standin::StandinProcess& server, const std::string& role,
                        const std::string& mediaId) {
  int n = 0;
  for (const auto& c : server.Connections(role)) {
    if (!c.open) continue;
    for (const auto& id : server.MediaIds(c.id))
      if (id == mediaId) ++n;
  }
  return n;
}

}  // namespace babbrotest
