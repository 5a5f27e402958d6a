// The conference video strategy on a recording core: what the GUI's
// requests, the server's data operations, the channel's notices, a leaving
// member and leaving the conference send, in order; and which own devices
// it serves.
#include "VideoConfStrategy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConfUserDomainCache.h"
#include "VideoStrategyCore.h"
#include "hubrix/MessageIds.h"

namespace {

namespace msg = hubrix::msg;
using moterra::test::kConf;
using moterra::test::kOwn;
using moterra::test::Transcript;
using moterra::test::VideoStrategyCore;

using Step = std::function<void(CVideoConfStrategy&)>;

// The devices this member has: a camera in use, one disabled, and no file
// source running.
const char kDevices[] =
    "<xml defaultid='9:camA'><video id='9:camA' inuse='1'/><video id='9:camOff' inuse='0'/></xml>";
// A member whose server the member domain cache knows, and one it does not.
constexpr std::int64_t kAnn = 21;
// SetUp never enters this id in the cache, so the envelopes that name it are expected to carry
// nServerID 0 where kAnn's carry 12.
constexpr std::int64_t kStranger = 33;

// Builds a data operation as the strategy receives it from the server. The source is the member
// who watches and the target the member whose device is watched: (kAnn, kOwn, "9:camA") is 21
// asking for my camera, while (kOwn, kAnn, "21:cam") answers my own request. No server ids are set
// here.
QuarvMessage DataOper(EMEDIAOPERTYPE oper, std::int64_t source, std::int64_t target,
                      const std::string& device, bool mixer = false) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_CONF);
  MDataOperMessage* op = envelope.mutable_mdataopermsg();
  op->set_emediaopertype(oper);
  op->set_emediatype(EMEDIATYPE_VIDEO);
  op->add_smediaidlist(device);
  op->mutable_msrcusermediamsg()->set_nuserid(source);
  op->add_mdstusermediamsglist()->set_nuserid(target);
  op->set_ngroupid(kConf);
  // The flag is set only when it is wanted, so an ordinary operation leaves the field absent
  // instead of sending an explicit false.
  if (mixer) op->set_bvideomixer(true);
  return envelope;
}

// Builds a notice of the conference channel with made-up entries counted up from kAnn: with
// entries = 2 they are user 21 with "21:cam" and <p n='0'/>, then user 22 with "22:cam" and <p
// n='1'/>. With 0 the list stays empty, which the GUI is expected to get as <xml/>.
MConfTransMessage SyncNotice(ECONFMSGTYPE type, ESYNCVIDEOOPER oper, int entries) {
  MConfTransMessage notice;
  notice.set_econftype(type);
  notice.set_ngroupid(kConf);
  MSyncVideoMessage sync;
  sync.set_esyncvideooper(oper);
  for (int i = 0; i < entries; ++i) {
    MOpenVideoMessage* video = sync.add_mopenvideomsglist();
    video->set_ndstuserid(kAnn + i);
    video->set_sdstmediaid(std::to_string(kAnn + i) + ":cam");
    video->set_sposxml("<p n='" + std::to_string(i) + "'/>");
  }
  // The notice for mobiles travels in a submessage of its own, so the operation and the entries
  // are copied there one by one, while the ordinary notice takes the whole submessage.
  if (type == CONFMSGTYPE_SYNCVIDEOTOMOBILE) {
    notice.mutable_msyncvideotomobilemsg()->set_esyncvideooper(oper);
    *notice.mutable_msyncvideotomobilemsg()->mutable_mopenvideomsglist() = sync.mopenvideomsglist();
  } else {
    *notice.mutable_msyncvideomsg() = sync;
  }
  return notice;
}

// GUI requests of a conference view.
Step Open(std::int64_t user, const char* device, int window, int groupType = 4, std::int64_t group = kConf,
          int videoType = 1) {
  // The step runs later, inside Run, so the arguments are captured by value. For device that
  // copies the pointer and not the text, so callers must pass string literals or other text that
  // outlives the step.
  return [=](CVideoConfStrategy& s) { s.OpenVideoDevice(groupType, group, videoType, user, device, window); };
}
// Closes with the same group type, conference and video type that Open uses by default. The window
// is what tells two previews of one device apart.
Step Close(std::int64_t user, const char* device, int window) {
  return [=](CVideoConfStrategy& s) { s.CCloseVideoDevice(4, kConf, 1, user, device, window); };
}
// The envelope is built when the step runs and lives just for that call.
Step Server(EMEDIAOPERTYPE oper, std::int64_t source, std::int64_t target, const char* device,
            bool mixer = false) {
  return [=](CVideoConfStrategy& s) { s.OnRecvMessage(DataOper(oper, source, target, device, mixer)); };
}
Step Left(std::int64_t user) {
  return [=](CVideoConfStrategy& s) { s.NotifyConfUserStatus(user); };
}
Step Notice(ECONFMSGTYPE type, ESYNCVIDEOOPER oper, int entries) {
  return [=](CVideoConfStrategy& s) { s.OnRecvConfMediaMsg(SyncNotice(type, oper, entries)); };
}
// Leaving as a step of its own, for cases that check what leaving sends; the loop over the cases
// also leaves between cases, but forgets those calls.
Step Exit() {
  return [](CVideoConfStrategy& s) { s.onExitConf(kConf); };
}

// The filter for the transcripts: a call whose id is missing here goes unnoticed by the cases, as
// with kVideoEnumDevices, which the last test fetches by itself. A new id added here can therefore
// change the expected lists of existing cases.
const std::initializer_list<int> kIds = {msg::kSendQuarvMessage,
                                         msg::kSubscribeConfUserStatus,
                                         msg::kSendGroupMediaMsg,
                                         msg::kCreateVideoChannel,
                                         msg::kStartSendVideoData,
                                         msg::kStopSendVideoData,
                                         msg::kCloseVideoChannel,
                                         msg::kSetVideoHwnd,
                                         msg::kCloseVideoHwnd,
                                         msg::kOnConfSyncVideoOpened,
                                         msg::kOnConfSyncVideoCanceled,
                                         msg::kOnConfSyncVideoPositionChanged,
                                         msg::kOnConfSyncVideoToMobileOpened,
                                         msg::kOnConfSyncVideoToMobileCanceled};

// The envelopes as protoc writes them.
std::string Invite(std::int64_t src, int srcServer, std::int64_t dst, int dstServer,
                   const std::string& device, bool mixerFlag = true) {
  // The text is compared as a whole, so the fields must stand in the order the printer gives them,
  // and any extra field the strategy sets makes the case fail. A view request carries bVideoMixer
  // as an explicit false; the request for a SIP participant leaves it out, hence mixerFlag.
  return "{eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_INVITE "
         "eMediaType: EMEDIATYPE_VIDEO sMediaIDList: \"" +
         device + "\" mSrcUserMediaMsg { nUserID: " + std::to_string(src) +
         " nServerID: " + std::to_string(srcServer) +
         " } mDstUserMediaMsgList { nUserID: " + std::to_string(dst) +
         " nServerID: " + std::to_string(dstServer) + " }" + (mixerFlag ? " bVideoMixer: false" : "") +
         " nGroupID: 3000000042 } eBusinessType: BT_CONF}";
}
// The counterpart of Invite for ending a view. It has no mixer parameter because bVideoMixer is
// expected in no close envelope.
std::string CloseEnvelope(std::int64_t src, int srcServer, std::int64_t dst, int dstServer,
                          const std::string& device) {
  return "{eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_CLOSE "
         "eMediaType: EMEDIATYPE_VIDEO sMediaIDList: \"" +
         device + "\" mSrcUserMediaMsg { nUserID: " + std::to_string(src) +
         " nServerID: " + std::to_string(srcServer) +
         " } mDstUserMediaMsgList { nUserID: " + std::to_string(dst) +
         " nServerID: " + std::to_string(dstServer) + " } nGroupID: 3000000042 } eBusinessType: BT_CONF}";
}

// One scenario: the steps run in order on the fixture's strategy, and expected is the complete
// filtered transcript, so an empty list asserts that nothing was sent.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> expected;
};

// Each test gets a new core and strategy, but the cases looped over inside one test share them, so
// these loops must undo the state between cases themselves.
class VideoConfStrategyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    moterra::test::Start(m_strategy, m_core, {EMEDIATYPE_VIDEO});
    // The device list comes before the conference is entered, because entering without a known
    // list asks for one. It also makes 9:camA servable from the start.
    m_strategy.onGetVideoMsg(kDevices, 0);
    m_strategy.SetConfInfo(kConf, 3);
    // The cache is reached through a shared accessor and not owned by the fixture, so entries left
    // by other tests are dropped before these are set. The server is given as the text "12" and
    // appears in the envelopes as the number 12.
    ConfUserDomainCache::Module().ClearConfUserDomain();
    ConfUserDomainCache::Module().SetConfUserDomain(kAnn, EUETYPE_PC, "12");
    ConfUserDomainCache::Module().SetConfUserDomain(kAnn + 1, EUETYPE_PC, "12");
    // Entering the conference may itself make calls; they must not show up in the first
    // transcript.
    m_core.Forget();
  }
  // The strategy is shut down while the core it was initialized with still exists, and the shared
  // cache is emptied for whichever test runs next.
  void TearDown() override {
    m_strategy.Uninitialize();
    ConfUserDomainCache::Module().ClearConfUserDomain();
  }
  // The transcript covers everything since the last Forget, not just these steps, so a caller that
  // has made other calls must forget them first.
  std::vector<std::string> Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) step(m_strategy);
    return Transcript(m_core, kIds);
  }

  VideoStrategyCore m_core;
  // Declared after the core so that it is destroyed before it; Initialize was handed the core's
  // address.
  CVideoConfStrategy m_strategy;
};

// In the expected lines S is a sent and P a posted call, followed by the message id and its items.
// The order is part of the check: closing an answered remote view takes down the picture (134),
// then the channel (126), then sends the close envelope, whereas an owner's leaving closes the
// channel first and sends no envelope.
TEST_F(VideoConfStrategyTest, ViewsServingSynchronisationAndLeaving) {
  const std::string annCam = "21:cam";
  // Using an own device first takes a hold on its capture under a negative window number: -2 for
  // the first device, -3 for the second, and -2 again after leaving. Previews and viewers share
  // that hold, so a second one adds no new hold. When the last viewer closes, sending stops (125,
  // 126) but the hold stays; leaving releases it with "P134 9 9:camA -2". Views that were never
  // answered end on leaving without a call.
  const Case cases[] = {
      {"only a conference's camera requests are taken",
       {Open(kAnn, "21:cam", 100, 0, 0), Open(kAnn, "21:cam", 100, 4, kConf, 4),
        Open(kAnn, "21:cam", 100, 1, 0), Open(kAnn, "21:cam", 100, 4, 0)},
       {"P101 " + Invite(kOwn, 7, kAnn, 12, annCam)}},
      {"a group id alone makes a conference's request",
       {Open(kAnn, "21:cam", 100, 0, kConf)},
       {"P101 " + Invite(kOwn, 7, kAnn, 12, annCam)}},
      {"the same remote device opened twice asks once; an unknown owner's server is 0",
       {Open(kStranger, "33:cam", 100), Open(kStranger, "33:cam", 101)},
       {"P101 " + Invite(kOwn, 7, kStranger, 0, "33:cam")}},
      {"an own device opened twice holds its capture once, then previews twice",
       {Open(kOwn, "9:camA", 100), Open(kOwn, "9:camA", 101), Close(kOwn, "9:camA", 100)},
       {"P133 9 9:camA -2 0", "P133 9 9:camA 100 1", "P133 9 9:camA 101 1", "P134 9 9:camA 100"}},
      {"two own devices get holds of their own",
       {Open(kOwn, "9:camA", 100), Open(kOwn, "9:camOff", 101)},
       {"P133 9 9:camA -2 0", "P133 9 9:camA 100 1", "P133 9 9:camOff -3 0", "P133 9 9:camOff 101 1"}},
      {"a remote view: the answer opens the channel and the picture, closing undoes both",
       {Open(kAnn, "21:cam", 100), Server(EMEDIAOPER_OPEN, kOwn, kAnn, "21:cam"), Close(kAnn, "21:cam", 100)},
       {"P101 " + Invite(kOwn, 7, kAnn, 12, annCam), "S116 21", "S122 21:cam *", "P133 21 21:cam 100 1",
        "P134 21 21:cam 100", "S126 21:cam", "P101 " + CloseEnvelope(kOwn, 7, kAnn, 12, annCam)}},
      {"closing before the answer sends the close but no 134; the late answer is dropped",
       {Open(kAnn, "21:cam", 100), Close(kAnn, "21:cam", 100), Server(EMEDIAOPER_OPEN, kOwn, kAnn, "21:cam")},
       {"P101 " + Invite(kOwn, 7, kAnn, 12, annCam), "S126 21:cam",
        "P101 " + CloseEnvelope(kOwn, 7, kAnn, 12, annCam)}},
      {"closing a remote device never opened sends nothing", {Close(kAnn, "21:cam", 100)}, {}},
      {"a repeated answer takes no second channel",
       {Open(kAnn, "21:cam", 100), Server(EMEDIAOPER_OPEN, kOwn, kAnn, "21:cam"),
        Server(EMEDIAOPER_OPEN, kOwn, kAnn, "21:cam")},
       {"P101 " + Invite(kOwn, 7, kAnn, 12, annCam), "S116 21", "S122 21:cam *", "P133 21 21:cam 100 1"}},
      {"the answer renders the owner the view asked for, whatever the answer names",
       {Open(kAnn, "21:cam", 100), Server(EMEDIAOPER_OPEN, kOwn, kOwn, "21:cam")},
       {"P101 " + Invite(kOwn, 7, kAnn, 12, annCam), "S116 21", "S122 21:cam *", "P133 21 21:cam 100 1"}},
      {"two viewers of an own device: the first starts, the last stops",
       {Server(EMEDIAOPER_OPEN, kAnn, kOwn, "9:camA"), Server(EMEDIAOPER_OPEN, kAnn + 1, kOwn, "9:camA"),
        Server(EMEDIAOPER_CLOSE, kAnn, kOwn, "9:camA"), Server(EMEDIAOPER_CLOSE, kAnn + 1, kOwn, "9:camA")},
       {"S116 21", "P133 9 9:camA -2 0", "S122 9:camA *", "S124 9:camA", "S116 22", "S125 9:camA",
        "S126 9:camA"}},
      {"a close from a member who is no viewer, or for another target, changes nothing",
       {Server(EMEDIAOPER_OPEN, kAnn, kOwn, "9:camA"), Server(EMEDIAOPER_CLOSE, kAnn + 1, kOwn, "9:camA"),
        Server(EMEDIAOPER_CLOSE, kAnn, kAnn + 1, "9:camA"), Server(EMEDIAOPER_CLOSE, kAnn, kOwn, "9:camX")},
       {"S116 21", "P133 9 9:camA -2 0", "S122 9:camA *", "S124 9:camA"}},
      {"the mixer's envelopes are not this strategy's",
       {Server(EMEDIAOPER_OPEN, kAnn, kOwn, "9:camA", true),
        Server(EMEDIAOPER_OPEN, kOwn, kAnn, "21:cam", true)},
       {}},
      {"a viewer who opened twice and leaves is removed twice and sending stops",
       {Server(EMEDIAOPER_OPEN, kAnn, kOwn, "9:camA"), Server(EMEDIAOPER_OPEN, kAnn, kOwn, "9:camA"),
        Left(kAnn)},
       {"S116 21", "P133 9 9:camA -2 0", "S122 9:camA *", "S124 9:camA", "S116 21", "S125 9:camA",
        "S126 9:camA"}},
      {"an owner who leaves takes the views of its devices with it",
       {Open(kAnn, "21:cam", 100), Open(kAnn, "21:cam2", 101), Server(EMEDIAOPER_OPEN, kOwn, kAnn, "21:cam"),
        Left(kAnn), Close(kAnn, "21:cam2", 101)},
       {"P101 " + Invite(kOwn, 7, kAnn, 12, annCam), "P101 " + Invite(kOwn, 7, kAnn, 12, "21:cam2"),
        "S116 21", "S122 21:cam *", "P133 21 21:cam 100 1", "S126 21:cam", "P134 21 21:cam 100"}},
      {"leaving while serving two viewers stops once and releases every hold and view",
       {Server(EMEDIAOPER_OPEN, kAnn, kOwn, "9:camA"), Server(EMEDIAOPER_OPEN, kAnn + 1, kOwn, "9:camA"),
        Open(kAnn, "21:cam", 100), Server(EMEDIAOPER_OPEN, kOwn, kAnn, "21:cam"),
        Open(kAnn + 1, "22:cam", 101), Exit(), Server(EMEDIAOPER_CLOSE, kAnn, kOwn, "9:camA")},
       {"S116 21", "P133 9 9:camA -2 0", "S122 9:camA *", "S124 9:camA", "S116 22",
        "P101 " + Invite(kOwn, 7, kAnn, 12, annCam), "S116 21", "S122 21:cam *", "P133 21 21:cam 100 1",
        "P101 " + Invite(kOwn, 7, kAnn + 1, 12, "22:cam"), "S125 9:camA", "S126 9:camA", "S126 21:cam",
        "P134 21 21:cam 100", "P134 9 9:camA -2"}},
      {"synchronised videos: the GUI hears first, then the channel",
       {[](CVideoConfStrategy& s) {
          // The GUI is expected to get this text unchanged, line break and escapes included, while
          // the channel gets the parsed entry, in which Pos='&lt;p/&gt;' has become <p/>.
          s.SyncConfOpenVideo(kConf, "<l>\n <v DstUserID='21' DstDeviceID='21:cam' Pos='&lt;p/&gt;'/></l>");
        },
        [](CVideoConfStrategy& s) { s.SyncConfOpenVideoToMobile(kConf, "<none/>"); }},
       {"P20109 <l>\n <v DstUserID='21' DstDeviceID='21:cam' Pos='&lt;p/&gt;'/></l>",
        "S118 3000000042 {eConfType: CONFMSGTYPE_NOTIFYSYNCVIDEO nGroupID: 3000000042 mSyncVideoMsg { "
        "eSyncVideoOper: ESYNCVIDEOOPER_OPEN mOpenVideoMsgList { nDstUserID: 21 sDstMediaID: \"21:cam\" "
        "sPosXml: \"<p/>\" } }}",
        "S20112 <none/>",
        "S118 3000000042 {eConfType: CONFMSGTYPE_SYNCVIDEOTOMOBILE nGroupID: 3000000042 "
        "mSyncVideoToMobileMsg { "
        "eSyncVideoOper: ESYNCVIDEOOPER_OPEN }}"}},
      {"a videos text that is no XML is echoed and nothing goes out",
       {[](CVideoConfStrategy& s) { s.SyncConfOpenVideo(kConf, "<l><v"); }},
       {"P20109 <l><v"}},
      {"cancelling and moving synchronised videos",
       {[](CVideoConfStrategy& s) { s.CancelSyncConfOpenVideo(kConf, kAnn, "21:cam"); },
        [](CVideoConfStrategy& s) { s.CancelSyncConfOpenVideoToMobile(kConf, kAnn, "21:cam"); },
        [](CVideoConfStrategy& s) { s.ChangeSyncConfOpenVideoPos(kAnn, "21:cam", "<p/>"); }},
       {"P20110 21 21:cam",
        "S118 3000000042 {eConfType: CONFMSGTYPE_NOTIFYSYNCVIDEO nGroupID: 3000000042 mSyncVideoMsg { "
        "eSyncVideoOper: ESYNCVIDEOOPER_CANCEL mOpenVideoMsgList { nDstUserID: 21 sDstMediaID: \"21:cam\" } "
        "}}",
        "S20113 21 21:cam",
        "S118 3000000042 {eConfType: CONFMSGTYPE_SYNCVIDEOTOMOBILE nGroupID: 3000000042 "
        "mSyncVideoToMobileMsg { "
        "eSyncVideoOper: ESYNCVIDEOOPER_CANCEL mOpenVideoMsgList { nDstUserID: 21 sDstMediaID: \"21:cam\" } "
        "}}",
        "S118 3000000042 {eConfType: CONFMSGTYPE_NOTIFYSYNCVIDEO nGroupID: 3000000042 mSyncVideoMsg { "
        "eSyncVideoOper: ESYNCVIDEOOPER_CHANGE mOpenVideoMsgList { nDstUserID: 21 sDstMediaID: \"21:cam\" "
        "sPosXml: \"<p/>\" } }}"}},
      {"the channel's notices become GUI events; a change for the mobiles none",
       {Notice(CONFMSGTYPE_NOTIFYSYNCVIDEO, ESYNCVIDEOOPER_OPEN, 2),
        Notice(CONFMSGTYPE_SYNCVIDEOTOMOBILE, ESYNCVIDEOOPER_OPEN, 0),
        Notice(CONFMSGTYPE_NOTIFYSYNCVIDEO, ESYNCVIDEOOPER_CANCEL, 2),
        Notice(CONFMSGTYPE_SYNCVIDEOTOMOBILE, ESYNCVIDEOOPER_CANCEL, 1),
        Notice(CONFMSGTYPE_NOTIFYSYNCVIDEO, ESYNCVIDEOOPER_CHANGE, 1),
        Notice(CONFMSGTYPE_SYNCVIDEOTOMOBILE, ESYNCVIDEOOPER_CHANGE, 1)},
       {"P20109 <xml><video DstDeviceID='21:cam' DstUserID='21' Pos='&lt;p n=&apos;0&apos;/&gt;'/>"
        "<video DstDeviceID='22:cam' DstUserID='22' Pos='&lt;p n=&apos;1&apos;/&gt;'/></xml>",
        "P20112 <xml/>", "P20110 21 21:cam", "P20110 22 22:cam", "P20113 21 21:cam",
        "P20111 21 21:cam <p n='0'/>"}},
      {"video to a SIP/H.323 participant: the participant is the source",
       {[](CVideoConfStrategy& s) { s.OpenVideoToSip(4, kConf, kAnn, kOwn, "9:camA"); },
        [](CVideoConfStrategy& s) { s.CloseVideoToSip(4, kConf, kStranger, kAnn, "21:cam"); }},
       {"P101 " + Invite(kAnn, 12, kOwn, 7, "9:camA", false),
        "P101 " + CloseEnvelope(kStranger, 0, kAnn, 12, annCam)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the holds, viewers and views of the previous case. The conference is not entered
    // again, so some state must outlast leaving: the device list, and the conference id, since the
    // first case's last request passes group 0 and still expects nGroupID 3000000042.
    m_strategy.onExitConf(kConf);
    // Must follow the leave, whose own stop and release calls would otherwise open the next
    // transcript.
    m_core.Forget();
    EXPECT_EQ(Run(c.steps), c.expected);
  }
}

// Another member asks for a device, and the strategy must decide from the id and the current
// device list whether to serve it.
TEST_F(VideoConfStrategyTest, OnlyOwnDevicesInUseAreServed) {
  struct Serve {
    const char* name;
    const char* list;  // the device list before the open, null for kDevices
    const char* device;
    // True expects the full start of sending, false expects no call at all, not even the
    // subscription to the viewer.
    bool served;
  };
  // The owner is the whole number before the colon, so 99:camA is not mine although it begins with
  // 9. The [to_mobile] ending is ignored when the list is searched, so 9:camA[to_mobile] follows
  // the inuse value of 9:camA, yet the calls are expected to keep the full id.
  const Serve cases[] = {
      {"my camera in use", nullptr, "9:camA", true},
      {"my disabled camera", nullptr, "9:camOff", false},
      {"another owner's device id", nullptr, "21:cam", false},
      {"an id that only starts with my id", nullptr, "99:camA", false},
      {"my screen device while I share nothing", nullptr, "9:screencapture0", false},
      {"the file source stopped", nullptr, "9:9999", false},
      {"the file source running", "<xml><video id='9:9999' inuse='1'/></xml>", "9:9999", true},
      {"a [to_mobile] id of my camera in use", nullptr, "9:camA[to_mobile]", true},
      {"a [to_mobile] id of my disabled camera", nullptr, "9:camOff[to_mobile]", false},
      {"my camera once the list no longer has it", "<xml/>", "9:camA", false},
  };
  for (const Serve& c : cases) {
    SCOPED_TRACE(c.name);
    // A new list replaces the old one, as the last case relies on, so giving one every time keeps
    // the running file source of one case out of the next.
    m_strategy.onGetVideoMsg(c.list ? c.list : kDevices, 0);
    m_core.Forget();
    m_strategy.OnRecvMessage(DataOper(EMEDIAOPER_OPEN, kAnn, kOwn, c.device));
    const std::string device = c.device;
    // The order for a first viewer: subscribe to the viewer, hold the capture, open the channel,
    // start sending. The device appears exactly as requested.
    const std::vector<std::string> served = {"S116 21", "P133 9 " + device + " -2 0", "S122 " + device + " *",
                                             "S124 " + device};
    EXPECT_EQ(Transcript(m_core, kIds), c.served ? served : std::vector<std::string>{});
    if (c.served) EXPECT_EQ(m_core.channels.back(), "127.0.0.1:6101/1");
    // Without leaving, the viewer and the hold would carry over, and the next served case would
    // not start with a hold numbered -2.
    m_strategy.onExitConf(kConf);
  }
}

// Entering twice without a list asks twice, so an unanswered request does not hold back the next
// one. Once a list has come, a further entry asks for nothing.
TEST_F(VideoConfStrategyTest, EnteringAsksForTheDeviceListOnlyWhileNoneIsKnown) {
  // The fixture's strategy already has a device list from SetUp, so this needs one that has never
  // received any.
  CVideoConfStrategy fresh;
  moterra::test::Start(fresh, m_core, {EMEDIATYPE_VIDEO});
  fresh.SetConfInfo(kConf, 3);
  fresh.SetConfInfo(kConf, 3);
  // An empty list still counts as known: what matters is that an answer came, not that it names a
  // device.
  fresh.onGetVideoMsg("<xml/>", moterra::kVideoStrategyTag);
  fresh.SetConfInfo(kConf, 3);
  const auto asked = m_core.CallsOf({msg::kVideoEnumDevices});
  // Stops the test on a wrong count, since the next line reads the first element.
  ASSERT_EQ(asked.size(), 2u);
  // The request carries the strategy's tag as its single item, the same tag that accompanies the
  // answer above.
  EXPECT_EQ(asked[0].items, std::vector<std::string>{std::to_string(moterra::kVideoStrategyTag)});
  // TearDown looks after the fixture's strategy alone, so this local one is shut down here.
  fresh.Uninitialize();
}

}  // namespace
