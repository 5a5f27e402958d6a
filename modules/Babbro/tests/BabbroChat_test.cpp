// Chat texts between two chat modules on real in-process buses through the
// stand-in's chat role: delivery and receipts, the time-out sweep, the
// offline hold, the checks on received records, repeats after a reconnect,
// and the chat heartbeat over two connections.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BabbroTestSupport.h"
#include "ChatRules.h"

namespace {

using namespace babbrotest;
namespace msg = hubrix::msg;

const std::string kPair = std::to_string(kBob) + "_" + std::to_string(kAlice);

class BabbroChat : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Ready()); }

  // Both open mediaId and the stand-in has both applies.
  void OpenBoth(Client& a, Client& b, const std::string& mediaId) {
    a.Open(mediaId, server.Port("chat"));
    b.Open(mediaId, server.Port("chat"));
    ASSERT_TRUE(server.WaitConnections(
        "chat", [&](const auto&) { return AppliedCount(server, "chat", mediaId) == 2; }));
  }
  bool Set(const standin::json::Object& options) {
    standin::json::Object request{{"cmd", "set"}, {"role", "chat"}};
    for (const auto& [key, value] : options) request[key] = value;
    return server.Command(request)["ok"].Bool();
  }
  // The open chat connection of a user.
  int ConnectionOf(std::int64_t user, const std::string& mediaId) {
    for (const auto& c : server.Connections("chat"))
      if (c.open)
        for (const auto& id : server.MediaIds(c.id))
          if (id == mediaId && ConnectionUser(c.id) == user) return c.id;
    return -1;
  }
  std::int64_t ConnectionUser(int id) {
    for (const auto& frame : server.Received(id)) {
      MChatTransMessage record;
      if (palvo::proto::Parse(frame.data, record) && record.has_mroutertablemsg())
        return record.mroutertablemsg().nuserid();
    }
    return 0;
  }
  // Receipts that a connection sent.
  int Receipts(int id) {
    int n = 0;
    for (const auto& frame : server.Received(id)) {
      MChatTransMessage record;
      if (palvo::proto::Parse(frame.data, record) && record.brecvok()) ++n;
    }
    return n;
  }
  bool Inject(std::int64_t user, const MChatTransMessage& record) {
    return server
               .Command({{"cmd", "inject"},
                         {"role", "chat"},
                         {"user_id", user},
                         {"hex", standin::json::ToHex(record.SerializePartialAsString())}})["sent"]
               .Int() > 0;
  }

  standin::StandinProcess server{{"chat", "media"}};
};

// A channel opened, reopened or closed at the signalling drop (the login
// data already cleared) opens nothing and sends no apply or release: every
// routing record the chat server got names the user.
TEST_F(BabbroChat, ChannelsAtTheDropAnnounceNoClearedUser) {
  Client alice(kAlice, kRegistered);
  const int port = server.Port("chat");
  alice.Open("a_b", port);
  alice.Open("a_c", port);
  ASSERT_TRUE(server.WaitConnections("chat", [&](const auto&) {
    return AppliedCount(server, "chat", "a_b") == 1 && AppliedCount(server, "chat", "a_c") == 1;
  }));

  alice.babbro.atDrop = [&] {
    alice.Open("a_d", port);
    alice.babbro.reCreateMediaChannel("a_d", "127.0.0.1", port);
    alice.babbro.CloseChatChannel("a_c");
  };
  alice.bus.Post(hubrix::msg::kOnImDisconnected, "", false, 0);
  alice.Settle();
  ASSERT_TRUE(server.WaitConnections("chat", [](const auto& list) {
    return std::none_of(list.begin(), list.end(), [](const auto& c) { return c.open; });
  }));
  EXPECT_EQ(server.Connections("chat").size(), 1u);
  int tables = 0;
  for (const auto& c : server.Connections("chat")) {
    for (const auto& frame : server.Received(c.id)) {
      MChatTransMessage record;
      if (!palvo::proto::Parse(frame.data, record) || !record.has_mroutertablemsg()) continue;
      ++tables;
      EXPECT_EQ(record.mroutertablemsg().nuserid(), kAlice) << record.ShortDebugString();
    }
  }
  EXPECT_EQ(tables, 2);
}

struct TextCase {
  const char* name;
  int groupType;
  std::int64_t group;
  std::string mediaId;
  bool conference;
};

// Texts of every kind of conversation; the conference case is posted as the
// conference chat strategy does (157, 159 and 158 by the test).
TEST_F(BabbroChat, TextArrivesWithTimeAndIdAndTheSenderGetsItsReceipt) {
  const TextCase cases[] = {
      {"one-to-one", 0, 0, kPair, false},
      {"crowd", 3, 600, "600", false},
      {"discussion", 5, 700, "700", false},
      {"conference", 4, 123, "123", true},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    Client alice(kAlice, kRegistered);
    Client bob(kBob, kRegistered);
    bob.EndOffline();
    OpenBoth(alice, bob, c.mediaId);
    const std::int64_t to = c.group == 0 ? kBob : 0;
    alice.Send(c.groupType, c.group, c.mediaId, to, "t-1", "hello \xE4\xBD\xA0\xE5\xA5\xBD");
    ASSERT_TRUE(bob.tap->WaitCount(msg::kOnChatRecvTextMessage, 1));
    const testrec::Line text = bob.Of(msg::kOnChatRecvTextMessage)[0];
    EXPECT_EQ(text.Int(0), c.groupType);
    EXPECT_EQ(text.Int(1), c.group);
    EXPECT_EQ(text.Int(2), kAlice);
    EXPECT_EQ(text.Int(3), to);
    EXPECT_GT(text.Int(4), 0);  // the server's time
    EXPECT_EQ(text.Str(5), "t-1");
    EXPECT_EQ(text.Str(6), "hello \xE4\xBD\xA0\xE5\xA5\xBD");
    ASSERT_TRUE(alice.tap->WaitCount(msg::kOnChatSendTextMesasgeResult, 1));
    const testrec::Line receipt = alice.Of(msg::kOnChatSendTextMesasgeResult)[0];
    EXPECT_EQ(receipt.Str(4), "t-1");
    EXPECT_EQ(receipt.Int(5), babbro::kResultOk);
    EXPECT_EQ(alice.babbro.PendingCount(), 0u);
    if (c.conference) {
      alice.Close(c.mediaId);
      EXPECT_TRUE(server.WaitConnections(
          "chat", [&](const auto&) { return AppliedCount(server, "chat", c.mediaId) == 1; }));
    }
  }
}

TEST_F(BabbroChat, WithoutReceiptTheThirdSweepFailsItAndARepeatRestartsTheCount) {
  Client alice(kAlice, kRegistered);
  Client bob(kBob, kRegistered);
  bob.EndOffline();
  ASSERT_TRUE(Set({{"drop_receipts", true}}));
  OpenBoth(alice, bob, kPair);
  alice.Send(0, 0, kPair, kBob, "t-1", "one");
  ASSERT_TRUE(bob.tap->WaitCount(msg::kOnChatRecvTextMessage, 1));
  alice.Sweep(2);
  alice.Send(0, 0, kPair, kBob, "t-1", "one");  // the repeat: age 1 again
  const int bobs = ConnectionOf(kBob, kPair);
  ASSERT_TRUE(server.WaitConnections("chat", [&](const auto&) { return Receipts(bobs) == 2; }));
  alice.Sweep(2);
  EXPECT_TRUE(alice.Of(msg::kOnChatSendTextMesasgeResult).empty());
  alice.Sweep(1);
  ASSERT_TRUE(alice.tap->WaitCount(msg::kOnChatSendTextMesasgeResult, 1));
  EXPECT_EQ(alice.Of(msg::kOnChatSendTextMesasgeResult)[0].Int(5), babbro::kResultNoReceipt);
  EXPECT_EQ(alice.babbro.PendingCount(), 0u);
  // Bob delivered it once although it came twice.
  EXPECT_EQ(bob.Of(msg::kOnChatRecvTextMessage).size(), 1u);

  // A receipt that comes after the failure still reports the delivery.
  ASSERT_TRUE(Inject(kAlice, Record(kPair, kAlice, kBob, 0, "t-1", "", true)));
  ASSERT_TRUE(alice.tap->WaitCount(msg::kOnChatSendTextMesasgeResult, 2));
  EXPECT_EQ(alice.Of(msg::kOnChatSendTextMesasgeResult)[1].Str(4), "t-1");
  EXPECT_EQ(alice.Of(msg::kOnChatSendTextMesasgeResult)[1].Int(5), babbro::kResultOk);
}

TEST_F(BabbroChat, TextBeforeItsChannelWaitsAndGoesOutOnce) {
  Client alice(kAlice, kRegistered);
  Client bob(kBob, kRegistered);
  bob.EndOffline();
  bob.Open(kPair, server.Port("chat"));
  ASSERT_TRUE(
      server.WaitConnections("chat", [&](const auto&) { return AppliedCount(server, "chat", kPair) == 1; }));
  alice.Send(0, 0, kPair, kBob, "early", "before the channel");
  alice.Settle();
  EXPECT_EQ(alice.babbro.PendingCount(), 1u);
  alice.Open(kPair, server.Port("chat"));
  ASSERT_TRUE(alice.tap->WaitCount(msg::kOnChatSendTextMesasgeResult, 1));
  EXPECT_EQ(alice.Of(msg::kOnChatSendTextMesasgeResult)[0].Int(5), babbro::kResultOk);
  // Bob's receipt can reach Alice before his own event has reached his tap.
  ASSERT_TRUE(bob.tap->WaitCount(msg::kOnChatRecvTextMessage, 1));
  bob.Settle();
  ASSERT_EQ(bob.Of(msg::kOnChatRecvTextMessage).size(), 1u);
  EXPECT_EQ(bob.Of(msg::kOnChatRecvTextMessage)[0].Str(6), "before the channel");
}

TEST_F(BabbroChat, AfterALostReceiptAndACutTheResendIsAcknowledgedButDeliveredOnce) {
  Client alice(kAlice, kRegistered);
  Client bob(kBob, kRegistered);
  bob.EndOffline();
  ASSERT_TRUE(Set({{"drop_receipts", true}}));
  OpenBoth(alice, bob, kPair);
  alice.Send(0, 0, kPair, kBob, "t-1", "once");
  ASSERT_TRUE(bob.tap->WaitCount(msg::kOnChatRecvTextMessage, 1));
  const int bobs = ConnectionOf(kBob, kPair);
  ASSERT_TRUE(server.WaitConnections("chat", [&](const auto&) { return Receipts(bobs) == 1; }));
  const int cut = ConnectionOf(kAlice, kPair);
  ASSERT_GT(cut, 0);
  ASSERT_TRUE(Set({{"drop_receipts", false}}));
  ASSERT_TRUE(server.Command({{"cmd", "close"}, {"id", cut}})["ok"].Bool());
  // Alice's client reopens the channel and sends what is pending again.
  ASSERT_TRUE(alice.tap->WaitCount(msg::kOnChatSendTextMesasgeResult, 1));
  EXPECT_EQ(alice.Of(msg::kOnChatSendTextMesasgeResult)[0].Int(5), babbro::kResultOk);
  EXPECT_EQ(Receipts(bobs), 2);
  EXPECT_EQ(bob.Of(msg::kOnChatRecvTextMessage).size(), 1u);
}

TEST_F(BabbroChat, LiveTextsWaitForTheOfflineEndOrThirtySweeps) {
  Client alice(kAlice, kRegistered);
  Client bob(kBob, kRegistered);
  OpenBoth(alice, bob, kPair);
  for (const char* seq : {"a", "b"}) alice.Send(0, 0, kPair, kBob, seq, std::string("text ") + seq);
  ASSERT_TRUE(alice.tap->WaitCount(msg::kOnChatSendTextMesasgeResult, 2));
  bob.Settle();
  EXPECT_EQ(bob.babbro.HeldCount(), 2u);
  // An offline text is delivered at once, before the held ones.
  MDBMediaMessage offline;
  offline.set_edbmessagetype(EDBMSGTYPE_OFFLINECHAT);
  offline.mutable_mofflinechatmsg()->set_schatinfo(
      Record(kPair, kAlice, kBob, 0, "o", "offline").SerializeAsString());
  bob.Offline(offline);
  ASSERT_EQ(bob.Of(msg::kOnChatRecvTextMessage).size(), 1u);
  bob.Sweep(babbro::kHoldSweeps - 1);
  EXPECT_EQ(bob.Of(msg::kOnChatRecvTextMessage).size(), 1u);
  bob.Sweep(1);
  ASSERT_TRUE(bob.tap->WaitCount(msg::kOnChatRecvTextMessage, 3));
  std::vector<std::string> order;
  for (const auto& line : bob.Of(msg::kOnChatRecvTextMessage)) order.push_back(line.Str(5));
  EXPECT_EQ(order, (std::vector<std::string>{"o", "a", "b"}));
  // Later live texts are not held; a late marker delivers nothing again.
  alice.Send(0, 0, kPair, kBob, "c", "text c");
  ASSERT_TRUE(bob.tap->WaitCount(msg::kOnChatRecvTextMessage, 4));
  bob.EndOffline();
  EXPECT_EQ(bob.Of(msg::kOnChatRecvTextMessage).size(), 4u);
}

TEST_F(BabbroChat, AGuestGetsLiveTextsAtOnce) {
  Client alice(kAlice, kRegistered);
  Client guest(kBob, kGuest);
  OpenBoth(alice, guest, kPair);
  alice.Send(0, 0, kPair, kBob, "g", "for a guest");
  ASSERT_TRUE(guest.tap->WaitCount(msg::kOnChatRecvTextMessage, 1));
  EXPECT_EQ(guest.babbro.HeldCount(), 0u);
}

// bob's channels: the pair and crowd 600 on one connection to the chat
// server (A), discussion 700 on another connection to a second server (B).
TEST_F(BabbroChat, RecordsThatFailTheChecksAreNeitherDeliveredNorAcknowledged) {
  ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "media"}, {"mode", "silent"}})["ok"].Bool());
  Client alice(kAlice, kRegistered);
  Client bob(kBob, kRegistered);
  bob.EndOffline();
  OpenBoth(alice, bob, kPair);
  bob.Open("600", server.Port("chat"));
  bob.Open("700", server.Port("media"));
  ASSERT_TRUE(server.WaitConnections("chat", [&](const auto&) {
    return AppliedCount(server, "chat", "600") == 1 && AppliedCount(server, "media", "700") == 1;
  }));
  const std::string other = std::to_string(kCarol) + "_" + std::to_string(kBob);
  const std::string big(babbro::kMaxDataBytes, 'x');
  const MChatTransMessage spoofed[] = {
      Record(kPair, kCarol, kBob, 0, "s-1", "a third user as the source"),
      Record("600", kAlice, 0, 601, "s-2", "group id is not the media id"),
      Record(other, kCarol, kBob, 0, "s-3", "no channel of this media id"),
      Record(kPair, kCarol, kBob, 0, "s-4", "", true),  // a receipt of a message that is not mine
      Record("700", kAlice, 0, 700, "s-5", "the channel of the other connection"),
      Record("600", kBob, 0, 600, "s-6", "a crowd text from myself"),
      Record("600", 0, 0, 600, "s-7", "a crowd text from nobody"),
  };
  for (const MChatTransMessage& record : spoofed) ASSERT_TRUE(Inject(kBob, record));
  // A good record behind them: once it is there, the others were handled.
  ASSERT_TRUE(Inject(kBob, Record("600", kAlice, 0, 600, "good", "fine")));
  ASSERT_TRUE(bob.tap->WaitCount(msg::kOnChatRecvTextMessage, 1));
  // From alice, in this order: a text over 1 MiB, then one of 1 MiB.
  alice.Send(0, 0, kPair, kBob, "s-8", big + "x");
  alice.Send(0, 0, kPair, kBob, "good-1MiB", big);
  ASSERT_TRUE(bob.tap->WaitCount(msg::kOnChatRecvTextMessage, 2));
  bob.Settle();
  std::vector<std::string> delivered;
  for (const auto& line : bob.Of(msg::kOnChatRecvTextMessage)) delivered.push_back(line.Str(5));
  EXPECT_EQ(delivered, (std::vector<std::string>{"good", "good-1MiB"}));
  EXPECT_TRUE(bob.Of(msg::kOnChatSendTextMesasgeResult).empty());
  // Only the good texts were acknowledged (the crowd one, and alice's of 1 MiB).
  const int bobs = ConnectionOf(kBob, kPair);
  ASSERT_TRUE(server.WaitConnections("chat", [&](const auto&) { return Receipts(bobs) >= 2; }));
  EXPECT_EQ(Receipts(bobs), 2);
  ASSERT_TRUE(alice.tap->WaitCount(msg::kOnChatSendTextMesasgeResult, 1));
  alice.Settle();
  ASSERT_EQ(alice.Of(msg::kOnChatSendTextMesasgeResult).size(), 1u);
  EXPECT_EQ(alice.Of(msg::kOnChatSendTextMesasgeResult)[0].Str(4), "good-1MiB");
  for (const auto& c : server.Connections("media")) EXPECT_EQ(Receipts(c.id), 0);
}

// Live texts held before the offline end stay under their byte bound (64 MiB;
// a smaller one here): the oldest are delivered early, in their order, and
// the rest with the offline end.
TEST_F(BabbroChat, HeldTextsStayUnderTheirByteBound) {
  constexpr std::size_t kBound = 1024 * 1024;
  Client alice(kAlice, kRegistered);
  Client bob(kBob, kRegistered);
  bob.babbro.SetHeldByteBound(kBound);
  OpenBoth(alice, bob, kPair);
  const std::string text(64 * 1024, 't');
  const int count = static_cast<int>(kBound / text.size()) + 2;
  for (int i = 0; i < count; ++i) alice.Send(0, 0, kPair, kBob, "h-" + std::to_string(i), text);
  ASSERT_TRUE(alice.tap->WaitCount(msg::kOnChatSendTextMesasgeResult, static_cast<std::size_t>(count)));
  bob.Settle();
  const std::size_t early = bob.Of(msg::kOnChatRecvTextMessage).size();
  EXPECT_GE(early, 2u);
  EXPECT_EQ(bob.babbro.HeldCount() + early, static_cast<std::size_t>(count));
  EXPECT_LE(bob.babbro.HeldCount() * text.size(), kBound);
  bob.EndOffline();
  ASSERT_TRUE(bob.tap->WaitCount(msg::kOnChatRecvTextMessage, static_cast<std::size_t>(count)));
  std::vector<std::string> order;
  for (const auto& line : bob.Of(msg::kOnChatRecvTextMessage)) order.push_back(line.Str(5));
  for (int i = 0; i < count; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], "h-" + std::to_string(i));
}

TEST_F(BabbroChat, HeartbeatKeepsTheOtherConnectionAndATimeOutReopensThemAll) {
  ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "media"}, {"mode", "silent"}})["ok"].Bool());
  Client alice(kAlice, kRegistered);
  alice.Open("600", server.Port("chat"));
  alice.Open("700", server.Port("media"));
  ASSERT_TRUE(server.WaitConnections("chat", [&](const auto&) {
    return AppliedCount(server, "chat", "600") == 1 && AppliedCount(server, "media", "700") == 1;
  }));
  ASSERT_TRUE(alice.tap->WaitCount(msg::kHeartBeatStart, 2));
  EXPECT_EQ(alice.Of(msg::kHeartBeatStart)[0].Int(0), babbro::kMediaType);
  EXPECT_EQ(alice.Of(msg::kHeartBeatStart)[0].Int(1), babbro::kHeartBeatPeriod);
  EXPECT_EQ(alice.Of(msg::kHeartBeatStart)[0].Int(2), babbro::kHeartBeatMisses);

  // A heartbeat time-out drops both connections; both channels come back.
  alice.Fire(msg::kHeartBeatOverTime);
  ASSERT_TRUE(server.WaitConnections("chat", [&](const auto& list) {
    return list.size() == 2 && !list[0].open && AppliedCount(server, "chat", "600") == 1 &&
           server.Connections("media").size() == 2 && AppliedCount(server, "media", "700") == 1;
  }));
  const std::size_t stops = alice.Of(msg::kHeartBeatStop).size();

  // The media relay's channel closes: the chat connection is kept alive.
  alice.Close("700");
  EXPECT_EQ(alice.Of(msg::kHeartBeatStop).size(), stops);
  alice.Fire(msg::kHeartBeatSend);
  const int chat = ConnectionOf(kAlice, "600");
  ASSERT_TRUE(server.WaitConnections("chat", [&](const auto&) {
    for (const auto& frame : server.Received(chat)) {
      MChatTransMessage record;
      if (palvo::proto::Parse(frame.data, record) && record.bheartbeat()) return true;
    }
    return false;
  }));

  // The last channel closes: the heartbeat stops.
  alice.Close("600");
  ASSERT_TRUE(alice.tap->WaitCount(msg::kHeartBeatStop, stops + 1));
}

}  // namespace
