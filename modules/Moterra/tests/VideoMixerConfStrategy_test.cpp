// The conference video mixer strategy on a recording core: what the GUI's
// mixer requests, views of a mixed picture, the server's data operations,
// the channel's announcements, device lists and leaving send, in order.
#include "VideoMixerConfStrategy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConfUserDomainCache.h"
#include "VideoStrategyCore.h"
#include "hubrix/MessageIds.h"

// Named: the strategies' tests share one unity unit.
namespace mixer_cases {

namespace msg = hubrix::msg;
using moterra::test::kConf;
using moterra::test::kOwn;
using moterra::test::Transcript;
using moterra::test::VideoStrategyCore;

using Step = std::function<void(CVideoMixerConfStrategy&)>;

// Every case starts with this list loaded: one own camera in use and one switched off. The prefix
// 9 is the own user's id, as the expected texts show with nUserID: 9.
const char kDevices[] = "<xml><video id='9:camA' inuse='1'/><video id='9:camOff' inuse='0'/></xml>";
// The id of another member. SetUp gives this user the domain "12", which comes back in the
// expected requests as nServerID: 12, while the own side shows 7.
constexpr std::int64_t kAnn = 21;

// Builds the data operation as the server would deliver it: source is the member who asks, target
// the member whose device is meant. The roles decide the reaction: with kAnn as source and kOwn as
// target the strategy sends its camera, with kOwn as source it commands the mixer server, and with
// both set to kOwn it does both, the command first.
QuarvMessage MixerOper(EMEDIAOPERTYPE oper, std::int64_t source, std::int64_t target,
                       const std::string& device, const std::string& mixer, const char* key = nullptr,
                       const char* value = nullptr) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_CONF);
  MDataOperMessage* op = envelope.mutable_mdataopermsg();
  op->set_emediaopertype(oper);
  op->set_emediatype(EMEDIATYPE_VIDEO);
  op->add_smediaidlist(device);
  op->mutable_msrcusermediamsg()->set_nuserid(source);
  op->add_mdstusermediamsglist()->set_nuserid(target);
  op->set_bvideomixer(true);
  op->set_svideomixermediaid(mixer);
  // Without a key the extend list stays empty, and the command to the mixer server then carries
  // nPos: 0. A key needs a value with it, because set_svalue reads the pointer as a C string.
  if (key != nullptr) {
    MExtendMessage* extend = op->add_mextendlist();
    extend->set_skey(key);
    extend->set_svalue(value);
  }
  return envelope;
}

// Server id 5 differs on purpose from the 7 that own mixers carry: a later join shows by its
// number whether the strategy used the announced record or its own.
MConfTransMessage Announced(EMGROPERTYPE oper, const std::string& mixer, std::int64_t serverId = 5) {
  MConfTransMessage notice;
  notice.set_econftype(CONFMSGTYPE_NOTIFYVIDEOMIXER);
  notice.set_ngroupid(kConf);
  MVideoMixerMessage* m = notice.mutable_mvideomixermsg();
  m->set_emgropertype(oper);
  if (oper == EMGROPERTYPE_CREATE) {
    MCreateVideoMixerMessage* create = m->mutable_mcreatevideomixermsg();
    create->set_smediaid(mixer);
    create->set_nserverid(serverId);
    create->set_evideomixerlayout(EVIDEOMIXERLAYOUT_4);
    create->set_nwidth(640);
    create->set_nheight(480);
    create->set_nframe(15);
    // Two devices fill the mixer: user 21 with "21:cam" at position 1 and user 22 with "22:cam" at
    // position 2. Positions count from 1, hence i + 1.
    for (int i = 0; i < 2; ++i) {
      MAddVideoMixerDevMessage* dev = create->add_maddvideomixerdevmsglist();
      dev->set_smediaid(mixer);
      dev->mutable_mopenvideomsg()->set_ndstuserid(kAnn + i);
      dev->mutable_mopenvideomsg()->set_sdstmediaid(std::to_string(kAnn + i) + ":cam");
      dev->set_npos(i + 1);
    }
  } else {
    // Any operation other than create gets the destroy body, so the helper fits
    // EMGROPERTYPE_CREATE and EMGROPERTYPE_DESTROY and no further operation.
    m->mutable_mdestroyvideomixermsg()->set_smediaid(mixer);
  }
  return notice;
}

// The lambda keeps the bare pointer, not a copy of the text, so callers pass string literals.
// Layout 4, 640 by 480 and 15 frames are the numbers that the expected creation texts repeat.
Step Create(const char* mixer) {
  return [=](CVideoMixerConfStrategy& s) { s.CreateVideoMixer(mixer, 4, 640, 480, 15); };
}
// Video type 4 marks a request for a mixed picture. The refusal case passes 1 instead, a camera's
// request, and expects no call at all from it.
Step View(const char* mixer, int window, int videoType = 4) {
  return [=](CVideoMixerConfStrategy& s) { s.OpenVideoDevice(4, kConf, videoType, 0, mixer, window); };
}
// Closing gives "S126 mix" and "P134 0 mix 100" when window 100 was open. A mixer closed by
// leaving or by an own destroy without a view reports window 0 in the same place, and closing a
// view that is already gone gives nothing.
Step Unview(const char* mixer, int window) {
  return [=](CVideoMixerConfStrategy& s) { s.CCloseVideoDevice(4, kConf, 4, 0, mixer, window); };
}
// The envelope is built when the step runs, not when the table is filled; the captured pointers
// must still be valid then, which literals guarantee.
Step Server(EMEDIAOPERTYPE oper, std::int64_t source, std::int64_t target, const char* device,
            const char* mixer, const char* key = nullptr, const char* value = nullptr) {
  return [=](CVideoMixerConfStrategy& s) {
    s.OnRecvMessage(MixerOper(oper, source, target, device, mixer, key, value));
  };
}
// Feeds the channel's announcement in, as if another member had created or destroyed the mixer.
// For a mixer this side created itself, the GUI is told again but the record keeps server 7.
Step Notice(EMGROPERTYPE oper, const char* mixer, std::int64_t serverId = 5) {
  return [=](CVideoMixerConfStrategy& s) { s.OnRecvConfMediaMsg(Announced(oper, mixer, serverId)); };
}
// Replaces the device list in the middle of a case. A served camera that is absent from the new
// list, or present with inuse='0', is stopped and taken out of its mixer.
Step Devices(const char* xml) {
  return [=](CVideoMixerConfStrategy& s) { s.onGetVideoMsg(xml, 0); };
}
// The own camera served to a mixer, as the server asks for it.
Step Serve(const char* mixer) { return Server(EMEDIAOPER_OPEN, kAnn, kOwn, "9:camA", mixer); }

// Only calls with these ids reach the transcript. A call with another id passes unnoticed, so a
// new kind of message has to be added here before a case can check it. The list may be kept as a
// constant because its backing array lives as long as this namespace-scope object.
const std::initializer_list<int> kIds = {
    msg::kSendQuarvMessage,         msg::kSendGroupMediaMsg,     msg::kCreateVideoChannel,
    msg::kSendVideoMixerCtrlMsg,    msg::kStartSendVideoData,    msg::kStopSendVideoData,
    msg::kCloseVideoChannel,        msg::kSetVideoHwnd,          msg::kCloseVideoHwnd,
    msg::kOnVideoMixerCreated,      msg::kOnVideoMixerDestroyed, msg::kOnVideoMixerDeviceAdded,
    msg::kOnVideoMixerDeviceRemoved};

// Serving opens the device's channel first and then starts the data. The pair appears once however
// many mixers use the camera: serving to m1, then m2, then m2 again still gives these two lines.
const std::string kServed[] = {"S122 9:camA *", "S124 9:camA"};
// The reverse order of serving: the data stops before the channel closes. With the camera in m1
// and m2, closing m1 gives nothing and closing m2 gives this pair; the repeated request for m2
// needs no second close.
const std::string kStopped[] = {"S125 9:camA", "S126 9:camA"};

// The server number tells where the mixer's record came from: 7 for an own mixer, 5 for an
// announced one and 0 for one the strategy has no record of.
std::string Join(std::int32_t server, const std::string& mixer) {
  return "S123 " + mixer + " {mJoinVideoMixerMsg { nServerID: " + std::to_string(server) + " sMediaID: \"" +
         mixer + "\" }}";
}
// The flag separates two causes: true when a changed device list forces the camera out, false when
// DelVideoMixerDevID removes it on request. The group id 3000000042 lies above 2147483647, the
// largest signed 32-bit value, so an id narrowed on its way would not match.
std::string DelNotice(const std::string& mixer, std::int64_t user, const std::string& device, bool notify) {
  return "S118 3000000042 {eConfType: CONFMSGTYPE_NOTIFYVIDEOMIXER nGroupID: 3000000042 mVideoMixerMsg { "
         "eMgrOperType: EMGROPERTYPE_DEL mDelVideoMixerDevMsg { sMediaID: \"" +
         mixer + "\" mOpenVideoMsg { nDstUserID: " + std::to_string(user) + " sDstMediaID: \"" + device +
         "\" } bNotify: " + (notify ? "true" : "false") + " } }}";
}

// One scenario: its steps run in order on the shared strategy, and expected is the whole
// transcript they must leave, not a selection from it.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> expected;
};

class VideoMixerConfStrategyTest : public ::testing::Test {
 protected:
  // The strategy is registered for both the video and the video mixer media types. The user domain
  // cache is reached through a static accessor and outlives the fixture, so it is emptied before
  // the one entry these cases need is put in.
  void SetUp() override {
    moterra::test::Start(m_strategy, m_core, {EMEDIATYPE_VIDEO, EMEDIATYPE_VIDEOMIXER});
    m_strategy.SetConfInfo(kConf, 3);
    ConfUserDomainCache::Module().ClearConfUserDomain();
    ConfUserDomainCache::Module().SetConfUserDomain(kAnn, EUETYPE_PC, "12");
  }
  // The strategy shuts down while the core it was started on still exists; then the cache is
  // emptied so that user 21 does not leak into other tests of the same program.
  void TearDown() override {
    m_strategy.Uninitialize();
    ConfUserDomainCache::Module().ClearConfUserDomain();
  }

  // Declared before the strategy, so that it is destroyed after it: members go in reverse order,
  // and the strategy was started on this core.
  VideoStrategyCore m_core;
  CVideoMixerConfStrategy m_strategy;
};

TEST_F(VideoMixerConfStrategyTest, MixersViewsServedDevicesAndLeaving) {
  // The announcement of an own mixer. It carries the mixer server's address, port 6115, and the
  // own server id 7, which other members need to join the picture.
  const std::string create =
      "S118 3000000042 {eConfType: CONFMSGTYPE_NOTIFYVIDEOMIXER nGroupID: 3000000042 mVideoMixerMsg { "
      "eMgrOperType: EMGROPERTYPE_CREATE mCreateVideoMixerMsg { sMediaID: \"mix\" nServerID: 7 "
      "eVideoMixerLayout: "
      "EVIDEOMIXERLAYOUT_4 nWidth: 640 nHeight: 480 nFrame: 15 mIpAddrMsg { sIp: \"127.0.0.1\" nPort: 6115 "
      "eIpType: EIPTYPE_TCP } } }}";
  // The fixed order of a creation: open the channel, command the mixer server, announce to the
  // conference, tell the GUI. The GUI line has four items and no frame rate, unlike the one for an
  // announced mixer, which ends in 15.
  const std::vector<std::string> created = {"S122 mix *",
                                            "S123 mix {mCreateVideoMixerMsg { sMediaID: \"mix\" nServerID: 7 "
                                            "eVideoMixerLayout: EVIDEOMIXERLAYOUT_4 "
                                            "nWidth: 640 nHeight: 480 nFrame: 15 }}",
                                            create, "S21601 mix 4 640 480"};
  // Both lists are taken by value, so the shared prefixes stay unchanged for later cases and calls
  // can be nested, as in with(with(created, announced), ...).
  auto with = [](std::vector<std::string> first, std::vector<std::string> then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
  };
  // The creation is sent (S) and then each device is posted (P) with its position, so the GUI
  // knows the mixer before it hears of what is in it.
  const std::vector<std::string> announced = {"S21601 mix 4 640 480 15", "P21603 mix 21 21:cam 1",
                                              "P21603 mix 22 22:cam 2"};
  // The order matters only for the first entry, whose channel is checked after the loop. Elsewhere
  // the cases lean on contrasts: the same view joins with server 7, 5 or 0 depending on what came
  // before, and opens a channel only when the mixer was not created here. In the position case,
  // key "pos" with "3" gives nPos: 3, while "position" with "4" gives nPos: 0, because only the
  // exact key counts.
  const Case cases[] = {
      {"creating opens the channel, commands the server, announces and tells the GUI with four items",
       {Create("mix")},
       created},
      {"viewing an own mixer joins without a second channel; closing the view closes the channel",
       {Create("mix"), View("mix", 100), Unview("mix", 100)},
       with(created, {Join(7, "mix"), "P133 0 mix 100 1", "S126 mix", "P134 0 mix 100"})},
      {"a second view while one is open is refused; a camera's request is not the mixer's",
       {Create("mix"), View("mix", 100), View("mix", 101), View("mix", 102, 1)},
       with(created, {Join(7, "mix"), "P133 0 mix 100 1"})},
      {"an announcement tells the GUI with five items and records the mixer with its server",
       {Notice(EMGROPERTYPE_CREATE, "mix"), View("mix", 100)},
       with(announced, {"S122 mix *", Join(5, "mix"), "P133 0 mix 100 1"})},
      {"the announcement of an own mixer leaves its record as it was",
       {Create("mix"), Notice(EMGROPERTYPE_CREATE, "mix"), View("mix", 100)},
       with(with(created, announced), {Join(7, "mix"), "P133 0 mix 100 1"})},
      {"a mixer never announced is viewed through the mixer server with server id 0",
       {View("other", 100)},
       {"S122 other *", Join(0, "other"), "P133 0 other 100 1"}},
      {"an own device in two mixers is sent once and stopped with the last",
       {Serve("m1"), Serve("m2"), Serve("m2"), Server(EMEDIAOPER_CLOSE, kAnn, kOwn, "9:camA", "m1"),
        Server(EMEDIAOPER_CLOSE, kAnn, kOwn, "9:camA", "m2")},
       {kServed[0], kServed[1], kStopped[0], kStopped[1]}},
      {"a disabled camera, another owner's device and a close for another target are not served",
       {Server(EMEDIAOPER_OPEN, kAnn, kOwn, "9:camOff", "m1"),
        Server(EMEDIAOPER_OPEN, kAnn, kOwn, "21:cam", "m1"), Serve("m1"),
        Server(EMEDIAOPER_CLOSE, kAnn, kAnn, "9:camA", "m1")},
       {kServed[0], kServed[1]}},
      {"the member who added a device commands the mixer server with its position, \"pos\" only",
       {Create("mix"), Server(EMEDIAOPER_OPEN, kOwn, kAnn, "21:cam", "mix", "pos", "3"),
        Server(EMEDIAOPER_OPEN, kOwn, kAnn, "21:cam", "mix", "position", "4"),
        Server(EMEDIAOPER_OPEN, kOwn, kOwn, "9:camA", "unknown")},
       with(created,
            {"S123 mix {mAddVideoMixerMsg { nServerID: 7 sMediaID: \"mix\" nUserID: 21 sDevID: \"21:cam\" "
             "mIpAddrMsg { sIp: \"127.0.0.1\" nPort: 6101 eIpType: EIPTYPE_TCP } nPos: 3 }}",
             "S123 mix {mAddVideoMixerMsg { nServerID: 7 sMediaID: \"mix\" nUserID: 21 sDevID: \"21:cam\" "
             "mIpAddrMsg { sIp: \"127.0.0.1\" nPort: 6101 eIpType: EIPTYPE_TCP } nPos: 0 }}",
             "S123 unknown {mAddVideoMixerMsg { nServerID: 0 sMediaID: \"unknown\" nUserID: 9 sDevID: "
             "\"9:camA\" "
             "mIpAddrMsg { sIp: \"127.0.0.1\" nPort: 6101 eIpType: EIPTYPE_TCP } nPos: 0 }}",
             kServed[0], kServed[1]})},
      {"unplugging a device in a mixer announces its removal to all and stops it",
       {Serve("mix"), Devices("<xml><video id='9:camOff' inuse='0'/></xml>")},
       {kServed[0], kServed[1], kStopped[0], kStopped[1], DelNotice("mix", kOwn, "9:camA", true)}},
      {"disabling a device in a mixer takes it out the same way",
       {Serve("mix"), Devices("<xml><video id='9:camA' inuse='0'/></xml>"), Devices(kDevices)},
       {kServed[0], kServed[1], kStopped[0], kStopped[1], DelNotice("mix", kOwn, "9:camA", true)}},
      {"the destroy of a viewed mixer closes the view; a later close does nothing",
       {Notice(EMGROPERTYPE_CREATE, "mix"), View("mix", 100), Serve("mix"),
        Notice(EMGROPERTYPE_DESTROY, "mix"), Unview("mix", 100)},
       with(announced, {"S122 mix *", Join(5, "mix"), "P133 0 mix 100 1", kServed[0], kServed[1],
                        "P21602 mix", kStopped[0], kStopped[1], "S126 mix", "P134 0 mix 100"})},
      {"an own destroy is announced and taken as announced",
       {Create("mix"), [](CVideoMixerConfStrategy& s) { s.DestroyVideoMixer("mix"); }},
       with(created, {"S118 3000000042 {eConfType: CONFMSGTYPE_NOTIFYVIDEOMIXER nGroupID: 3000000042 "
                      "mVideoMixerMsg { eMgrOperType: EMGROPERTYPE_DESTROY mDestroyVideoMixerMsg { sMediaID: "
                      "\"mix\" } }}",
                      "P21602 mix", "S126 mix", "P134 0 mix 0"})},
      {"own adds and removes ask the server, announce, tell the GUI; a remove commands the mixer server",
       {Create("mix"), [](CVideoMixerConfStrategy& s) { s.AddVideoMixerDevID("mix", kAnn, "21:cam", 2); },
        [](CVideoMixerConfStrategy& s) { s.DelVideoMixerDevID("mix", kAnn, "21:cam"); },
        [](CVideoMixerConfStrategy& s) { s.DelVideoMixerDevID("gone", kOwn, "9:camA"); }},
       with(
           created,
           {"P101 {eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_INVITE eMediaType: "
            "EMEDIATYPE_VIDEO sMediaIDList: \"21:cam\" mSrcUserMediaMsg { nUserID: 9 nServerID: 7 } "
            "mDstUserMediaMsgList { nUserID: 21 nServerID: 12 } bVideoMixer: true sVideoMixerMediaID: "
            "\"mix\" "
            "mExtendList { sKey: \"pos\" sValue: \"2\" } nGroupID: 3000000042 } eBusinessType: BT_CONF}",
            "S118 3000000042 {eConfType: CONFMSGTYPE_NOTIFYVIDEOMIXER nGroupID: 3000000042 mVideoMixerMsg { "
            "eMgrOperType: EMGROPERTYPE_ADD mAddVideoMixerDevMsg { sMediaID: \"mix\" mOpenVideoMsg { "
            "nDstUserID: "
            "21 sDstMediaID: \"21:cam\" } nPos: 2 } }}",
            "P21603 mix 21 21:cam 2",
            "P101 {eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_CLOSE eMediaType: "
            "EMEDIATYPE_VIDEO sMediaIDList: \"21:cam\" mSrcUserMediaMsg { nUserID: 9 nServerID: 7 } "
            "mDstUserMediaMsgList { nUserID: 21 nServerID: 12 } bVideoMixer: true sVideoMixerMediaID: "
            "\"mix\" "
            "nGroupID: 3000000042 } eBusinessType: BT_CONF}",
            DelNotice("mix", kAnn, "21:cam", false), "P21604 mix 21 21:cam",
            "S123 mix {mDelVideoMixerMsg { nServerID: 7 sMediaID: \"mix\" sDevID: \"21:cam\" }}",
            "P101 {eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_CLOSE eMediaType: "
            "EMEDIATYPE_VIDEO sMediaIDList: \"9:camA\" mSrcUserMediaMsg { nUserID: 9 nServerID: 7 } "
            "mDstUserMediaMsgList { nUserID: 9 nServerID: 7 } bVideoMixer: true sVideoMixerMediaID: \"gone\" "
            "nGroupID: 3000000042 } eBusinessType: BT_CONF}",
            DelNotice("gone", kOwn, "9:camA", false), "P21604 gone 9 9:camA",
            "S123 gone {mDelVideoMixerMsg { nServerID: 0 sMediaID: \"gone\" sDevID: \"9:camA\" }}"})},
      {"leaving stops every own device and closes every mixer, viewed or not",
       {Notice(EMGROPERTYPE_CREATE, "mix"), Serve("mix"), Serve("m2"), View("other", 100),
        [](CVideoMixerConfStrategy& s) { s.onExitConf(kConf); }},
       with(announced,
            {kServed[0], kServed[1], "S122 other *", Join(0, "other"), "P133 0 other 100 1", kStopped[0],
             kStopped[1], "S126 mix", "P134 0 mix 0", "S126 other", "P134 0 other 100"})},
      {"mixed video to a SIP/H.323 participant",
       {[](CVideoMixerConfStrategy& s) { s.OpenMixerVideoToSipH323(4, kConf, 77, "mix"); },
        [](CVideoMixerConfStrategy& s) { s.CloseMixerVideoToSipH323(4, kConf, 77, "mix"); }},
       {"P101 {eType: EMESSAGETYPE_UPDATETRANSROUTERTABLE mUpdateTransRouterTableMsg { eMgrOperType: "
        "EMGROPERTYPE_ADD nUserID: 77 sMediaID: \"mix\" mIpAddrMsg { sIp: \"127.0.0.1\" nPort: 6115 eIpType: "
        "EIPTYPE_TCP } } eBusinessType: BT_CONF}",
        "P101 {eType: EMESSAGETYPE_UPDATETRANSROUTERTABLE mUpdateTransRouterTableMsg { eMgrOperType: "
        "EMGROPERTYPE_DEL nUserID: 77 sMediaID: \"mix\" } eBusinessType: BT_CONF}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One strategy serves all cases, so leaving the conference first drops the mixers, views and
    // served devices of the case before.
    m_strategy.onExitConf(kConf);
    m_strategy.onGetVideoMsg(kDevices, 0);
    // Must follow the two calls above: leaving may itself send stops and closes, which would
    // otherwise head this case's transcript.
    m_core.Forget();
    for (const Step& step : c.steps) step(m_strategy);
    // Compares whole vectors, so a missing, extra or swapped call fails the case. The scoped trace
    // names the case in the failure.
    EXPECT_EQ(Transcript(m_core, kIds), c.expected);
  }
  // The recorded channels are not cleared between cases, so the front one belongs to the first
  // case's mixer. It must lead to port 6115, the address that the creation announcement gives.
  EXPECT_EQ(m_core.channels.front(), "127.0.0.1:6115/1");
}

}  // namespace mixer_cases
