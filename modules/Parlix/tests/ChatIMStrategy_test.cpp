// The chat strategy on the real in-process bus with the real contact list:
// which channel a conversation uses, the messages of a first and a later
// text, the invitations when the peer is or comes online, and which
// invitations of a peer open a channel.
#include "ChatIMStrategy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MediaEnvelopes.h"
#include "StrategyTestSupport.h"
#include "hubrix/MessageIds.h"
#include "util/MediaRules.h"

namespace {

// With the peer id below, this makes "12_7" the name of the conversation in the tests that follow.
constexpr std::int64_t kOwn = 7;
constexpr std::int64_t kPeer = 12;
constexpr int kChatPort = 5066;

// A group id other than 0 is the whole name, whatever the users are. Otherwise the larger user id
// comes first, so that both ends reach the same text. A peer of 0 gives an empty name.
TEST(ChatMediaID, BothSidesNameTheSameChannel) {
  struct Case {
    std::int64_t group, own, peer;
    const char* expected;
  };
  const Case cases[] = {
      {0, 7, 12, "12_7"},
      {0, 12, 7, "12_7"},
      {98765, 7, 12, "98765"},
      {0, 7, 0, ""},
      {0, 5, 5, "5_5"},
      {0, -5, 3, "3_-5"},  // signed comparison
      {0, 5000000001, 4294967296, "5000000001_4294967296"},
  };
  // Two cases guard the integer type. Read as unsigned, -5 would be huge and come before 3. The
  // last pair lies beyond 32 bits, so cut to that width its second id, 4294967296, would become 0.
  for (const Case& c : cases)
    EXPECT_EQ(palvo::util::MakeChatMediaID(c.group, c.own, c.peer), c.expected)
        << c.group << " " << c.own << " " << c.peer;
}

// Joins the strategy to a bus with a contact list behind it, so a peer's online state reaches the
// strategy the way a real status change does. The tap records what the strategy sends in answer.
class ChatStrategy : public ::testing::Test {
 protected:
  void SetUp() override {
    m_strategy.RegisterMessages(&m_user.Bus());
    m_strategy.LogInAs(kOwn);
    // Gives the strategy the chat port that must appear in the request to create a channel.
    m_strategy.SetMediaPort(parlix::chat::kMediaType, kChatPort);
  }
  void TearDown() override {
    // The strategy leaves the bus before the bus is shut down.
    m_strategy.UnregisterMessages();
    m_user.Bus().Uninit();
  }

  // The group type selects the kind of conversation: 0 with a user in the to field, 3 and 5 with a
  // group id, 4 for a conference. The text travels as bytes with an explicit length.
  void SendText(int groupType, std::int64_t groupId, std::int64_t to, const std::string& text,
                const std::string& seq = "seq-1") {
    ParamXml list;
    list.AddInt(groupType).AddLongLong(groupId).AddLongLong(to).AddString(seq).AddBytes(
        text.data(), static_cast<int>(text.size()));
    m_user.Bus().Post(hubrix::msg::kChatSendTextMessage, list.ToString(), false, 0);
  }
  // The messages of everything sent so far, once the bus has run all it started.
  std::vector<int> Settled() {
    // WaitFor returns at the first matching message while others may still be on their way.
    // Comparing a complete sequence therefore needs this wait, which watches the number of
    // recorded lines.
    m_user.Quiet([&] { return m_tap.Lines().size(); });
    return mediatest::IdsOf(m_tap.Lines());
  }
  // Reports the loss of the signalling connection and waits until its effects are through, so the
  // next step meets a strategy that is already logged out.
  void LogOut() {
    m_user.Bus().Post(hubrix::msg::kOnImDisconnected, "", false, 0);
    Settled();
  }
  // A loss followed by a new login of the same user. The own id is the same afterwards, but
  // channels opened before must be asked for again.
  void Disconnect() {
    LogOut();
    m_strategy.LogInAs(kOwn);
  }

  // Declared first because the tap and the strategy both work on its bus; they are destroyed
  // before it.
  UserBus m_user;
  // The configured server address (11202) and what the strategy sends.
  testrec::BusTap m_tap{m_user.Bus(),
                        "SubscribeContacterStatus=lip;GetContacterStatus=lpp;CreateChatChannel=ssi;"
                        "SendQuarvMessage=b;SendChatData=ilisllsb;GetProperty=ssb!127.0.0.1"};
  LoggedIn<CChatIMStrategy> m_strategy;
};

// A first text to an online peer runs the whole chain: subscribe, query the status, read the
// server address, create the channel, invite the peer, send the text. The second text skips the
// address, the channel and the invitation.
TEST_F(ChatStrategy, FirstTextToOnlinePeerOpensInvitesThenSendsAndTheSecondOnlySends) {
  // The peer is online before the text is sent, so the invitation can go out in the same run.
  // Server "9" must reappear in its destination entry.
  m_user.SetOnline(kPeer, true, "9");
  SendText(0, 0, kPeer, "hello");
  ASSERT_TRUE(m_tap.WaitFor(hubrix::msg::kSendChatData).has_value());
  EXPECT_EQ(Settled(),
            (std::vector<int>{hubrix::msg::kSubscribeContacterStatus, hubrix::msg::kGetContacterStatus,
                              hubrix::msg::kGetProperty, hubrix::msg::kCreateChatChannel,
                              hubrix::msg::kSendQuarvMessage, hubrix::msg::kSendChatData}));

  const testrec::Line open = m_tap.Of(hubrix::msg::kCreateChatChannel)[0];
  EXPECT_EQ(open.Str(0), "12_7");
  EXPECT_EQ(open.Str(1), "127.0.0.1");
  EXPECT_EQ(open.Int(2), kChatPort);

  const QuarvMessage invite = EnvelopeOf(m_tap.Of(hubrix::msg::kSendQuarvMessage)[0]);
  EXPECT_EQ(invite.etype(), EMESSAGETYPE_DATAOPER);
  EXPECT_EQ(invite.ebusinesstype(), BT_IM);
  const MDataOperMessage& oper = invite.mdataopermsg();
  EXPECT_EQ(oper.emediaopertype(), EMEDIAOPER_INVITE);
  EXPECT_EQ(oper.emediatype(), EMEDIATYPE_CHAT);
  EXPECT_EQ(oper.ngroupid(), 0);
  // One id only: the receiving side accepts an invitation just for the channel of the two users,
  // so a second entry would spoil it.
  ASSERT_EQ(oper.smediaidlist_size(), 1);
  EXPECT_EQ(oper.smediaidlist(0), "12_7");
  EXPECT_EQ(oper.msrcusermediamsg().nuserid(), kOwn);
  EXPECT_EQ(oper.msrcusermediamsg().nserverid(), 7);
  ASSERT_EQ(oper.mdstusermediamsglist_size(), 1);
  EXPECT_EQ(oper.mdstusermediamsglist(0).nuserid(), kPeer);
  EXPECT_EQ(oper.mdstusermediamsglist(0).nserverid(), 9);
  EXPECT_EQ(oper.mextendlist_size(), 0);
  EXPECT_EQ(oper.mipaddrmsglist_size(), 0);

  const testrec::Line text = m_tap.Of(hubrix::msg::kSendChatData)[0];
  EXPECT_EQ(text.Int(0), 0);       // group type
  EXPECT_EQ(text.Int(1), 0);       // group id
  EXPECT_EQ(text.Int(2), 1);       // text
  EXPECT_EQ(text.Str(3), "12_7");  // channel
  EXPECT_EQ(text.Int(4), kOwn);
  EXPECT_EQ(text.Int(5), kPeer);
  EXPECT_EQ(text.Str(6), "seq-1");
  EXPECT_EQ(text.Str(7), "hello");

  // Drops the first run, so that the sequence below belongs to the second text alone.
  m_tap.Clear();
  SendText(0, 0, kPeer, "again", "seq-2");
  ASSERT_TRUE(m_tap.WaitFor(hubrix::msg::kSendChatData).has_value());
  EXPECT_EQ(Settled(), (std::vector<int>{hubrix::msg::kSubscribeContacterStatus,
                                         hubrix::msg::kGetContacterStatus, hubrix::msg::kSendChatData}));
}

// A text to an offline peer still creates the channel and is sent; only the invitation is missing.
// It follows when the peer comes online, and again after each absence.
TEST_F(ChatStrategy, OfflinePeerIsInvitedEachTimeItComesOnline) {
  SendText(0, 0, kPeer, "hello");
  ASSERT_TRUE(m_tap.WaitFor(hubrix::msg::kSendChatData).has_value());
  EXPECT_EQ(Settled(), (std::vector<int>{hubrix::msg::kSubscribeContacterStatus,
                                         hubrix::msg::kGetContacterStatus, hubrix::msg::kGetProperty,
                                         hubrix::msg::kCreateChatChannel, hubrix::msg::kSendChatData}));

  // The second round uses another server id, so an invitation built from a remembered status would
  // carry 9 instead of 11. The channel stays open throughout, so no second one is requested.
  for (const char* server : {"9", "11"}) {
    m_tap.Clear();
    m_user.SetOnline(kPeer, true, server);
    const auto invite = m_tap.WaitFor(hubrix::msg::kSendQuarvMessage);
    ASSERT_TRUE(invite.has_value());
    EXPECT_EQ(EnvelopeOf(*invite).mdataopermsg().mdstusermediamsglist(0).nserverid(), std::stoi(server));
    EXPECT_EQ(Settled(), (std::vector<int>{hubrix::msg::kSendQuarvMessage}));
    // Going offline sends nothing.
    m_tap.Clear();
    m_user.SetOnline(kPeer, false);
    EXPECT_TRUE(Settled().empty());
  }
}

// Group types 3 and 5 with the same group id share the channel "98765", which is created once for
// both texts. There is no single peer, so no status is queried and no invitation is sent.
TEST_F(ChatStrategy, GroupTextsUseTheGroupChannelAndConferenceTextsAreNotOurs) {
  SendText(3, 98765, 0, "to the crowd");
  SendText(5, 98765, 0, "again");
  // Both texts must have passed before the sequence is compared.
  ASSERT_TRUE(m_tap.WaitCount(hubrix::msg::kSendChatData, 2));
  EXPECT_EQ(Settled(), (std::vector<int>{hubrix::msg::kGetProperty, hubrix::msg::kCreateChatChannel,
                                         hubrix::msg::kSendChatData, hubrix::msg::kSendChatData}));
  EXPECT_EQ(m_tap.Of(hubrix::msg::kCreateChatChannel)[0].Str(0), "98765");
  EXPECT_EQ(m_tap.Of(hubrix::msg::kSendChatData)[1].Str(3), "98765");
  EXPECT_EQ(m_tap.Of(hubrix::msg::kSendChatData)[1].Int(0), 5);

  m_tap.Clear();
  SendText(4, 555, 0, "conference");
  // Type 4 produces no message at all, not even a request for a channel.
  EXPECT_TRUE(Settled().empty());
}

// While logged out the text is still handed on, but neither the server address nor a channel is
// asked for. With no own id the name is built from 12 and 0.
TEST_F(ChatStrategy, TextWhileLoggedOutIsSentAndTheChannelIsAskedForAfterLogin) {
  LogOut();
  m_tap.Clear();
  SendText(0, 0, kPeer, "offline text");
  ASSERT_TRUE(m_tap.WaitFor(hubrix::msg::kSendChatData).has_value());
  EXPECT_EQ(Settled(), (std::vector<int>{hubrix::msg::kSubscribeContacterStatus,
                                         hubrix::msg::kGetContacterStatus, hubrix::msg::kSendChatData}));
  EXPECT_EQ(m_tap.Of(hubrix::msg::kSendChatData)[0].Str(3), "12_0");  // no own id while logged out

  // With the own id back, the next text asks for its channel as a first text does.
  m_strategy.LogInAs(kOwn);
  m_tap.Clear();
  SendText(0, 0, kPeer, "after login");
  ASSERT_TRUE(m_tap.WaitFor(hubrix::msg::kSendChatData).has_value());
  EXPECT_EQ(Settled(), (std::vector<int>{hubrix::msg::kSubscribeContacterStatus,
                                         hubrix::msg::kGetContacterStatus, hubrix::msg::kGetProperty,
                                         hubrix::msg::kCreateChatChannel, hubrix::msg::kSendChatData}));
}

// Without the disconnect, the second text would send only three messages, as for an open channel.
// Here address, channel and invitation must all appear again.
TEST_F(ChatStrategy, SignallingLossMakesTheNextTextOpenAndInviteAgain) {
  m_user.SetOnline(kPeer, true);
  SendText(0, 0, kPeer, "one");
  ASSERT_TRUE(m_tap.WaitFor(hubrix::msg::kSendChatData).has_value());
  // Lets the first run finish, so that none of its messages arrive after the disconnect and mix
  // with the second.
  Settled();
  m_strategy.SetMediaPort(parlix::chat::kMediaType, kChatPort);
  Disconnect();
  // The contact list forgot the peer with the connection.
  m_user.SetOnline(kPeer, true);
  m_tap.Clear();
  SendText(0, 0, kPeer, "two");
  ASSERT_TRUE(m_tap.WaitFor(hubrix::msg::kSendChatData).has_value());
  EXPECT_EQ(Settled(),
            (std::vector<int>{hubrix::msg::kSubscribeContacterStatus, hubrix::msg::kGetContacterStatus,
                              hubrix::msg::kGetProperty, hubrix::msg::kCreateChatChannel,
                              hubrix::msg::kSendQuarvMessage, hubrix::msg::kSendChatData}));
}

// A missing port does not stop the request: the channel is still asked for, with an empty address
// and port 0.
TEST_F(ChatStrategy, WithoutChatServerTheChannelIsAskedForWithoutAddress) {
  m_strategy.SetMediaPort(0, 0);
  SendText(0, 0, kPeer, "hello");
  ASSERT_TRUE(m_tap.WaitFor(hubrix::msg::kCreateChatChannel).has_value());
  const testrec::Line open = m_tap.Of(hubrix::msg::kCreateChatChannel)[0];
  EXPECT_EQ(open.Str(1), "");
  EXPECT_EQ(open.Int(2), 0);
}

// The destination is fixed to the own user, so a test varies only the sender and the channel ids
// it claims.
QuarvMessage ChatInvite(std::int64_t from, const std::vector<std::string>& ids) {
  return mediatest::DataOper(EMEDIAOPER_INVITE, EMEDIATYPE_CHAT, from, kOwn, ids, "");
}

// The invited side creates the channel without inviting back; otherwise the two ends could answer
// each other's invitations.
TEST_F(ChatStrategy, PeerInvitationOpensOnlyTheChannelOfTheTwoUsersOnce) {
  m_strategy.OnRecvMessage(ChatInvite(kPeer, {"12_7"}));
  EXPECT_EQ(Settled(), (std::vector<int>{hubrix::msg::kSubscribeContacterStatus, hubrix::msg::kGetProperty,
                                         hubrix::msg::kCreateChatChannel}));
  EXPECT_EQ(m_tap.Of(hubrix::msg::kSubscribeContacterStatus)[0].Int(0), kPeer);
  EXPECT_EQ(m_tap.Of(hubrix::msg::kCreateChatChannel)[0].Str(0), "12_7");

  // Already open: nothing; a later text to the peer does not open it again.
  m_tap.Clear();
  m_strategy.OnRecvMessage(ChatInvite(kPeer, {"12_7"}));
  EXPECT_TRUE(Settled().empty());

  // A peer may not name another channel: not someone else's conversation,
  // not a group, not a second entry behind the right one.
  for (const auto& ids :
       std::vector<std::vector<std::string>>{{"99_12"}, {"98765"}, {"13_7"}, {"", "12_7"}, {}}) {
    // For sender 12 and own user 7 only the list holding just "12_7" is right. "99_12" leaves out
    // the own user, "13_7" leaves out the sender, and an empty first entry is not skipped in
    // favour of the second.
    m_strategy.OnRecvMessage(ChatInvite(kPeer, ids));
  }
  // "7_0" has the proper form for the ids 7 and 0, so this is turned down because of the sender 0
  // and not because of the name.
  m_strategy.OnRecvMessage(ChatInvite(0, {"7_0"}));
  EXPECT_TRUE(Settled().empty());
  // Checks the strategy's own record as well as the bus, since a wrong id could be noted as open
  // without any message being sent.
  EXPECT_EQ(m_strategy.OpenedMediaIDs(), (std::vector<std::string>{"12_7"}));
}

}  // namespace
