// The audio call strategy on the real in-process bus: the call's media id on
// both sides, what goes to the server, the audio module and the GUI at each
// step, and that a peer cannot start the local microphone without the local
// user's accept.
#include "AudioIMStrategy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MediaTestBus.h"
#include "hubrix/MessageIds.h"

namespace {

using namespace mediatest;
using testrec::Line;
namespace audio = parlix::audio;

// The own id is the smaller of the two here, so the call is named after the peer first. The three
// constants belong together: changing an id means rebuilding kCall with the larger id in front.
constexpr std::int64_t kOwn = 9;
constexpr std::int64_t kPeer = 12;
constexpr char kCall[] = "12_9";

// One entry for each message the tap records, with one letter for each field in payload order. The
// tests read fields by these positions: for UpdateSpeakerStatus=lii, Int(0) is the user and Int(1)
// the status. The requests the tests post themselves are not listed, so they do not show up in the
// expected sequences.
constexpr char kTapIds[] =
    "CreateAudioChannel=sp;UpdateSpeakerStatus=lii;CloseAudioChannel=s;LocalSpeaker=i;MuteSpeaker=ils;"
    "MuteMic=is;SetOutputVolume=li;GetSpeakerMaxVolume=ll;GetMicMaxVolume=n;"
    "OnAudioChatInvite=sl;OnAudioChatAccepted=sl;OnAudioChatRefused=sl;OnAudioChatClosed=sl;OnAudioChating="
    "sl;OnAudioSpeakerMaxVolume=lli;OnAudioMicMute=lli;OnAudioSpeakerMute=lli;SubscribeContacterStatus=lip";

// Runs one strategy, logged in as kOwn, against a recording bus. The tests play both the GUI,
// through Request and Request3, and the server, through Deliver. The Take calls hand over what was
// recorded, so each step can be checked apart from the one before.
class AudioStrategy : public ::testing::Test {
 protected:
  AudioStrategy() : m_bus(kTapIds) {}
  void SetUp() override {
    m_audio.RegisterMessages(&m_bus.Bus());
    mediatest::MediaTestBus::LogIn(m_audio, kOwn);
  }
  void TearDown() override { m_audio.UnregisterMessages(); }

  // The payload is the session first, then the user. Invite, accept and cancel requests share this
  // layout, so only the message id differs.
  void Request(int id, const std::string& session, std::int64_t user) {
    ParamXml list;
    list.AddString(session).AddLongLong(user);
    m_bus.Post(id, list);
  }
  // Used for the microphone mute, whose payload starts with the group. A group of 0 together with
  // a user id means a call between two users.
  void Request3(int id, std::int64_t group, std::int64_t user, bool flag) {
    ParamXml list;
    list.AddLongLong(group).AddLongLong(user).AddBool(flag);
    m_bus.Post(id, list);
  }
  // The peer is the source and the own user the destination. No session is passed, and the GUI is
  // then expected to see "s1".
  void ReceiveInvitation() {
    m_bus.Deliver(DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_AUDIO, kPeer, kOwn, {kCall}));
  }
  // The source of an open is the user who made the invitation, not necessarily the remote one:
  // (kPeer, kOwn) opens a call the peer offered, (kOwn, kPeer) one that we offered. The last
  // parameter lets a test name a call that does not belong to these two users.
  void OpenFrom(std::int64_t src, std::int64_t dst, const std::string& call = kCall) {
    m_bus.Deliver(DataOper(EMEDIAOPER_OPEN, EMEDIATYPE_AUDIO, src, dst, {call}));
  }

  // Declared before the strategy, so it is built first and destroyed last; the strategy holds a
  // registration on this bus.
  mediatest::MediaTestBus m_bus;
  CAudioIMStrategy m_audio;
};

// The pair 99 and 100 shows that ids are compared as numbers. Compared as text, "99" would sort
// above "100" and give "99_100".
TEST_F(AudioStrategy, BothSidesNameTheCallLargerUserFirst) {
  struct Case {
    std::int64_t own, peer;
    const char* call;
  };
  for (const Case& c : {Case{9, 12, "12_9"}, Case{12, 9, "12_9"}, Case{99, 100, "100_99"}}) {
    // The own id changes from case to case, so each one gets its own bus and strategy instead of
    // those of the fixture.
    mediatest::MediaTestBus bus(kTapIds);
    CAudioIMStrategy audio;
    audio.RegisterMessages(&bus.Bus());
    mediatest::MediaTestBus::LogIn(audio, c.own);
    // The invitation is sent at once only to a peer known to be online. Without this line it would
    // wait and the size check below would fail.
    bus.SetOnline(c.peer);
    ParamXml list;
    list.AddString("s").AddLongLong(c.peer);
    bus.Post(hubrix::msg::kAudioInviteChat, list);
    const auto sent = bus.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(MediaIds(sent[0]), Texts{c.call}) << c.own << " -> " << c.peer;
    // TearDown only unregisters the fixture's strategy, so this local one has to be taken off its
    // bus by hand.
    audio.UnregisterMessages();
  }
}

// The second request names the same peer and therefore the same call "12_9". A new session does
// not make it a new call, so nothing more is sent.
TEST_F(AudioStrategy, InvitationGoesOutOnceWhileTheCallIsKnown) {
  m_bus.SetOnline(kPeer, "6");
  Request(hubrix::msg::kAudioInviteChat, "s1", kPeer);
  Request(hubrix::msg::kAudioInviteChat, "s2", kPeer);
  const auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  const MDataOperMessage& oper = sent[0].mdataopermsg();
  EXPECT_EQ(oper.emediaopertype(), EMEDIAOPER_INVITE);
  EXPECT_EQ(oper.emediatype(), EMEDIATYPE_AUDIO);
  // The server id given as text when the peer came online must come back as the number in the
  // destination entry.
  EXPECT_EQ(oper.mdstusermediamsglist(0).nserverid(), 6);
  EXPECT_EQ(oper.msrcusermediamsg().mrouteripaddrmsg().nport(), 4000);
  EXPECT_EQ(Extend(sent[0], "session"), "s1");
  // An invitation from the peer while ours is open is ignored too.
  ReceiveInvitation();
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
}

// Follows the invited side through three steps: the invitation only informs the GUI, the accept
// only sends an answer, and the server's open creates the channel and starts the sound.
TEST_F(AudioStrategy, InviteeAcceptsAndTheOpenStartsPlayoutAndMicrophone) {
  ReceiveInvitation();
  auto lines = m_bus.TakeLines();
  ASSERT_EQ(IdsOf(lines), Ids{hubrix::msg::kOnAudioChatInvite});
  EXPECT_EQ(lines[0].Str(0), "s1");
  EXPECT_EQ(lines[0].Int(1), kPeer);

  Request(hubrix::msg::kAudioAcceptChat, "s1", kPeer);
  auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].mdataopermsg().binviteresult());
  // An answer keeps the direction of the invitation, with the inviter as source. The accepting
  // user is the destination, so the local address belongs in that entry.
  EXPECT_EQ(sent[0].mdataopermsg().mdstusermediamsglist(0).mlocalipaddrmsg().sip(), mediatest::kLocalIP);

  OpenFrom(kPeer, kOwn);
  lines = m_bus.TakeLines();
  // The order is part of the check: the channel is created before anything is set on it, and the
  // microphone is switched on last, after the GUI has been told that the call runs.
  EXPECT_EQ(IdsOf(lines), (Ids{hubrix::msg::kCreateAudioChannel, hubrix::msg::kUpdateSpeakerStatus,
                               hubrix::msg::kMuteSpeaker, hubrix::msg::kGetSpeakerMaxVolume,
                               hubrix::msg::kGetMicMaxVolume, hubrix::msg::kSubscribeContacterStatus,
                               hubrix::msg::kOnAudioChating, hubrix::msg::kLocalSpeaker}));
  EXPECT_EQ(lines[0].Str(0), kCall);
  EXPECT_EQ(lines[1].Int(0), kPeer);
  EXPECT_EQ(lines[1].Int(1), 1);
  EXPECT_EQ(lines[2].Int(0), 0);  // playout unmuted
  EXPECT_EQ(lines[7].Int(0), 1);  // microphone on
}

// The inviting side gets no separate answer here; the open alone has to produce the acceptance for
// the GUI, directly followed by the notice that the call runs.
TEST_F(AudioStrategy, InviterOpenTellsTheGuiOfTheAcceptanceFirst) {
  m_bus.SetOnline(kPeer);
  Request(hubrix::msg::kAudioInviteChat, "s1", kPeer);
  m_bus.TakeSent();
  OpenFrom(kOwn, kPeer);
  const Ids ids = m_bus.TakeIds();
  const auto accepted = std::find(ids.begin(), ids.end(), hubrix::msg::kOnAudioChatAccepted);
  ASSERT_NE(accepted, ids.end());
  EXPECT_EQ(*(accepted + 1), hubrix::msg::kOnAudioChating);
  EXPECT_EQ(ids.back(), 165);
}

// Consent: a peer cannot start the local microphone.
TEST_F(AudioStrategy, OpenWithoutTheLocalAcceptStartsNothing) {
  // No call at all.
  OpenFrom(kPeer, kOwn);
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  // An invitation still waiting for the GUI's answer.
  ReceiveInvitation();
  // Discards the invitation notice, so that the next check sees only what the early open causes.
  m_bus.TakeIds();
  OpenFrom(kPeer, kOwn);
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  // Our own invitation cannot be accepted by the GUI in the peer's name.
  m_bus.SetOnline(8);
  Request(hubrix::msg::kAudioInviteChat, "s8", 8);
  Request(hubrix::msg::kAudioAcceptChat, "s8", 8);
  m_bus.TakeSent();
  // A call of other users named by the peer.
  OpenFrom(kPeer, kOwn, "12_8");
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  // After the GUI's accept it opens.
  Request(hubrix::msg::kAudioAcceptChat, "s1", kPeer);
  OpenFrom(kPeer, kOwn);
  const Ids ids = m_bus.TakeIds();
  // Exactly one start of the microphone also shows that the opens ignored above were not kept and
  // replayed after the accept.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), hubrix::msg::kLocalSpeaker), 1);
}

// An answer to no call offer of ours changes nothing: not an acceptance or
// a refusal in the peer's name without our invitation, nor a refusal of the
// peer's own invitation, which stays for the GUI to accept.
TEST_F(AudioStrategy, AnswersToNoOfferOfOursAreIgnored) {
  for (const bool result : {true, false}) {
    // The source is the own user because an answer repeats the direction of the invitation it
    // answers. This is how the peer's reply to a call of ours looks.
    QuarvMessage answer = DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_AUDIO, kOwn, kPeer, {kCall});
    answer.mutable_mdataopermsg()->set_binviteresult(result);
    m_bus.Deliver(answer);
    EXPECT_EQ(m_bus.TakeIds(), Ids{}) << result;
  }
  ReceiveInvitation();
  m_bus.TakeIds();
  QuarvMessage refusal = DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_AUDIO, kOwn, kPeer, {kCall});
  refusal.mutable_mdataopermsg()->set_binviteresult(false);
  m_bus.Deliver(refusal);
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  Request(hubrix::msg::kAudioAcceptChat, "s1", kPeer);
  // If the refusal had removed the peer's invitation, this accept would find no call and send
  // nothing.
  ASSERT_EQ(m_bus.TakeSent().size(), 1u);
}

// Ends the same call id "12_9" in two ways: refused before it opened, then closed while running.
// The second invitation would not be sent if the refusal had left the call known.
TEST_F(AudioStrategy, RefusalAndCloseFromThePeerEndTheCall) {
  m_bus.SetOnline(kPeer);
  Request(hubrix::msg::kAudioInviteChat, "s1", kPeer);
  ASSERT_EQ(m_bus.TakeSent().size(), 1u);
  QuarvMessage refusal = DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_AUDIO, kOwn, kPeer, {kCall});
  refusal.mutable_mdataopermsg()->set_binviteresult(false);
  m_bus.Deliver(refusal);
  auto lines = m_bus.TakeLines();
  // No channel exists yet at this point, so the refusal reaches the GUI without any message to
  // close one.
  ASSERT_EQ(IdsOf(lines), Ids{hubrix::msg::kOnAudioChatRefused});
  EXPECT_EQ(lines[0].Int(1), kPeer);

  // A new call starts from a clean state, runs, and the peer hangs up.
  Request(hubrix::msg::kAudioInviteChat, "s2", kPeer);
  ASSERT_EQ(m_bus.TakeSent().size(), 1u);
  OpenFrom(kOwn, kPeer);
  m_bus.TakeLines();
  // Unlike the open, the close names the peer as source although the call was our offer: here the
  // source is the one who hangs up.
  m_bus.Deliver(DataOper(EMEDIAOPER_CLOSE, EMEDIATYPE_AUDIO, kPeer, kOwn, {kCall}, "s2"));
  lines = m_bus.TakeLines();
  // The microphone goes off before the channel is closed, and the GUI hears of the end last.
  EXPECT_EQ(IdsOf(lines), (Ids{hubrix::msg::kUpdateSpeakerStatus, hubrix::msg::kLocalSpeaker,
                               hubrix::msg::kCloseAudioChannel, hubrix::msg::kSubscribeContacterStatus,
                               hubrix::msg::kOnAudioChatClosed}));
  EXPECT_EQ(lines[1].Int(0), 0);  // microphone off
  EXPECT_EQ(lines[4].Str(0), "s2");
}

TEST_F(AudioStrategy, CancelOfAWaitingInvitationDropsItAndUnsubscribes) {
  Request(hubrix::msg::kAudioInviteChat, "s1", kPeer);  // offline peer
  m_bus.TakeLines();
  Request(hubrix::msg::kAudioCancelChat, "s1", kPeer);
  auto sent = m_bus.TakeSent();
  // The single message is the cancel, which shows that the invitation to the offline peer was held
  // back and not sent.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].mdataopermsg().emediaopertype(), EMEDIAOPER_CANCEL);
  EXPECT_EQ(MediaIds(sent[0]), Texts{kCall});
  const auto lines = m_bus.TakeLines();
  ASSERT_EQ(IdsOf(lines), Ids{hubrix::msg::kSubscribeContacterStatus});
  EXPECT_EQ(lines[0].Int(1), 0);
  // Coming online is what would release a held invitation, so silence here proves that the cancel
  // removed it.
  m_bus.SetOnline(kPeer);
  EXPECT_TRUE(m_bus.TakeSent().empty());
}

// No close arrives from the server here; the change of the peer's status alone must cause the same
// five steps as a hang-up.
TEST_F(AudioStrategy, PeerGoingOfflineEndsTheCall) {
  m_bus.SetOnline(kPeer);
  Request(hubrix::msg::kAudioInviteChat, "s1", kPeer);
  OpenFrom(kOwn, kPeer);
  m_bus.TakeLines();
  m_bus.SetOffline(kPeer);
  const auto lines = m_bus.TakeLines();
  EXPECT_EQ(IdsOf(lines), (Ids{hubrix::msg::kUpdateSpeakerStatus, hubrix::msg::kLocalSpeaker,
                               hubrix::msg::kCloseAudioChannel, hubrix::msg::kSubscribeContacterStatus,
                               hubrix::msg::kOnAudioChatClosed}));
  EXPECT_EQ(lines.back().Str(0), "s1");
  // A later call with the peer starts again.
  m_bus.SetOnline(kPeer);
  // Clears whatever was sent before, so that the count below is that of the "s2" invitation alone.
  m_bus.TakeSent();
  Request(hubrix::msg::kAudioInviteChat, "s2", kPeer);
  EXPECT_EQ(m_bus.TakeSent().size(), 1u);
}

TEST_F(AudioStrategy, MicrophoneMuteSendsOnlyChanges) {
  Request3(hubrix::msg::kAudioMuteMic, 0, kPeer, false);  // unmute without a call
  Request3(hubrix::msg::kAudioMuteMic, 0, kPeer, true);
  Request3(hubrix::msg::kAudioMuteMic, 0, kPeer, true);
  Request3(hubrix::msg::kAudioMuteMic, 0, 0, true);  // a conference's
  const auto lines = m_bus.TakeLines();
  // Four requests give two MuteMic and three GUI notices. The first two each change the state and
  // are reported; the last two change nothing on the microphone, and one notice comes from them.
  EXPECT_EQ(IdsOf(lines), (Ids{hubrix::msg::kMuteMic, hubrix::msg::kOnAudioMicMute, hubrix::msg::kMuteMic,
                               hubrix::msg::kOnAudioMicMute, hubrix::msg::kOnAudioMicMute}));
  EXPECT_EQ(lines[0].Int(0), 0);
  EXPECT_EQ(lines[0].Str(1), kCall);
  EXPECT_EQ(lines[2].Int(0), 1);
  // Unmuting alone never starts the microphone.
  for (const Line& line : lines) EXPECT_NE(line.id, hubrix::msg::kLocalSpeaker);
}

// A user id sets the volume of that peer, and 0/0 becomes target -1 for the whole playout. With
// group 900 nothing is sent.
TEST_F(AudioStrategy, VolumeOfAPeerOrOfTheWholePlayout) {
  struct Case {
    std::int64_t group, user;
    Ids ids;
    std::int64_t target;
  };
  const Case cases[] = {
      {0, kPeer, {172, hubrix::msg::kOnAudioSpeakerMaxVolume}, kPeer},
      {0, 0, {172, hubrix::msg::kOnAudioSpeakerMaxVolume}, -1},
      {900, 0, {}, 0},
  };
  for (const Case& c : cases) {
    ParamXml list;
    list.AddLongLong(c.group).AddLongLong(c.user).AddInt(55);
    m_bus.Post(hubrix::msg::kAudioSetSpeakerMaxVolume, list);
    const auto lines = m_bus.TakeLines();
    ASSERT_EQ(IdsOf(lines), c.ids) << c.group << "/" << c.user;
    // The group case expects no lines, so there is nothing to index below.
    if (lines.empty()) continue;
    EXPECT_EQ(lines[0].Int(0), c.target);
    EXPECT_EQ(lines[0].Int(1), 55);
    // The GUI gets back the user it asked for, so the whole playout is reported as 0 and not as
    // the internal -1.
    EXPECT_EQ(lines[1].Int(1), c.user);
  }
}

}  // namespace
