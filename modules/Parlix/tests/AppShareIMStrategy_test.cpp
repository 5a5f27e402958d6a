// The application-sharing strategy of two users, each on a real in-process
// bus with the real contact list; a relay plays the server (101 becomes the
// other side's 102) and the status channel (108 reaches the other side's
// OnRecvIMAppShare). The video module's capture messages and the GUI events
// are recorded on each side, the video strategy's view calls by a hook.
#include "AppShareIMStrategy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MediaEnvelopes.h"
#include "StrategyTestSupport.h"
#include "UserCmdSerializer.h"
#include "hubrix/MessageIds.h"

namespace {

namespace as = parlix::appshare;

constexpr std::int64_t kA = 5000000007;  // above 32 bits: "sharehost" keeps all 64
constexpr std::int64_t kB = 12;
constexpr std::int64_t kC = 13;

struct Side;

// Hands what one side sends to the other, unless it is switched off.
struct Relay {
  Side* from = nullptr;
  Side* to = nullptr;
  std::atomic<bool> on{true};
  int OnEnvelope(hubrix::Bytes bytes);
  int OnIMData(hubrix::Bytes bytes);
};

struct Side {
  explicit Side(std::int64_t id) : userId(id) {
    strategy.SetVideoHook([this](bool open, std::int64_t host, const std::string& device, std::int32_t nid) {
      std::lock_guard<std::mutex> lock(mutex);
      views.push_back((open ? "view " : "close ") + std::to_string(host) + " " + device + " " +
                      std::to_string(nid));
    });
    strategy.RegisterMessages(&user.Bus());
    strategy.LogInAs(userId);
    user.Bus().Register(hubrix::msg::kSendQuarvMessage, hubrix::MakeHandler<&Relay::OnEnvelope>(), &relay,
                        "relay", hubrix::pool::kCore);
    user.Bus().Register(hubrix::msg::kSendIMMediaData, hubrix::MakeHandler<&Relay::OnIMData>(), &relay,
                        "relay", hubrix::pool::kCore);
  }
  ~Side() {
    strategy.UnregisterMessages();
    user.Bus().Uninit();
  }
  std::vector<std::string> Views() {
    std::lock_guard<std::mutex> lock(mutex);
    return views;
  }
  // Once both sides' buses have run everything that was started.
  std::vector<int> Settled();
  void Post(int id, const std::string& session) {
    ParamXml list;
    list.AddString(session);
    user.Bus().Post(id, list.ToString(), false, 0);
  }

  std::int64_t userId;
  UserBus user;
  testrec::BusTap tap{
      user.Bus(),
      "SendQuarvMessage=b;SubscribeContacterStatus=lip;SendIMMediaData=b;CreateScreenCapture=ii;"
      "GetScreenCapDevName=b!screen-" +
          std::to_string(userId) +
          ";CloseScreenCapture=n;OnAppShareChatInvite=sll;OnAppShareChatAccepted=s;OnAppShareChatRefused=s;"
          "OnAppShareChatClosed=s;OnAppShareControlApply=s;OnAppShareControlReleased=s;"
          "OnAppShareControlAccepted=s;OnAppShareControlRefused=s;"
          "OnAppShareCreated=ills;OnAppShareDestroyed=s"};
  LoggedIn<CAppShareIMStrategy> strategy;
  Relay relay;
  std::mutex mutex;
  std::vector<std::string> views;
};

std::vector<int> Side::Settled() {
  Side& other = *relay.to;
  testbus::DrainUntilStable({{&user.Bus(), hubrix::pool::kCore},
                             {&user.Bus(), hubrix::pool::kGui},
                             {&other.user.Bus(), hubrix::pool::kCore},
                             {&other.user.Bus(), hubrix::pool::kGui}},
                            [&] { return tap.Lines().size() + other.tap.Lines().size(); });
  return mediatest::IdsOf(tap.Lines());
}

int Relay::OnEnvelope(hubrix::Bytes bytes) {
  QuarvMessage envelope;
  if (!on || !envelope.ParseFromArray(bytes.data, bytes.size)) return 0;
  to->user.Receive(envelope);
  return 0;
}

int Relay::OnIMData(hubrix::Bytes bytes) {
  MIMTransMessage message;
  if (!on || !message.ParseFromArray(bytes.data, bytes.size) || message.ndstuserid() != to->userId) return 0;
  to->strategy.OnRecvIMAppShare(message);
  return 0;
}

class AppShare : public ::testing::Test {
 protected:
  void SetUp() override {
    a.relay.from = &a;
    a.relay.to = &b;
    b.relay.from = &b;
    b.relay.to = &a;
    a.user.SetOnline(kB, true, "9");
    b.user.SetOnline(kA, true, "7");
  }
  void Invite(Side& from, const std::string& session, std::int64_t to, std::int64_t host, int custom) {
    ParamXml list;
    list.AddString(session).AddLongLong(to).AddLongLong(host).AddInt(custom);
    from.user.Bus().Post(hubrix::msg::kAppShareInviteChat, list.ToString(), false, 0);
  }
  void Accept(Side& side, const std::string& session, int custom) {
    ParamXml list;
    list.AddString(session).AddInt(custom);
    side.user.Bus().Post(hubrix::msg::kAppShareAcceptChat, list.ToString(), false, 0);
  }
  // Both sides quiet, then their records start afresh.
  void Settle() {
    a.Settled();
    a.tap.Clear();
    b.tap.Clear();
  }
  // A's kept envelope as B would get it, for forged variants.
  static QuarvMessage Envelope(const std::string& session, std::int64_t src, std::int64_t dst,
                               std::int64_t host) {
    QuarvMessage envelope;
    CUserCmdSerializer::BuildInviteDataOper(session, envelope, EMEDIATYPE_APPSHARE, src, 7, dst, 7, 0, BT_IM);
    CUserCmdSerializer::SetExtend(*envelope.mutable_mdataopermsg()->add_mextendlist(), as::kHostKey,
                                  std::to_string(host));
    return envelope;
  }
  static MIMTransMessage Notice(std::int64_t from, std::int64_t to, const std::string& session,
                                const std::string& device) {
    std::string bytes;
    CUserCmdSerializer::BuildScreenCapNotice(session, device, from, to, bytes);
    MIMTransMessage message;
    EXPECT_TRUE(message.ParseFromString(bytes));
    return message;
  }
  static MIMTransMessage Control(std::int64_t from, std::int64_t to, const std::string& session, int oper,
                                 int status) {
    std::string bytes;
    EXPECT_TRUE(CUserCmdSerializer::BuildAppSharePermission(session, from, to, oper, PERMISSIONTYPE_SHARVEX,
                                                            status, bytes));
    MIMTransMessage message;
    EXPECT_TRUE(message.ParseFromString(bytes));
    return message;
  }

  Side a{kA};
  Side b{kB};
};

TEST_F(AppShare, ViewerAsksHostAcceptsThenControlAndCloseReachTheOtherSide) {
  Invite(a, "s1", kB, kB, 33);
  ASSERT_TRUE(b.tap.WaitFor(hubrix::msg::kOnAppShareChatInvite).has_value());
  const testrec::Line offer = b.tap.Of(hubrix::msg::kOnAppShareChatInvite)[0];
  EXPECT_EQ(offer.Str(0), "s1");
  EXPECT_EQ(offer.Int(1), kA);
  EXPECT_EQ(offer.Int(2), kB);
  const QuarvMessage invitation = EnvelopeOf(a.tap.Of(hubrix::msg::kSendQuarvMessage)[0]);
  EXPECT_EQ(CAppShareIMStrategy::GetShareHostUserID(invitation), kB);
  EXPECT_EQ(CAppShareIMStrategy::GetCustomData(invitation), 33);  // the viewer names its window
  EXPECT_EQ(invitation.mdataopermsg().mdstusermediamsglist(0).nserverid(), 9);
  EXPECT_EQ(a.Settled(),
            (std::vector<int>{hubrix::msg::kSubscribeContacterStatus, hubrix::msg::kSendQuarvMessage}));
  // Nobody may watch B's screen before B answers.
  EXPECT_FALSE(b.strategy.HoldsAcceptedShareDevice(kA, "screen-12"));
  Settle();

  Accept(b, "s1", 0);
  ASSERT_TRUE(a.tap.WaitFor(hubrix::msg::kOnAppShareCreated).has_value());
  // Sent ones are recorded at once, posted ones after the handler, in order.
  EXPECT_EQ(b.Settled(),
            (std::vector<int>{hubrix::msg::kCreateScreenCapture, hubrix::msg::kGetScreenCapDevName,
                              hubrix::msg::kSendIMMediaData, hubrix::msg::kSubscribeContacterStatus,
                              hubrix::msg::kSendQuarvMessage, hubrix::msg::kOnAppShareCreated}));
  // The notice may overtake the answer, as on the real channels.
  std::vector<int> seen = a.Settled();
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{hubrix::msg::kOnAppShareChatAccepted, hubrix::msg::kOnAppShareCreated}));
  EXPECT_EQ(a.tap.Of(hubrix::msg::kOnAppShareCreated)[0].text, "21028\ti:0\tl:0\tl:12\ts:screen-12");
  EXPECT_EQ(b.tap.Of(hubrix::msg::kOnAppShareCreated)[0].text, "21028\ti:0\tl:0\tl:12\ts:screen-12");
  EXPECT_EQ(a.Views(), (std::vector<std::string>{"view 12 screen-12 33"}));
  EXPECT_EQ(a.strategy.GetScreenCapID(), "screen-12");
  // Only the accepted viewer, only for B's own capture device.
  EXPECT_TRUE(b.strategy.HoldsAcceptedShareDevice(kA, "screen-12"));
  EXPECT_FALSE(b.strategy.HoldsAcceptedShareDevice(kC, "screen-12"));
  EXPECT_FALSE(b.strategy.HoldsAcceptedShareDevice(kA, "12:camera"));
  EXPECT_FALSE(a.strategy.HoldsAcceptedShareDevice(kB, "screen-12"));
  Settle();

  struct Step {
    Side* from;
    int request;
    Side* to;
    int event;
  };
  const Step steps[] = {
      {&a, hubrix::msg::kAppShareApplyControl, &b, hubrix::msg::kOnAppShareControlApply},
      {&b, hubrix::msg::kAppShareAcceptControl, &a, hubrix::msg::kOnAppShareControlAccepted},
      {&b, hubrix::msg::kAppShareRefuseControl, &a, hubrix::msg::kOnAppShareControlRefused},
      {&a, hubrix::msg::kAppShareReleaseControl, &b, hubrix::msg::kOnAppShareControlReleased}};
  for (const Step& step : steps) {
    step.from->Post(step.request, "s1");
    ASSERT_TRUE(step.to->tap.WaitFor(step.event, "s1").has_value()) << step.request;
    EXPECT_EQ(step.from->Settled(), (std::vector<int>{hubrix::msg::kSendIMMediaData})) << step.request;
    EXPECT_EQ(step.to->Settled(), (std::vector<int>{step.event})) << step.request;
    Settle();
  }

  a.Post(hubrix::msg::kAppShareCloseChat, "s1");
  ASSERT_TRUE(b.tap.WaitFor(hubrix::msg::kOnAppShareChatClosed, "s1").has_value());
  EXPECT_EQ(a.Settled(),
            (std::vector<int>{hubrix::msg::kSubscribeContacterStatus, hubrix::msg::kSendQuarvMessage}));
  EXPECT_EQ(b.Settled(),
            (std::vector<int>{hubrix::msg::kCloseScreenCapture, hubrix::msg::kOnAppShareDestroyed,
                              hubrix::msg::kOnAppShareChatClosed}));
  EXPECT_EQ(b.tap.Of(hubrix::msg::kOnAppShareDestroyed)[0].Str(0), "screen-12");
  EXPECT_EQ(a.Views().back(), "close 12 screen-12 33");
  const QuarvMessage close = EnvelopeOf(a.tap.Of(hubrix::msg::kSendQuarvMessage)[0]);
  EXPECT_EQ(close.mdataopermsg().emediaopertype(), EMEDIAOPER_CLOSE);
  EXPECT_EQ(close.mdataopermsg().msrcusermediamsg().nuserid(), kA);
  EXPECT_FALSE(a.strategy.HoldsSession("s1"));
  EXPECT_FALSE(b.strategy.HoldsSession("s1"));
  EXPECT_FALSE(b.strategy.HoldsAcceptedShareDevice(kA, "screen-12"));
}

TEST_F(AppShare, HostOffersItsScreenAndTheViewerNamesItsWindowInTheAnswer) {
  Invite(a, "s2", kB, kA, 99);
  ASSERT_TRUE(b.tap.WaitFor(hubrix::msg::kOnAppShareChatInvite).has_value());
  EXPECT_TRUE(
      CUserCmdSerializer::GetExtend(EnvelopeOf(a.tap.Of(hubrix::msg::kSendQuarvMessage)[0]), as::kWindowKey)
          .empty());
  EXPECT_EQ(b.tap.Of(hubrix::msg::kOnAppShareChatInvite)[0].Int(2), kA);  // the full 64-bit host
  Settle();

  Accept(b, "s2", 44);
  ASSERT_TRUE(b.tap.WaitFor(hubrix::msg::kOnAppShareCreated).has_value());
  EXPECT_EQ(a.Settled(),
            (std::vector<int>{hubrix::msg::kCreateScreenCapture, hubrix::msg::kGetScreenCapDevName,
                              hubrix::msg::kSendIMMediaData, hubrix::msg::kOnAppShareChatAccepted,
                              hubrix::msg::kOnAppShareCreated}));
  EXPECT_EQ(b.Settled(), (std::vector<int>{hubrix::msg::kSubscribeContacterStatus,
                                           hubrix::msg::kSendQuarvMessage, hubrix::msg::kOnAppShareCreated}));
  EXPECT_EQ(CAppShareIMStrategy::GetCustomData(EnvelopeOf(b.tap.Of(hubrix::msg::kSendQuarvMessage)[0])), 44);
  EXPECT_EQ(b.Views(), (std::vector<std::string>{"view " + std::to_string(kA) + " screen-" +
                                                 std::to_string(kA) + " 44"}));
  EXPECT_TRUE(a.strategy.HoldsAcceptedShareDevice(kB, "screen-" + std::to_string(kA)));
}

TEST_F(AppShare, RefusalForgetsTheSessionAndCancelEndsItOnTheInvitee) {
  Invite(a, "s3", kB, kB, 1);
  ASSERT_TRUE(b.tap.WaitFor(hubrix::msg::kOnAppShareChatInvite).has_value());
  Settle();
  b.Post(hubrix::msg::kAppShareRefuseChat, "s3");
  ASSERT_TRUE(a.tap.WaitFor(hubrix::msg::kOnAppShareChatRefused, "s3").has_value());
  EXPECT_FALSE(a.strategy.HoldsSession("s3"));
  EXPECT_EQ(b.Settled(), (std::vector<int>{hubrix::msg::kSendQuarvMessage}));  // no capture
  Settle();
  a.Post(hubrix::msg::kAppShareCloseChat, "s3");  // forgotten: nothing
  EXPECT_TRUE(a.Settled().empty());

  Invite(a, "s4", kB, kB, 1);
  ASSERT_TRUE(b.tap.WaitFor(hubrix::msg::kOnAppShareChatInvite, "s4").has_value());
  Settle();
  a.Post(hubrix::msg::kAppShareCancelChat, "s4");
  ASSERT_TRUE(b.tap.WaitFor(hubrix::msg::kOnAppShareChatClosed, "s4").has_value());
  EXPECT_EQ(a.Settled(),
            (std::vector<int>{hubrix::msg::kSubscribeContacterStatus, hubrix::msg::kSendQuarvMessage}));
  // A host whose share never started still stops the capture, without a device.
  EXPECT_EQ(b.Settled(),
            (std::vector<int>{hubrix::msg::kCloseScreenCapture, hubrix::msg::kOnAppShareDestroyed,
                              hubrix::msg::kOnAppShareChatClosed}));
  EXPECT_EQ(b.tap.Of(hubrix::msg::kOnAppShareDestroyed)[0].Str(0), "");
  EXPECT_FALSE(b.strategy.HoldsSession("s4"));
}

TEST_F(AppShare, InvitationWaitsForAnOfflineInviteeAndOfflineEndsOnlyThatPeersShares) {
  a.user.SetOnline(kB, false);
  Settle();
  Invite(a, "w1", kB, kA, 0);
  ASSERT_TRUE(a.tap.WaitFor(hubrix::msg::kSubscribeContacterStatus).has_value());
  EXPECT_EQ(a.Settled(), (std::vector<int>{hubrix::msg::kSubscribeContacterStatus}));
  EXPECT_TRUE(b.Settled().empty());
  a.user.SetOnline(kB, true, "21");
  ASSERT_TRUE(b.tap.WaitFor(hubrix::msg::kOnAppShareChatInvite, "w1").has_value());
  EXPECT_EQ(EnvelopeOf(a.tap.Of(hubrix::msg::kSendQuarvMessage)[0])
                .mdataopermsg()
                .mdstusermediamsglist(0)
                .nserverid(),
            21);
  Settle();

  // Two shares with B and one with C; B goes offline.
  Invite(a, "w2", kB, kB, 0);
  a.relay.on = false;  // C is not on this test's server
  a.user.SetOnline(kC, true);
  Invite(a, "w3", kC, kA, 0);
  a.Settled();
  a.relay.on = true;
  Settle();
  a.user.SetOnline(kB, false);
  ASSERT_TRUE(a.tap.WaitCount(hubrix::msg::kOnAppShareChatClosed, 2));
  a.Settled();
  std::vector<std::string> closed;
  for (const auto& line : a.tap.Of(hubrix::msg::kOnAppShareChatClosed)) closed.push_back(line.Str(0));
  EXPECT_EQ(closed, (std::vector<std::string>{"w1", "w2"}));
  EXPECT_TRUE(a.strategy.HoldsSession("w3"));
}

TEST_F(AppShare, PeerCannotOpenMyScreenWithoutMyAccept) {
  // B asks to see A's screen; A does not answer.
  Invite(b, "n1", kA, kA, 5);
  ASSERT_TRUE(a.tap.WaitFor(hubrix::msg::kOnAppShareChatInvite).has_value());
  Settle();
  b.relay.on = false;

  // A forged acceptance "from" B, in the shape of A's own answer.
  QuarvMessage forged = Envelope("n1", kA, kB, kA);
  CUserCmdSerializer::SetInviteResult(forged, true);
  a.user.Receive(forged);
  // A second invitation under the same session id, with B as host.
  a.user.Receive(Envelope("n1", kB, kA, kB));
  EXPECT_TRUE(a.Settled().empty());  // no capture (140), no event
  EXPECT_FALSE(a.strategy.HoldsAcceptedShareDevice(kB, "screen-" + std::to_string(kA)));
  EXPECT_FALSE(a.strategy.HoldsAcceptedShareDevice(kB, ""));

  // An answer to A's own invitation from someone A did not invite.
  Invite(a, "n2", kB, kA, 0);
  a.Settled();
  Settle();
  QuarvMessage wrongPeer = Envelope("n2", kA, kC, kA);
  CUserCmdSerializer::SetInviteResult(wrongPeer, true);
  a.user.Receive(wrongPeer);
  EXPECT_TRUE(a.Settled().empty());
}

TEST_F(AppShare, PeerNoticeCannotTurnMyCameraIntoTheSharedScreen) {
  // B lets A watch B's screen.
  Invite(a, "k1", kB, kB, 3);
  ASSERT_TRUE(b.tap.WaitFor(hubrix::msg::kOnAppShareChatInvite).has_value());
  Accept(b, "k1", 0);
  ASSERT_TRUE(a.tap.WaitFor(hubrix::msg::kOnAppShareCreated).has_value());
  Settle();
  ASSERT_TRUE(b.strategy.HoldsAcceptedShareDevice(kA, "screen-12"));
  b.relay.on = false;

  // A offers a second share as host, unanswered, and names B's camera in
  // its capture notice for it.
  Invite(a, "k2", kB, kA, 0);
  ASSERT_TRUE(b.tap.WaitFor(hubrix::msg::kOnAppShareChatInvite, "k2").has_value());
  b.strategy.OnRecvIMAppShare(Notice(kA, kB, "k2", "12:camera"));
  b.Settled();
  EXPECT_FALSE(b.strategy.HoldsAcceptedShareDevice(kA, "12:camera"));
  EXPECT_FALSE(b.strategy.HoldsAcceptedShareDevice(kA, "screen-12"));
}

TEST_F(AppShare, NoticesAndClosesCountOnlyFromThePeerOfTheSession) {
  Invite(a, "c1", kB, kB, 8);
  ASSERT_TRUE(b.tap.WaitFor(hubrix::msg::kOnAppShareChatInvite).has_value());
  Accept(b, "c1", 0);
  ASSERT_TRUE(a.tap.WaitFor(hubrix::msg::kOnAppShareCreated).has_value());
  Settle();
  a.relay.on = false;
  b.relay.on = false;

  // C is no party of c1; unknown sessions count for nobody.
  b.strategy.OnRecvIMAppShare(Control(kC, kB, "c1", DATA_APPLY, PERMISSIONSTATUS_APPLYING));
  b.strategy.OnRecvIMAppShare(Control(kA, kB, "other", DATA_APPLY, PERMISSIONSTATUS_APPLYING));
  a.strategy.OnRecvIMAppShare(Notice(kC, kA, "c1", "evil-screen"));
  // The viewer does not send capture notices.
  b.strategy.OnRecvIMAppShare(Notice(kA, kB, "c1", "a-screen"));
  // A close from C does not end B's share with A.
  QuarvMessage close = Envelope("c1", kC, kB, kB);
  CUserCmdSerializer::SetCloseOper(close);
  b.user.Receive(close);
  EXPECT_TRUE(a.Settled().empty());
  EXPECT_TRUE(b.Settled().empty());
  EXPECT_EQ(a.strategy.GetScreenCapID(), "screen-12");
  EXPECT_TRUE(b.strategy.HoldsAcceptedShareDevice(kA, "screen-12"));

  // A grant that is still being applied for gives no event.
  a.strategy.OnRecvIMAppShare(Control(kB, kA, "c1", DATA_GRANT, PERMISSIONSTATUS_APPLYING));
  EXPECT_TRUE(a.Settled().empty());
  // A control request for a session that is not kept sends nothing.
  a.Post(hubrix::msg::kAppShareApplyControl, "unknown");
  EXPECT_TRUE(a.Settled().empty());

  // Capture ids: 255 characters fit, 256 do not.
  const std::string longest(255, 'x');
  a.strategy.OnRecvIMAppShare(Notice(kB, kA, "c1", longest + "y"));
  EXPECT_TRUE(a.Settled().empty());
  EXPECT_EQ(a.strategy.GetScreenCapID(), "screen-12");
  a.strategy.OnRecvIMAppShare(Notice(kB, kA, "c1", longest));
  ASSERT_TRUE(a.tap.WaitFor(hubrix::msg::kOnAppShareCreated).has_value());
  EXPECT_EQ(a.strategy.GetScreenCapID(), longest);
}

TEST_F(AppShare, SignallingLossForgetsEverySessionWithoutAMessage) {
  Invite(a, "d1", kB, kB, 0);
  ASSERT_TRUE(b.tap.WaitFor(hubrix::msg::kOnAppShareChatInvite).has_value());
  Settle();
  a.user.Bus().Post(hubrix::msg::kOnImDisconnected, "", false, 0);
  // The loss reaches the strategy as status notices of the contact table, on
  // the bus's pools: wait for that, not for a quiet moment.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (a.strategy.HoldsSession("d1") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(a.strategy.HoldsSession("d1"));
  EXPECT_TRUE(a.Settled().empty());
  EXPECT_TRUE(b.Settled().empty());
}

}  // namespace
