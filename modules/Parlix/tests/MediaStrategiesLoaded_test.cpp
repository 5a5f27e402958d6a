// Parlix.so in a real core with recording fakes in place of the audio and
// video modules, the GUI and the signalling module, and the real
// file-transfer module beside a recording copy that shows its messages: a
// session of each medium, driven by the server's data operations and the
// GUI's answers, reaches the modules under the message ids and with the media
// ids they expect; the file channel reaches the stand-in's file relay.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LoadedBus.h"
#include "MediaEnvelopes.h"
#include "P2PNetController.h"
#include "ProtoUtil.h"
#include "RecorderLog.h"
#include "StandinClient.h"
#include "hubrix/MessageIds.h"
#include "message.pb.h"
#include "util/ParamXml.h"

namespace {

using mediatest::DataOper;
using mediatest::FileOper;
using mediatest::Ids;
using testbus::LoadedBus;
using testrec::RecorderLog;

// The two ids also fix the media ids below: audio puts the larger number first, so users 9 and 12
// share "12_9".
constexpr std::int64_t kOwn = 9;
constexpr std::int64_t kPeer = 12;

// The media modules take the connect records over; the recorders do not
// (the file-transfer module is the real one).
struct RecordOwner {
  int Take(const char*, CONNECTIONINFO* info) {
    delete info;
    return 0;
  }
};

// Each recorder is configured with message names and the argument kinds to log, such as "s" for
// text and "l" for a long number; a test then waits for a line like "l:12" in that recorder's log.
// m_bus is declared first because the log paths are built from its BinDir, so it is also destroyed
// last.
class MediaStrategiesLoaded : public ::testing::Test {
 protected:
  MediaStrategiesLoaded()
      : m_bus({"Parlix", "Ferrix", "AudioFake=FakeRecorder", "VideoFake=FakeRecorder",
               "FileFake=FakeRecorder", "GuiFake=FakeRecorder", "ServerFake=FakeRecorder"},
              "<C2SProxy><ipv4 value=\"127.0.0.1\"/></C2SProxy>\n" +
                  testrec::RecordersCfg({
                      {"AudioFake",
                       "CreateAudioChannel=sp;UpdateSpeakerStatus=lii;CloseAudioChannel=s;LocalSpeaker=i;"
                       "MuteSpeaker=ils;AudioGetAddress=pppp;GetSpeakerMaxVolume=ll;GetMicMaxVolume=n"},
                      {"VideoFake",
                       "CreateVideoChannel=sp;StartSendVideoData=s;StopSendVideoData=s;CloseVideoChannel=s;"
                       "GetDefaultVideoDevices=p;VideoGetAddress=pppp;SetVideoHwnd=lsii"},
                      {"FileFake",
                       "CreateFileChannel=sp;CloseFileChannel=s;SendFile=sssilpp;AcceptFile=sss;"
                       "FileGetAddress=pppp"},
                      {"GuiFake",
                       "OnAudioChatInvite=sl;OnAudioChating=sl;OnVideoChatInvite=sls;OnVideoChating=sls;"
                       "OnFileTransImFileInvite=lsslsi"},
                      {"ServerFake", "SendQuarvMessage=q"},
                  })),
        m_audio(m_bus.BinDir() / "AudioFake.rec"),
        m_video(m_bus.BinDir() / "VideoFake.rec"),
        m_file(m_bus.BinDir() / "FileFake.rec"),
        m_gui(m_bus.BinDir() / "GuiFake.rec"),
        m_server(m_bus.BinDir() / "ServerFake.rec") {}

  // The order matters: the bus must run before handlers can be registered on it, and the owner
  // must be in place before any channel is created. The login comes last and makes user 9 the own
  // user for the rest of the test.
  void SetUp() override {
    ASSERT_TRUE(m_bus.Start({}));
    // File channels are left out on purpose: the real file-transfer module takes those records
    // over, and a second owner would delete them twice.
    for (int id : {hubrix::msg::kCreateVideoChannel, hubrix::msg::kCreateAudioChannel})
      m_bus.Bus().Register(id, hubrix::MakeHandler<&RecordOwner::Take>(), &m_owner, "test owner", 0);
    Deliver(testbus::SuccessfulLogin(kOwn));
  }
  // Members are destroyed in reverse order, so m_owner goes before m_bus. Unregistering here keeps
  // the bus from holding a handler on an object that no longer exists.
  void TearDown() override {
    for (int id : {hubrix::msg::kCreateVideoChannel, hubrix::msg::kCreateAudioChannel})
      m_bus.Bus().Unregister(id, hubrix::MakeHandler<&RecordOwner::Take>(), &m_owner);
  }

  // Wraps the serialized envelope in a parameter list and posts it as if it had come from the
  // server. Partial serialization skips the check for required fields, so a test may fill in only
  // what it needs. The post does not wait for the result, which is why the tests wait on a
  // recorder after it.
  void Deliver(const QuarvMessage& envelope) {
    const std::string bytes = envelope.SerializePartialAsString();
    ParamXml list;
    list.AddQuarvMessage(bytes.data(), static_cast<int>(bytes.size()));
    m_bus.Bus().Post(hubrix::msg::kRecvQuarvMessage, list.ToString(), false, 0);
  }
  void Post(int id, const ParamXml& list) { m_bus.Bus().Post(id, list.ToString(), false, 0); }

  LoadedBus m_bus;
  RecordOwner m_owner;
  RecorderLog m_audio;
  RecorderLog m_video;
  RecorderLog m_file;
  RecorderLog m_gui;
  RecorderLog m_server;
};

TEST_F(MediaStrategiesLoaded, AudioCallReachesTheAudioModuleUnderItsMediaId) {
  Deliver(DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_AUDIO, kPeer, kOwn, {"12_9"}));
  // Waiting for the invitation proves that the session exists before the GUI's accept is posted;
  // "l:12" matches the peer's id.
  ASSERT_TRUE(m_gui.WaitFor(hubrix::msg::kOnAudioChatInvite, "l:12").has_value());
  ParamXml accept;
  accept.AddString("s1").AddLongLong(kPeer);
  Post(hubrix::msg::kAudioAcceptChat, accept);
  // The accept has to show up as a positive invite result sent to the server; only then does the
  // test play the server's open, which starts the audio.
  ASSERT_TRUE(m_server.WaitFor(hubrix::msg::kSendQuarvMessage, "bInviteResult: true").has_value());
  Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_AUDIO, kPeer, kOwn, {"12_9"}));
  // The local speaker message is the last of the expected sequence, so once it is logged the whole
  // list can be compared without a race.
  ASSERT_TRUE(m_audio.WaitFor(hubrix::msg::kLocalSpeaker, "i:1").has_value());
  // Comparing the full list checks the order and also that nothing extra was sent. The address is
  // asked for first, the channel is created next, and the speaker is set up only after that.
  EXPECT_EQ(m_audio.Ids(), (Ids{hubrix::msg::kAudioGetAddress, hubrix::msg::kCreateAudioChannel,
                                hubrix::msg::kUpdateSpeakerStatus, hubrix::msg::kMuteSpeaker,
                                hubrix::msg::kGetSpeakerMaxVolume, hubrix::msg::kGetMicMaxVolume,
                                hubrix::msg::kLocalSpeaker}));
  EXPECT_EQ(m_audio.Of(hubrix::msg::kCreateAudioChannel)[0].Str(0), "12_9");
  EXPECT_EQ(m_audio.Of(hubrix::msg::kUpdateSpeakerStatus)[0].Int(0), kPeer);
  EXPECT_TRUE(m_gui.WaitFor(hubrix::msg::kOnAudioChating, "s:s1").has_value());
}

// An absence cannot be waited for, so a video invitation is sent behind the audio open as a
// marker. Once the GUI has seen the marker, an empty audio log means the open was ignored.
TEST_F(MediaStrategiesLoaded, AudioOpenWithoutTheGuisAcceptNeverReachesTheAudioModule) {
  Deliver(DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_AUDIO, kPeer, kOwn, {"12_9"}));
  ASSERT_TRUE(m_gui.WaitFor(hubrix::msg::kOnAudioChatInvite).has_value());
  Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_AUDIO, kPeer, kOwn, {"12_9"}));
  // A later invitation of the server's shows the open was handled first.
  Deliver(DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_VIDEO, kPeer, kOwn, {"12:cam#9"}));
  ASSERT_TRUE(m_gui.WaitFor(hubrix::msg::kOnVideoChatInvite).has_value());
  EXPECT_TRUE(m_audio.Lines().empty());
}

TEST_F(MediaStrategiesLoaded, VideoChatReachesTheVideoModule) {
  // Each video id reads owner:device#receiver, so the list holds one stream per direction: camA of
  // user 12 to user 9, and cam0 of user 9 to user 12.
  Deliver(DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_VIDEO, kPeer, kOwn, {"12:camA#9", "9:cam0#12"}));
  const auto invited = m_gui.WaitFor(hubrix::msg::kOnVideoChatInvite);
  ASSERT_TRUE(invited.has_value());
  // The GUI gets the device part without the receiver: "12:camA#9" becomes "12:camA". The accept
  // below names the camera in the same form.
  EXPECT_EQ(invited->Str(2), "12:camA");
  ParamXml accept;
  accept.AddString("s1").AddLongLong(kPeer).AddString("12:camA");
  Post(hubrix::msg::kVideoAcceptChat, accept);
  ASSERT_TRUE(m_server.WaitFor(hubrix::msg::kSendQuarvMessage, "bInviteResult: true").has_value());
  Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kPeer, kOwn, {"12:camA#9", "9:cam0#12"}));
  ASSERT_TRUE(m_video.WaitFor(hubrix::msg::kStartSendVideoData).has_value());
  // One channel is created for each of the two media ids, but sending starts once, and only for
  // the stream this user owns.
  EXPECT_EQ(m_video.Ids(), (Ids{hubrix::msg::kVideoGetAddress, hubrix::msg::kCreateVideoChannel,
                                hubrix::msg::kCreateVideoChannel, hubrix::msg::kStartSendVideoData}));
  EXPECT_EQ(m_video.Of(hubrix::msg::kStartSendVideoData)[0].Str(0), "9:cam0#12");
  EXPECT_TRUE(m_gui.WaitFor(hubrix::msg::kOnVideoChating, "s:12:camA").has_value());

  ParamXml window;
  // The final 300 is the window value that must arrive unchanged in the video module's message;
  // the peer and "12:camA" pick the stream it belongs to.
  window.AddInt(0).AddLongLong(0).AddInt(1).AddLongLong(kPeer).AddString("12:camA").AddInt(300);
  Post(hubrix::msg::kVideoOpenDevice, window);
  EXPECT_TRUE(m_video.WaitFor(hubrix::msg::kSetVideoHwnd, "i:300").has_value());
}

TEST_F(MediaStrategiesLoaded, FileOfferReachesTheFileModuleAndItsChannelTheRelay) {
  // The relay's port is known only once the process is ready, so the media configuration naming it
  // is built afterwards. It must be delivered before the offer, because the file channel takes its
  // server address from it.
  standin::StandinProcess relay{{"file"}};
  ASSERT_TRUE(relay.Ready());
  QuarvMessage config = palvo::proto::MakeEnvelope(EMESSAGETYPE_GETMEDIACONFIG, BT_IM);
  config.set_eresult(QUARV_SUCCESS);
  MMediaConfigMessage* entry = config.mutable_mgetmediaconfigmsg()->add_mmediaconfigmsglist();
  entry->set_emediatype(EMEDIATYPE_FILE);
  MIpAddrMessage* address = entry->add_mipaddrmsglist();
  address->set_sip("127.0.0.1");
  address->set_nport(relay.Port("file"));
  address->set_eiptype(EIPTYPE_TCP);
  Deliver(config);

  // The offered name carries a parent directory to show that the GUI receives only the last
  // component, "notes.txt".
  QuarvMessage offer = FileOper(EMEDIAOPER_INVITE, kPeer, kOwn, "f1", "f1", "../notes.txt", FILETYPE_ONLINE);
  Deliver(offer);
  const auto offered = m_gui.WaitFor(hubrix::msg::kOnFileTransImFileInvite);
  ASSERT_TRUE(offered.has_value());
  EXPECT_EQ(offered->Str(2), "notes.txt");

  ParamXml accept;
  accept.AddString("f1").AddString("/tmp/save/notes.txt");
  Post(hubrix::msg::kFileTransAcceptImFile, accept);
  ASSERT_TRUE(m_file.WaitFor(hubrix::msg::kAcceptFile).has_value());
  // The open repeats the offer but swaps the media id from "f1" to "m-f1". With file id and media
  // id now different, the checks below can tell which of the two names the channel.
  QuarvMessage open = offer;
  open.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_OPEN);
  open.mutable_mdataopermsg()->set_smediaidlist(0, "m-f1");
  Deliver(open);
  ASSERT_TRUE(m_file.WaitFor(hubrix::msg::kCreateFileChannel).has_value());
  EXPECT_EQ(m_file.Ids(),
            (Ids{hubrix::msg::kFileGetAddress, hubrix::msg::kAcceptFile, hubrix::msg::kCreateFileChannel}));
  // The save path the GUI chose is passed on as given, not rebuilt from the offered name.
  EXPECT_EQ(m_file.Of(hubrix::msg::kAcceptFile)[0].Str(2), "/tmp/save/notes.txt");
  EXPECT_EQ(m_file.Of(hubrix::msg::kCreateFileChannel)[0].Str(0), "m-f1");
  // The file-transfer module opened the channel at the relay under its media id.
  ASSERT_TRUE(relay.WaitConnections("file", [&](const std::vector<standin::ConnectionInfo>& list) {
    // A connection alone is not enough: it counts only once the relay lists "m-f1" among its media
    // ids.
    for (const standin::ConnectionInfo& c : list) {
      const std::vector<std::string> ids = relay.MediaIds(c.id);
      if (std::find(ids.begin(), ids.end(), "m-f1") != ids.end()) return true;
    }
    return false;
  }));
}

}  // namespace
