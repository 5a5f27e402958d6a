#pragma once

// The group module on a real in-process bus: the IM module's answers (113
// my record, 103 presence, 108 recorded) and the file-transfer module's 145
// are played by the test; a tap records what the module posts and sends.
// Login, media configuration and disconnect reach the module as the
// signalling module delivers them (102, 20001).

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "BusTap.h"
#include "Clanvo.h"
#include "HubrixImpl.h"
#include "LoadedBus.h"
#include "P2PNetController.h"
#include "PoolDrain.h"
#include "ProtoUtil.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "util/ParamXml.h"

namespace clanvotest {

namespace msg = hubrix::msg;

inline constexpr std::int64_t kAlice = 5000000101;
inline constexpr std::int64_t kBob = 5000000102;
inline constexpr std::int64_t kCarol = 5000000103;
inline constexpr int kServerId = 7;

// What the tap records: every event the module posts, its posts to other
// modules, the sent configuration query (answered with the loopback).
inline constexpr char kTaps[] =
    "OnGroupUserAdded=ils;OnGroupUserDeleted=ill;OnGroupMeKicked=ill;OnGroupCreateResult=ilsi;"
    "OnGroupAdded=ills;OnGroupDestroyed=ili;OnGroupBaseInfoReport=ils;OnGroupUserListReport=ils;"
    "OnGroupUserInvite=isss;OnGroupInviteAccepted=ill;OnGroupInviteRefused=ills;OnGroupJoinFailure=ili;"
    "OnGroupApplyJoin=ilss;OnGroupApplyAccepted=is;OnGroupApplyRefused=iss;OnGroupSearchResult=is;"
    "OnGroupFileAdded=ils;OnGroupFileDeleted=ils;OnGroupFilesEnumResult=ils;OnFileTransFailure=sii;"
    "SendDBMediaMsg=b;SendQuarvMessage=b;CreateIMChannel=l;CreateChatChannel=ssi;CloseChatChannel=s;"
    "HeartBeatStart=iiip;HeartBeatStop=s;HeartBeatRecv=s;SendFile=sssilpp;CloseFileChannel=s;"
    "FileTransCloseRecvFile=s;"
    "GetProperty=ssb!127.0.0.1";

// The IM and file-transfer modules as far as the group module uses them.
class FakePeers {
 public:
  MUserBaseMessage me;
  std::set<std::int64_t> present;

  int UserBase(void* text) {
    *static_cast<std::string*>(text) = me.SerializeAsString();
    return 0;
  }
  int Status(std::int64_t user, std::string* status, bool* found) {
    if (present.count(user) == 0) return 0;
    *status = "online";
    *found = true;
    return 0;
  }
  int Send(hubrix::Bytes data) {
    MIMTransMessage record;
    EXPECT_TRUE(palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), record));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_forwards.push_back(record);
    return 0;
  }
  int OpenFileChannel(const char*, CONNECTIONINFO* info) {
    delete info;
    return 0;
  }
  std::vector<MIMTransMessage> Forwards() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_forwards;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_forwards.clear();
  }

 private:
  std::mutex m_mutex;
  std::vector<MIMTransMessage> m_forwards;
};

// A media configuration: media type -> port on 127.0.0.1 (TCP).
using MediaPorts = std::map<int, int>;

class Client {
 public:
  explicit Client(std::int64_t id) : m_id(id) {
    EXPECT_TRUE(bus.CreateThreadPool(hubrix::pool::kCore, 1));
    peers.me.set_nuserid(id);
    peers.me.set_saccount("user" + std::to_string(id));
    peers.me.set_snickname("N" + std::to_string(id));
    peers.me.set_eaccounttype(EACCOUNTTYPE_REGISTER);
    peers.me.set_euetype(EUETYPE_PC);
    peers.me.set_smobile("13900000000");  // not a field of a group record
    using hubrix::MakeHandler;
    bus.Register(msg::kGetIMUserBaseMessage, MakeHandler<&FakePeers::UserBase>(), &peers, "test", 0);
    bus.Register(msg::kGetContacterStatus, MakeHandler<&FakePeers::Status>(), &peers, "test", 0);
    bus.Register(msg::kSendIMMediaData, MakeHandler<&FakePeers::Send>(), &peers, "test", 0);
    bus.Register(msg::kCreateFileChannel, MakeHandler<&FakePeers::OpenFileChannel>(), &peers, "test", 0);
    tap = std::make_unique<testrec::BusTap>(bus, kTaps);
    EXPECT_TRUE(clanvo.Initialize(&bus));
  }
  ~Client() {
    clanvo.Uninitialize();
    // The tap's handlers may still run on the pools until the core ends.
    bus.Uninit();
    tap.reset();
  }

  std::int64_t Id() const { return m_id; }

  // Pool 0 has run what was queued, and the tap what that posted.
  void Settle() {
    testbus::Drain(bus, hubrix::pool::kCore);
    testbus::Drain(bus, hubrix::pool::kCore);
  }
  void PostEnvelope(const QuarvMessage& envelope) {
    testbus::PostReceivedEnvelope(bus, envelope);
    Settle();
  }
  void LogIn() {
    QuarvMessage login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
    login.set_eresult(QUARV_SUCCESS);
    login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
    login.mutable_mloginmsg()->mutable_muserbasemsg()->set_nuserid(m_id);
    login.mutable_mloginmsg()->mutable_muserbasemsg()->set_nserverid(kServerId);
    PostEnvelope(login);
  }
  void Configure(const MediaPorts& ports) { PostEnvelope(testbus::LoopbackMediaConfig(ports)); }
  void Disconnect() {
    bus.Post(msg::kOnImDisconnected, "", false, 0);
    Settle();
  }
  // 190 as the DB relay sends it, on this thread.
  void Answer(const MDBMediaMessage& answer) {
    const std::string bytes = answer.SerializePartialAsString();
    ParamXml list;
    list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    bus.Invoke(msg::kRecvDBMediaMsg, list.ToString());
    Settle();
  }
  // 109 as the IM module posts it.
  void Peer(const MIMTransMessage& record) {
    const std::string bytes = record.SerializePartialAsString();
    ParamXml list;
    list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    bus.Post(msg::kRecvIMStatusMessage, list.ToString(), false, 0);
    Settle();
  }
  void Request(int id, const ParamXml& list) { Request(id, list.ToString()); }
  void Request(int id, const std::string& list) {
    bus.Post(id, list, false, 0);
    Settle();
  }
  // Tickora's heartbeat events of a media type.
  void Fire(int msgId, int mediaType) {
    ParamXml list;
    list.AddString(mediaType == 9 ? "EMEDIATYPE_CROWD" : "EMEDIATYPE_DISCUSSION");
    bus.Dispatch(msgId, mediaType, list.ToString().c_str(), false, 0);
    Settle();
  }
  std::vector<testrec::Line> Of(int id) { return tap->Of(id); }
  CBaseGroupOper& Oper(int groupType) { return *clanvo.Find(groupType); }

  hubrix::HubrixImpl bus;
  FakePeers peers;
  std::unique_ptr<testrec::BusTap> tap;
  CClanvo clanvo;

 private:
  std::int64_t m_id;
};

// A message from its text form; fails the test when the text is damaged.
template <typename M>
M FromText(const std::string& text) {
  M message;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message)) << text;
  return message;
}

// Field by field, with the differences in the failure.
inline ::testing::AssertionResult SameMessage(const google::protobuf::Message& expected,
                                              const google::protobuf::Message& actual) {
  std::string report;
  google::protobuf::util::MessageDifferencer differencer;
  differencer.ReportDifferencesToString(&report);
  if (differencer.Compare(expected, actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << report;
}

// The bytes item of a recorded line as a message.
template <typename M>
M Recorded(const testrec::Line& line, std::size_t item = 0) {
  M message;
  EXPECT_TRUE(message.ParsePartialFromString(line.Str(item))) << line.text;
  return message;
}

}  // namespace clanvotest
