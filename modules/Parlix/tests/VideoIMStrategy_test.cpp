// The video chat strategy on the real in-process bus: what goes to the server,
// to the video module and to the GUI for each step of a session, and that a
// peer cannot open the local camera or screen without the local user's
// consent.
#include "VideoIMStrategy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MediaStrategySupport.h"
#include "MediaTestBus.h"
#include "hubrix/MessageIds.h"

namespace {

using namespace mediatest;
using testrec::Line;

// The user ids also appear as text in the media ids below. A media id is the owner's device, a "#"
// and the user the stream goes to, so "5:cam0#7" is camera cam0 of user 5 sent to user 7. Changing
// one of these numbers means changing those strings with it.
constexpr std::int64_t kOwn = 5;
constexpr std::int64_t kPeer = 7;
constexpr std::int64_t kOther = 8;

// Each entry gives a message name and one letter per argument, and the tests read the arguments by
// that position. SetVideoHwnd=lsii, for example, is read as Int(0), Str(1), Int(2) and Int(3). A
// message that is added here also shows up in the exact id lists that the tests compare.
constexpr char kTapIds[] =
    "CreateVideoChannel=sp;StartSendVideoData=s;StopSendVideoData=s;CloseVideoChannel=s;SetVideoHwnd=lsii;"
    "CloseVideoHwnd=lsi;OnVideoChatInvite=sls;OnVideoChatAccepted=sls;OnVideoChatRefused=sls;OnVideoChating="
    "sls;OnVideoChatClosed=sls;SubscribeContacterStatus=lip";

// The answers of a stub application-sharing side.
struct ShareStub : parlix::IAppShareConsent {
  // With peer 0 and no device the stub agrees to nothing, so a test has to set both fields before
  // an invitation can be accepted silently.
  std::int64_t peer = 0;
  std::string device;
  bool HoldsAcceptedShareDevice(std::int64_t p, const std::string& d) override {
    // Peer and device must both match. The check for an empty device keeps a stub without a share
    // from agreeing when it is asked about an empty device id.
    return p == peer && !device.empty() && d == device;
  }
};

// The fixture puts one strategy, logged in as user 5, on a real bus. Requests of the GUI are
// posted with Request, messages of the server come in through Deliver, and the Take calls fetch
// what went out. The tests call a Take in between to discard the output of a setup step, since
// otherwise it would be counted in the next check.
class VideoStrategy : public ::testing::Test {
 protected:
  VideoStrategy() : m_bus(kTapIds) {}
  void SetUp() override {
    // This is the local camera that an invitation offers along with the wanted device. Tests that
    // need an invitation without a local stream clear it again.
    m_bus.Fake().defaultDevice = "5:cam0";
    m_video.RegisterMessages(&m_bus.Bus());
    mediatest::MediaTestBus::LogIn(m_video, kOwn);
  }
  // The strategy is taken off the bus while both objects still exist.
  void TearDown() override { m_video.UnregisterMessages(); }

  // Invite, accept, refuse and close requests share the same three arguments in this order:
  // session, the other user, device. An empty device is allowed and stands for a request that
  // names no device of the peer.
  void Request(int id, const std::string& session, std::int64_t user, const std::string& device) {
    ParamXml list;
    list.AddString(session).AddLongLong(user).AddString(device);
    m_bus.Post(id, list);
  }
  // An invitation of kPeer that the GUI has been told about (OnVideoChatInvite).
  void ReceiveInvitation(const std::vector<std::string>& mediaIds, const std::string& nid = "0") {
    // The session is fixed to "s1", so answers in the tests have to name that session. The nid "0"
    // leaves the decision to the GUI, while another value asks for acceptance without it.
    m_bus.Deliver(DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_VIDEO, kPeer, kOwn, mediaIds, "s1", nid));
  }

  // The bus is declared before the strategy and is therefore destroyed after it, so the strategy
  // does not outlive the bus it was registered on.
  mediatest::MediaTestBus m_bus;
  CVideoIMStrategy m_video;
};

// The request names only the peer's device. The strategy adds "#5" to "7:camA" because that stream
// comes to user 5, and "#7" to its own default device "5:cam0" because that one goes to user 7.
TEST_F(VideoStrategy, InvitationCarriesThePeersDeviceFirstThenTheLocalStream) {
  m_bus.SetOnline(kPeer, "3");
  Request(hubrix::msg::kVideoInviteChat, "s1", kPeer, "7:camA");
  const auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  const MDataOperMessage& oper = sent[0].mdataopermsg();
  EXPECT_EQ(oper.emediaopertype(), EMEDIAOPER_INVITE);
  EXPECT_EQ(oper.emediatype(), EMEDIATYPE_VIDEO);
  // The order matters to the reader of the message: the stream to be watched comes first and the
  // local one second.
  EXPECT_EQ(MediaIds(sent[0]), (Texts{"7:camA#5", "5:cam0#7"}));
  EXPECT_EQ(oper.msrcusermediamsg().nuserid(), kOwn);
  EXPECT_EQ(oper.msrcusermediamsg().mrouteripaddrmsg().sip(), mediatest::kRouterIP);
  EXPECT_EQ(oper.msrcusermediamsg().mlocalipaddrmsg().nport(), 4001);
  ASSERT_EQ(oper.mdstusermediamsglist_size(), 1);
  EXPECT_EQ(oper.mdstusermediamsglist(0).nuserid(), kPeer);
  // The server id of the receiver is the one the peer came online with, here the text "3" turned
  // into a number.
  EXPECT_EQ(oper.mdstusermediamsglist(0).nserverid(), 3);
  EXPECT_EQ(Extend(sent[0], "session"), "s1");
  EXPECT_EQ(Extend(sent[0], "nid"), "0");
  EXPECT_EQ(m_bus.TakeIds(), Ids{});  // no subscription for an online peer, no GUI event
}

TEST_F(VideoStrategy, InvitationWithoutAnyDeviceIsNotSent) {
  m_bus.SetOnline(kPeer);
  // With no local device and an empty wanted device there is no stream left to put into the
  // invitation, so nothing is sent.
  m_bus.Fake().defaultDevice.clear();
  Request(hubrix::msg::kVideoInviteChat, "s1", kPeer, "");
  EXPECT_TRUE(m_bus.TakeSent().empty());
  // Without a video module at all, a wanted device still goes out, as an empty id.
  m_bus.Fake().videoModule = false;
  Request(hubrix::msg::kVideoInviteChat, "s2", kPeer, "7:camA");
  const auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(MediaIds(sent[0]), Texts{""});
}

// A peer not known to be online is not invited right away. The strategy keeps the invitation and
// subscribes to the peer's status, and the status report later sends it. Of two waiting
// invitations to the same peer the earlier one is kept.
TEST_F(VideoStrategy, InvitationToAnOfflinePeerWaitsForItAndKeepsTheFirst) {
  Request(hubrix::msg::kVideoInviteChat, "first", kPeer, "");
  Request(hubrix::msg::kVideoInviteChat, "second", kPeer, "");
  EXPECT_TRUE(m_bus.TakeSent().empty());
  const auto subscribed = m_bus.TakeLines();
  // Both requests subscribe, although the second invitation is not kept.
  ASSERT_EQ(subscribed.size(), 2u);
  EXPECT_EQ(subscribed[0].id, hubrix::msg::kSubscribeContacterStatus);
  // The second argument of the subscription is 1 to subscribe and 0 to end it, as the check after
  // the peer's arrival shows.
  EXPECT_EQ(subscribed[0].Int(1), 1);

  // Coming online is what releases the stored invitation. It goes out with session "first" and
  // with server id 9, which was not known when the request was made.
  m_bus.SetOnline(kPeer, "9");
  const auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Extend(sent[0], "session"), "first");
  EXPECT_EQ(sent[0].mdataopermsg().mdstusermediamsglist(0).nserverid(), 9);
  const auto unsubscribed = m_bus.TakeLines();
  // Two subscriptions were made but a single message ends them.
  ASSERT_EQ(unsubscribed.size(), 1u);
  EXPECT_EQ(unsubscribed[0].id, hubrix::msg::kSubscribeContacterStatus);
  EXPECT_EQ(unsubscribed[0].Int(1), 0);
}

// An invitation is stored when it arrives and taken out again by the first answer, so a double
// click in the GUI or a refusal after an acceptance sends nothing more to the server.
TEST_F(VideoStrategy, InvitationReachesTheGuiAndItsAnswerGoesBackOnce) {
  ReceiveInvitation({"7:camA#5"});
  auto lines = m_bus.TakeLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].id, hubrix::msg::kOnVideoChatInvite);
  EXPECT_EQ(lines[0].Str(0), "s1");
  EXPECT_EQ(lines[0].Int(1), kPeer);
  // The GUI gets the plain device id. The "#5" is cut off, and the GUI's answer names the device
  // in the same short form.
  EXPECT_EQ(lines[0].Str(2), "7:camA");

  Request(hubrix::msg::kVideoAcceptChat, "s1", kPeer, "7:camA");
  auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].mdataopermsg().binviteresult());
  // The answer carries the local router address in the entry of the invited user, so that the
  // inviter can learn where the streams of this side are.
  EXPECT_EQ(sent[0].mdataopermsg().mdstusermediamsglist(0).mrouteripaddrmsg().sip(), mediatest::kRouterIP);
  // The stored invitation is gone with the answer.
  Request(hubrix::msg::kVideoAcceptChat, "s1", kPeer, "7:camA");
  Request(hubrix::msg::kVideoRefuseChat, "s1", kPeer, "7:camA");
  EXPECT_TRUE(m_bus.TakeSent().empty());
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
}

// A call the peer cancelled cannot be answered; the next one of the same
// camera is answered in its own session.
TEST_F(VideoStrategy, CancelledInvitationIsGoneAndTheNextRingsInItsOwnSession) {
  // The invitation and its cancellation have the same session and media id, which lets the
  // strategy find the stored invitation and drop it before the GUI answers.
  ReceiveInvitation({"7:camA#5"});
  m_bus.Deliver(DataOper(EMEDIAOPER_CLOSE, EMEDIATYPE_VIDEO, kPeer, kOwn, {"7:camA#5"}, "s1", "0"));
  m_bus.TakeLines();
  Request(hubrix::msg::kVideoAcceptChat, "s1", kPeer, "7:camA");
  EXPECT_TRUE(m_bus.TakeSent().empty());

  // Two invitations of one camera, the first left unanswered: the second holds.
  for (const char* session : {"s2", "s3"})
    m_bus.Deliver(DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_VIDEO, kPeer, kOwn, {"7:camA#5"}, session, "0"));
  m_bus.TakeLines();
  // The acceptance names session "s3". If the unanswered "s2" were still stored for this camera,
  // the answer could go out under the wrong session.
  Request(hubrix::msg::kVideoAcceptChat, "s3", kPeer, "7:camA");
  const auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(parlix::media::SessionOf(sent[0]), "s3");
  EXPECT_TRUE(sent[0].mdataopermsg().binviteresult());
}

// An answer to no invitation of ours changes nothing; the answer to ours
// counts once.
TEST_F(VideoStrategy, AnswersToNoInvitationOfOursAreIgnored) {
  // Acceptance and refusal are both tried, since neither may cause an event when no invitation was
  // sent.
  for (const bool result : {true, false}) {
    // An answer keeps the roles of the invitation: the inviter, user 5, stays the source and the
    // user who answers is the destination.
    QuarvMessage answer =
        DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_VIDEO, kOwn, kPeer, {"7:camA#5", "5:cam0#7"});
    answer.mutable_mdataopermsg()->set_binviteresult(result);
    m_bus.Deliver(answer);
    EXPECT_EQ(m_bus.TakeIds(), Ids{}) << result;
  }
  m_bus.SetOnline(kPeer);
  Request(hubrix::msg::kVideoInviteChat, "s1", kPeer, "7:camA");
  m_bus.TakeSent();
  QuarvMessage refusal = DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_VIDEO, kOwn, kPeer, {"7:camA#5", "5:cam0#7"});
  refusal.mutable_mdataopermsg()->set_binviteresult(false);
  // From another user than the one invited, then twice from the one invited.
  QuarvMessage other = refusal;
  // The destination entry tells who answers, so changing its user id to 8 makes this a refusal by
  // somebody who was not invited. It must not use up the invitation, because the real refusal that
  // follows still has to count.
  other.mutable_mdataopermsg()->mutable_mdstusermediamsglist(0)->set_nuserid(kPeer + 1);
  m_bus.Deliver(other);
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  m_bus.Deliver(refusal);
  m_bus.Deliver(refusal);
  // The refusal was delivered twice, yet one event arrives: the first delivery removes the pending
  // invitation and the second finds none.
  EXPECT_EQ(m_bus.TakeIds(), Ids{hubrix::msg::kOnVideoChatRefused});
}

TEST_F(VideoStrategy, RefusalNamesThePeersWholeStream) {
  m_bus.SetOnline(kPeer);
  Request(hubrix::msg::kVideoInviteChat, "s1", kPeer, "7:camA");
  m_bus.TakeSent();
  QuarvMessage refusal = DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_VIDEO, kOwn, kPeer, {"7:camA#5", "5:cam0#7"});
  refusal.mutable_mdataopermsg()->set_binviteresult(false);
  m_bus.Deliver(refusal);
  const auto lines = m_bus.TakeLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].id, hubrix::msg::kOnVideoChatRefused);
  EXPECT_EQ(lines[0].Int(1), kPeer);
  // Unlike the events for an invitation or an accepted chat, the refusal keeps the suffix: the GUI
  // gets "7:camA#5" and not "7:camA".
  EXPECT_EQ(lines[0].Str(2), "7:camA#5");
}

// The open message of the server is what starts the media on the inviter's side. The test fixes
// the order: both channels exist before the camera sends, and the GUI hears of the chat after
// that.
TEST_F(VideoStrategy, InviterOpenCreatesBothChannelsStartsItsCameraAndTellsTheGui) {
  m_bus.SetOnline(kPeer);
  Request(hubrix::msg::kVideoInviteChat, "s1", kPeer, "7:camA");
  m_bus.TakeSent();
  m_bus.Deliver(
      DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kOwn, kPeer, {"7:camA#5", "5:cam0#7"}, "s1", "0"));
  const auto lines = m_bus.TakeLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].id, hubrix::msg::kCreateVideoChannel);
  EXPECT_EQ(lines[0].Str(0), "7:camA#5");
  EXPECT_EQ(lines[1].id, hubrix::msg::kCreateVideoChannel);
  EXPECT_EQ(lines[1].Str(0), "5:cam0#7");
  // Sending starts for "5:cam0#7" alone. The other stream belongs to user 7 and is only received
  // here.
  EXPECT_EQ(lines[2].id, hubrix::msg::kStartSendVideoData);
  EXPECT_EQ(lines[2].Str(0), "5:cam0#7");
  EXPECT_EQ(lines[3].id, hubrix::msg::kSubscribeContacterStatus);
  EXPECT_EQ(lines[4].id, hubrix::msg::kOnVideoChatAccepted);
  EXPECT_EQ(lines[5].id, hubrix::msg::kOnVideoChating);
  for (int i : {4, 5}) {
    EXPECT_EQ(lines[i].Str(0), "s1");
    EXPECT_EQ(lines[i].Int(1), kPeer);
    EXPECT_EQ(lines[i].Str(2), "7:camA");
  }
}

// The invitation asks for the local camera and offers no stream of the peer, so the GUI accepts
// with an empty device. The open then gives one channel and one start, and the event for an
// accepted chat is absent because the acceptance came from this side.
TEST_F(VideoStrategy, InviteeOpenAfterTheGuiAcceptedStartsTheAskedCamera) {
  ReceiveInvitation({"5:cam0#7"});
  Request(hubrix::msg::kVideoAcceptChat, "s1", kPeer, "");
  m_bus.TakeSent();
  m_bus.TakeIds();
  m_bus.Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kPeer, kOwn, {"5:cam0#7"}));
  EXPECT_EQ(m_bus.TakeIds(), (Ids{hubrix::msg::kCreateVideoChannel, hubrix::msg::kStartSendVideoData,
                                  hubrix::msg::kSubscribeContacterStatus, hubrix::msg::kOnVideoChating}));
}

// Consent: a peer cannot open the local camera.
TEST_F(VideoStrategy, OpenOfASessionNobodyHereAgreedToIsDropped) {
  m_bus.Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kPeer, kOwn, {"5:cam0#7"}));
  // Nor one still waiting for the GUI's answer.
  ReceiveInvitation({"5:cam0#7"});
  // The GUI's notice of the invitation is taken away here, so that the next check sees just what
  // the open message causes.
  m_bus.TakeIds();
  m_bus.Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kPeer, kOwn, {"5:cam0#7"}));
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  // Nor, after a refusal, the refused session.
  Request(hubrix::msg::kVideoRefuseChat, "s1", kPeer, "");
  m_bus.Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kPeer, kOwn, {"5:cam0#7"}));
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
}

// The open message lists a local stream that the invitation did not offer. Consent to send comes
// from the invitation, not from the server's list, so the camera stays off.
TEST_F(VideoStrategy, OpenNeverStartsAnOwnStreamTheInvitationDidNotCarry) {
  m_bus.SetOnline(kPeer);
  m_bus.Fake().defaultDevice.clear();
  Request(hubrix::msg::kVideoInviteChat, "s1", kPeer, "7:camA");  // to watch only
  m_bus.TakeSent();
  m_bus.Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kOwn, kPeer, {"7:camA#5", "5:cam0#7"}));
  const Ids ids = m_bus.TakeIds();
  // Channels are created for both listed streams, including the local one. It is the missing start
  // message that keeps the camera from sending.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), hubrix::msg::kCreateVideoChannel), 2);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), hubrix::msg::kStartSendVideoData), 0);
}

// Consent: an invitation that asks to be accepted without the GUI ("nid").
TEST_F(VideoStrategy, SilentAcceptanceOnlyForTheOwnScreenOfAnAcceptedShare) {
  ShareStub share;
  // The strategy keeps a pointer to this local object, so the pointer has to be reset before the
  // test function returns.
  m_video.SetAppShareConsent(&share);
  // Each case sets what the share side has agreed to and what user 7 asks for. Silent acceptance
  // needs a single own stream that goes to the inviter and whose device belongs to the share held
  // with that inviter. The cases after the first break one of these conditions each.
  struct Case {
    const char* what;
    std::int64_t sharePeer;
    const char* shareDevice;
    std::vector<std::string> mediaIds;
    bool silent;
  };
  const Case cases[] = {
      {"own screen of the share", kPeer, "5:screen", {"5:screen#7"}, true},
      {"no share held", 0, "", {"5:screen#7"}, false},
      {"share with somebody else", kOther, "5:screen", {"5:screen#7"}, false},
      {"the camera, not the screen", kPeer, "5:screen", {"5:cam0#7"}, false},
      {"the screen and the camera", kPeer, "5:screen", {"5:screen#7", "5:cam0#7"}, false},
      {"the screen towards another user", kPeer, "5:screen", {"5:screen#8"}, false},
      {"the inviter's own stream", kPeer, "5:screen", {"7:cam#5"}, false},
  };
  for (const Case& c : cases) {
    share.peer = c.sharePeer;
    share.device = c.shareDevice;
    // The nid is not "0", so each of these invitations asks to be accepted without the GUI.
    ReceiveInvitation(c.mediaIds, "4660");
    const auto sent = m_bus.TakeSent();
    const Ids ids = m_bus.TakeIds();
    if (c.silent) {
      ASSERT_EQ(sent.size(), 1u) << c.what;
      EXPECT_TRUE(sent[0].mdataopermsg().binviteresult()) << c.what;
      // A silent acceptance leaves no trace in the GUI, neither the invitation nor an event for
      // the answer.
      EXPECT_EQ(ids, Ids{}) << c.what;
    } else {
      EXPECT_TRUE(sent.empty()) << c.what;
      EXPECT_EQ(ids, Ids{hubrix::msg::kOnVideoChatInvite}) << c.what;
      // Answered (refused) by the GUI, so the next case starts clean.
      Request(hubrix::msg::kVideoRefuseChat, "s1", kPeer, "7:cam");
      // Just the last case carries a device of the inviter, "7:cam". The others list local streams
      // alone and are refused with an empty device, so both forms are posted each time and
      // whatever they send is discarded.
      Request(hubrix::msg::kVideoRefuseChat, "s1", kPeer, "");
      m_bus.TakeSent();
    }
  }
  m_video.SetAppShareConsent(nullptr);
}

TEST_F(VideoStrategy, ViewerOpenWithAWindowIdShowsTheStreamThere) {
  m_bus.SetOnline(kPeer);
  // The application-sharing view: the host's screen, no local camera.
  m_video.InviteVideoChat("AppShare", kPeer, "7:screen", false, 4660);
  const auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  // The false argument leaves out the local camera although a default device is set, so the
  // invitation holds one stream.
  EXPECT_EQ(MediaIds(sent[0]), Texts{"7:screen#5"});
  EXPECT_EQ(Extend(sent[0], "nid"), "4660");
  m_bus.Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kOwn, kPeer, {"7:screen#5"}, "AppShare", "4660"));
  const auto lines = m_bus.TakeLines();
  // No camera starts, and the GUI gets neither an accepted nor a chatting event. A window is
  // assigned to the stream instead.
  EXPECT_EQ(IdsOf(lines), (Ids{hubrix::msg::kCreateVideoChannel, hubrix::msg::kSubscribeContacterStatus,
                               hubrix::msg::kSetVideoHwnd}));
  EXPECT_EQ(lines[2].Int(0), kPeer);
  EXPECT_EQ(lines[2].Str(1), "7:screen");
  // The window id made the whole trip: 4660 was given to the invitation, sent as nid, returned in
  // the open message and is now the window for "7:screen".
  EXPECT_EQ(lines[2].Int(2), 4660);
  EXPECT_EQ(lines[2].Int(3), 1);
}

// The same local camera is sent to two users here, as "5:cam0#7" and "5:cam0#8". When user 7
// leaves, just the first of these streams may stop.
TEST_F(VideoStrategy, PeerGoingOfflineEndsOnlyItsOwnSessions) {
  m_bus.SetOnline(kPeer);
  m_bus.SetOnline(kOther);
  Request(hubrix::msg::kVideoInviteChat, "with7", kPeer, "7:camA");
  Request(hubrix::msg::kVideoInviteChat, "with8", kOther, "8:camB");
  m_bus.TakeSent();
  m_bus.Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kOwn, kPeer, {"7:camA#5", "5:cam0#7"}, "with7"));
  m_bus.Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kOwn, kOther, {"8:camB#5", "5:cam0#8"}, "with8"));
  m_bus.TakeLines();

  m_bus.SetOffline(kPeer);
  Texts closed;
  Line ended;
  for (const Line& line : m_bus.TakeLines()) {
    if (line.id == hubrix::msg::kCloseVideoChannel) closed.push_back(line.Str(0));
    if (line.id == hubrix::msg::kStopSendVideoData) {
      EXPECT_EQ(line.Str(0), "5:cam0#7");
    }
    if (line.id == hubrix::msg::kOnVideoChatClosed) ended = line;
  }
  // The order is part of the check: the local stream closes before the one of the peer.
  EXPECT_EQ(closed, (Texts{"5:cam0#7", "7:camA#5"}));
  EXPECT_EQ(ended.Str(0), "with7");
  EXPECT_EQ(ended.Int(1), kPeer);
  // The closed event names the local camera here, without its suffix, whereas a close sent by the
  // peer names the peer's camera.
  EXPECT_EQ(ended.Str(2), "5:cam0");

  // The session with the other user still runs: its close finds its streams.
  Request(hubrix::msg::kVideoCloseChat, "with8", kOther, "8:camB");
  const auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].mdataopermsg().emediaopertype(), EMEDIAOPER_CLOSE);
  // The request named one device, yet the close message lists both streams of the session. They
  // can only be found if the session survived the departure of user 7.
  EXPECT_EQ(MediaIds(sent[0]), (Texts{"8:camB#5", "5:cam0#8"}));
}

TEST_F(VideoStrategy, CloseFromThePeerEndsOnlyStreamsBetweenUs) {
  m_bus.SetOnline(kPeer);
  Request(hubrix::msg::kVideoInviteChat, "s1", kPeer, "7:camA");
  m_bus.TakeSent();
  m_bus.Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kOwn, kPeer, {"7:camA#5", "5:cam0#7"}));
  m_bus.TakeLines();

  // Not addressed to us: ignored.
  m_bus.Deliver(DataOper(EMEDIAOPER_CLOSE, EMEDIATYPE_VIDEO, kPeer, kOther, {"7:camA#5"}));
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  // A stream of somebody else is not the sender's to close.
  m_bus.Deliver(DataOper(EMEDIAOPER_CLOSE, EMEDIATYPE_VIDEO, kPeer, kOwn,
                         {"5:cam0#8", "7:camA#5", "5:cam0#7"}, "s1", "0"));
  const auto lines = m_bus.TakeLines();
  // The camera stops first and the GUI is told before the channels go. The list has two channel
  // closes for three media ids, because "5:cam0#8" goes to user 8 and is skipped.
  EXPECT_EQ(IdsOf(lines), (Ids{hubrix::msg::kStopSendVideoData, hubrix::msg::kOnVideoChatClosed,
                               hubrix::msg::kCloseVideoChannel, hubrix::msg::kCloseVideoChannel,
                               hubrix::msg::kSubscribeContacterStatus}));
  EXPECT_EQ(lines[0].Str(0), "5:cam0#7");
  EXPECT_EQ(lines[1].Str(2), "7:camA");
  EXPECT_EQ(lines[2].Str(0), "7:camA#5");
  EXPECT_EQ(lines[3].Str(0), "5:cam0#7");
}

// A close from the GUI does two things: it tells the peer which streams end and ends them here. No
// closed event comes back, since the GUI asked for it itself.
TEST_F(VideoStrategy, CloseRequestSendsTheSessionsStreamsAndStopsThem) {
  m_bus.SetOnline(kPeer, "4");
  Request(hubrix::msg::kVideoInviteChat, "s1", kPeer, "7:camA");
  m_bus.TakeSent();
  m_bus.Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kOwn, kPeer, {"7:camA#5", "5:cam0#7"}));
  m_bus.TakeLines();
  // A device id that already is a media id towards us is used as it stands.
  Request(hubrix::msg::kVideoCloseChat, "s1", kPeer, "7:camA#5");
  const auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  // The given id already ends in "#5", so no second suffix is added. The local stream joins the
  // list from the session's record.
  EXPECT_EQ(MediaIds(sent[0]), (Texts{"7:camA#5", "5:cam0#7"}));
  EXPECT_EQ(sent[0].mdataopermsg().mdstusermediamsglist(0).nserverid(), 4);
  EXPECT_EQ(Extend(sent[0], "session"), "s1");
  const auto lines = m_bus.TakeLines();
  EXPECT_EQ(IdsOf(lines), (Ids{hubrix::msg::kCloseVideoChannel, hubrix::msg::kStopSendVideoData,
                               hubrix::msg::kCloseVideoChannel, hubrix::msg::kSubscribeContacterStatus}));
  EXPECT_EQ(lines[1].Str(0), "5:cam0#7");
}

TEST_F(VideoStrategy, DeviceWindowsOfOneToOneChatsOnly) {
  ParamXml open;
  // The arguments are a type and an id of the chat, then a number, the user, the device and the
  // window. Type 0 with id 0 is the one-to-one chat, while the conference below has type 4 and id
  // 900.
  open.AddInt(0).AddLongLong(0).AddInt(1).AddLongLong(kPeer).AddString("7:camA").AddInt(77);
  m_bus.Post(hubrix::msg::kVideoOpenDevice, open);
  ParamXml conference;
  conference.AddInt(4).AddLongLong(900).AddInt(1).AddLongLong(kPeer).AddString("7:camA").AddInt(77);
  m_bus.Post(hubrix::msg::kVideoOpenDevice, conference);
  m_bus.Post(hubrix::msg::kVideoCloseDevice, open);
  const auto lines = m_bus.TakeLines();
  // Three messages were posted and two had an effect: the open and the close of the one-to-one
  // chat. The conference's request in between is ignored by this strategy.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].id, hubrix::msg::kSetVideoHwnd);
  EXPECT_EQ(lines[0].Str(1), "7:camA");
  EXPECT_EQ(lines[0].Int(2), 77);
  EXPECT_EQ(lines[1].id, hubrix::msg::kCloseVideoHwnd);
}

TEST_F(VideoStrategy, LosingTheSignallingConnectionClosesEveryChannel) {
  m_bus.SetOnline(kPeer);
  Request(hubrix::msg::kVideoInviteChat, "s1", kPeer, "7:camA");
  m_bus.Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_VIDEO, kOwn, kPeer, {"7:camA#5", "5:cam0#7"}));
  m_bus.TakeLines();
  m_bus.Post(hubrix::msg::kOnImDisconnected, ParamXml());
  Ids ids = m_bus.TakeIds();
  // The order of the three messages is not part of the promise, so they are sorted by id. The
  // expected list has to be written in rising id order for the same reason.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (Ids{hubrix::msg::kStopSendVideoData, hubrix::msg::kCloseVideoChannel,
                      hubrix::msg::kCloseVideoChannel}));
  // Nothing is left to close.
  mediatest::MediaTestBus::LogIn(m_video, kOwn);
  // A new login is needed before the strategy can be asked again. The old session was dropped with
  // the connection, so this close finds no channel.
  Request(hubrix::msg::kVideoCloseChat, "s1", kPeer, "7:camA");
  ids = m_bus.TakeIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), hubrix::msg::kCloseVideoChannel), 0);
}

}  // namespace
