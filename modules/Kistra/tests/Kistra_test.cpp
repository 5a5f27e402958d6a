// The file-box module on a real in-process bus, the file-transfer module
// played by the test: uploads in flight and their failure, and the events
// of a file list answer.
#include "Kistra.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BusTap.h"
#include "FileBoxEvents.h"
#include "HubrixImpl.h"
#include "LoadedBus.h"
#include "P2PNetController.h"
#include "PoolDrain.h"
#include "StandinClient.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;

// The file-transfer module's 145: it takes the connection record over.
struct FakeFileChannel {
  int Open(const char*, CONNECTIONINFO* info) {
    delete info;
    return 0;
  }
};

class KistraUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.CreateThreadPool(hubrix::pool::kCore, 1));
    bus.Register(msg::kCreateFileChannel, hubrix::MakeHandler<&FakeFileChannel::Open>(), &channel, "test", 0);
    tap = std::make_unique<testrec::BusTap>(bus, "SendFile=sssilpp;CloseFileChannel=s;SendDBMediaMsg=b");
    ASSERT_TRUE(kistra.Initialize(&bus));
  }
  void TearDown() override {
    kistra.Uninitialize();
    tap.reset();
    bus.Unregister(msg::kCreateFileChannel, hubrix::MakeHandler<&FakeFileChannel::Open>(), &channel);
    bus.Uninit();
  }
  void Post(int id, const ParamXml& list) {
    bus.Post(id, list.ToString(), false, 0);
    testbus::Drain(bus, 0);
    testbus::Drain(bus, 0);
  }

  hubrix::HubrixImpl bus;
  FakeFileChannel channel;
  std::unique_ptr<testrec::BusTap> tap;
  CKistra kistra;
};

TEST_F(KistraUpload, AFailedUploadFreesItsContextAndClosesItsChannel) {
  Post(msg::kFileBoxUploadFile,
       ParamXml().AddLongLong(7).AddLongLong(0).AddString("<file id='u-1' name='/x.txt'/>"));
  ASSERT_EQ(tap->Of(msg::kSendFile).size(), 1u);
  EXPECT_EQ(tap->Of(msg::kSendFile)[0].Int(3), kistra::kBoxFileType);
  EXPECT_EQ(kistra.UploadCount(), 1u);
  Post(msg::kOnFileTransFailure, ParamXml().AddString("u-1").AddInt(415).AddInt(1));
  EXPECT_EQ(kistra.UploadCount(), 0u);
  ASSERT_EQ(tap->Of(msg::kCloseFileChannel).size(), 1u);
  EXPECT_EQ(tap->Of(msg::kCloseFileChannel)[0].Str(0), "u-1");
  // A late end of that transfer registers nothing.
  Post(msg::kEndTransFile, ParamXml()
                               .AddString("u-1")
                               .AddString("/x.txt")
                               .AddLongLong(3)
                               .AddInt(1)
                               .AddString("http://127.0.0.1/u-1.txt")
                               .AddInt(kistra::kBoxFileType)
                               .AddPointer(nullptr));
  EXPECT_TRUE(tap->Of(msg::kSendDBMediaMsg).empty());
  // A file element that does not parse sends nothing.
  Post(msg::kFileBoxUploadFile, ParamXml().AddLongLong(7).AddLongLong(0).AddString("<file id='u-2'"));
  EXPECT_EQ(tap->Of(msg::kSendFile).size(), 1u);
}

// The module with a watched box on the stand-in's file-box server, logged in
// as the signalling module delivers it (102, 20001).
class KistraBoxChannel : public ::testing::Test {
 protected:
  static constexpr std::int64_t kUser = 5000000201;

  void SetUp() override {
    ASSERT_TRUE(server.Ready());
    ASSERT_TRUE(bus.CreateThreadPool(hubrix::pool::kCore, 1));
    tap = std::make_unique<testrec::BusTap>(bus,
                                            "HeartBeatStart=iiip;HeartBeatStop=s;GetProperty=ssb!127.0.0.1");
    ASSERT_TRUE(kistra.Initialize(&bus));
    LogIn();
  }
  void TearDown() override {
    kistra.Uninitialize();
    tap.reset();
    bus.Uninit();
  }
  void Settle() {
    testbus::Drain(bus, hubrix::pool::kCore);
    testbus::Drain(bus, hubrix::pool::kCore);
  }
  void Deliver(const QuarvMessage& envelope) {
    testbus::PostReceivedEnvelope(bus, envelope);
    Settle();
  }
  // The login answer, then the media configuration that follows it.
  void LogIn() {
    Deliver(testbus::SuccessfulLogin(kUser));
    Deliver(testbus::LoopbackMediaConfig({{kistra::kMediaType, server.Port("filebox")}}));
  }
  // Connections of the file-box server that carry at least one frame.
  bool WaitApplied(std::size_t connections) {
    return server.WaitConnections(
        "filebox", [&](const auto& list) { return list.size() == connections && list.back().frames >= 1; });
  }

  standin::StandinProcess server{{"filebox"}};
  hubrix::HubrixImpl bus;
  std::unique_ptr<testrec::BusTap> tap;
  CKistra kistra;
};

// A box channel that the server closes after the signalling drop is not
// reopened for no user, also not by a reconnect under way; the next login's
// media configuration opens it again, under the user.
TEST_F(KistraBoxChannel, ABoxLostAfterTheDropReopensWithTheNextLogin) {
  bus.Post(msg::kFileBoxSubscribeBegin, ParamXml().AddLongLong(7).ToString(), false, 0);
  Settle();
  ASSERT_TRUE(WaitApplied(1));

  bus.Post(msg::kOnImDisconnected, "", false, 0);
  Settle();
  ASSERT_TRUE(server.Command({{"cmd", "close_all"}, {"role", "filebox"}})["ok"].Bool());
  ASSERT_TRUE(tap->WaitFor(msg::kHeartBeatStop));
  kistra.reCreateMediaChannel("7", "127.0.0.1", server.Port("filebox"));

  LogIn();
  ASSERT_TRUE(WaitApplied(2));
  EXPECT_EQ(kistra.WatcherCount(7), 1);
  for (const standin::ConnectionInfo& connection : server.Connections("filebox")) {
    for (const standin::ReceivedFrame& frame : server.Received(connection.id)) {
      MFileBoxTransMessage record;
      ASSERT_TRUE(record.ParsePartialFromString(frame.data));
      EXPECT_EQ(record.mroutertablemsg().nuserid(), kUser);
      ASSERT_EQ(record.mroutertablemsg().smediaidlist_size(), 1);
      EXPECT_EQ(record.mroutertablemsg().smediaidlist(0), "7");
    }
  }
}

TEST(FileBoxEvents, AnEmptyListGivesTwoEmptyDocumentsAndARefusalIsNotRelayed) {
  MDBMediaMessage list;
  list.set_edbmessagetype(EDBMSGTYPE_FILEBOX);
  list.mutable_mfileboxmsg()->set_efileboxoper(EFILEBOXOPER_BOXFILEMESSAGE);
  list.mutable_mfileboxmsg()->mutable_mgetboxfilemsg()->set_nboxid(7);
  list.mutable_mfileboxmsg()->mutable_mgetboxfilemsg()->set_nfolderid(0);
  const kistra::AnswerEvents listed = kistra::EventsOfAnswer(list, 5);
  ASSERT_EQ(listed.events.size(), 1u);
  EXPECT_EQ(listed.events[0].msgId, msg::kOnFileBoxEnumFiles);
  EXPECT_EQ(listed.events[0].params,
            ParamXml().AddLongLong(7).AddLongLong(0).AddString("<xml/>").AddString("<xml/>").ToString());
  EXPECT_FALSE(listed.relayBox);

  MDBMediaMessage rename;
  rename.set_edbmessagetype(EDBMSGTYPE_FILEBOX);
  MFileBoxMessage* box = rename.mutable_mfileboxmsg();
  box->set_efileboxoper(EFILEBOXOPER_FILE);
  box->mutable_mboxfilemsg()->set_emgropertype(EMGROPERTYPE_RENAME);
  MRenameBoxFileMessage* r = box->mutable_mboxfilemsg()->mutable_mrenameboxfilemsg();
  r->set_nboxid(7);
  r->set_nfolderid(0);
  r->set_sfileid("f");
  r->set_snewname("n");
  box->mutable_mboxfilemsg()->set_bresult(false);
  const kistra::AnswerEvents refused = kistra::EventsOfAnswer(rename, 5);
  ASSERT_EQ(refused.events.size(), 1u);
  EXPECT_EQ(refused.events[0].params, ParamXml()
                                          .AddLongLong(5)
                                          .AddLongLong(7)
                                          .AddLongLong(0)
                                          .AddString("f")
                                          .AddString("n")
                                          .AddInt(1)
                                          .ToString());
  EXPECT_FALSE(refused.relayBox);
  box->mutable_mboxfilemsg()->set_bresult(true);
  const kistra::AnswerEvents done = kistra::EventsOfAnswer(rename, 5);
  ASSERT_TRUE(done.relayBox);
  EXPECT_EQ(done.relay.smediaid(), "7");
}

}  // namespace
