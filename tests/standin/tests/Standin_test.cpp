#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "ChildProcess.h"
#include "ProtoUtil.h"
#include "Roles.h"
#include "ServiceRoles.h"
#include "StandinClient.h"
#include "StandinLogin.h"
#include "StandinSocket.h"
#include "mediamessage.pb.h"

namespace {

// The lists of a user's group report: public groups, friend groups, crowds,
// conferences, discussions.
constexpr int kReportLists = 5;

using standin::FramedSocket;
using standin::FreshHandshake;
using standin::Login;
using standin::Next;
using standin::ReadFrame;
using standin::SendLogin;
using standin::StandinProcess;
using standin::json::Object;

// Encodes the channel message by hand, so the table can stand in a field of the caller's choice.
// The first byte is the protobuf tag, field times 8 plus 2 for length-delimited data: 0x0A for
// field 1, 0x12 for field 2, 0x1A for field 3. The length takes one byte, which holds as long as
// the table stays under 128 bytes; a longer one would need a varint of several bytes.
std::string RouterApply(const std::string& mediaId, int field, ERouterType type = EROUTERTYPE_APPLY) {
  MRouterTableMessage table;
  table.set_eroutertype(type);
  table.set_nuserid(42);
  table.add_smediaidlist(mediaId);
  table.set_bserver(false);
  // A channel message with the table in `field` and a flag behind it.
  std::string inner = table.SerializeAsString();
  std::string outer;
  outer.push_back(static_cast<char>((field << 3) | 2));
  outer.push_back(static_cast<char>(inner.size()));
  outer += inner;
  outer += std::string("\x18\x01", 2);
  return outer;
}

// Covers reading, writing and the hex helpers of the JSON code. Members come out in key order, not
// in the order read: cmd, n, ok, list, x is written as cmd, list, n, ok, x. A key that isn't there
// reads as null, the same as one set to null, so IsNull alone can't tell them apart.
TEST(StandinJson, ParsesWritesAndRefuses) {
  const auto parsed =
      standin::json::Parse(R"( {"cmd":"set","n":-12,"ok":true,"list":[1,"a\n\u0041"],"x":null} )");
  ASSERT_TRUE(parsed.error.empty()) << parsed.error;
  EXPECT_EQ(parsed.value["cmd"].Str(), "set");
  EXPECT_EQ(parsed.value["n"].Int(), -12);
  EXPECT_TRUE(parsed.value["ok"].Bool());
  EXPECT_EQ(parsed.value["list"].Items()[1].Str(), "a\nA");
  EXPECT_TRUE(parsed.value["x"].IsNull());
  EXPECT_TRUE(parsed.value["missing"].IsNull());
  EXPECT_EQ(standin::json::Write(parsed.value),
            R"({"cmd":"set","list":[1,"a\nA"],"n":-12,"ok":true,"x":null})");
  // Nesting ends at 32 levels: 33 brackets on each side are refused, and cutting the first and the
  // last of the 67 characters leaves 32 on each side, which parse. The other texts break the
  // grammar or the value range, such as a leading zero, a raw control character, a lone surrogate
  // or a number too large for a double.
  const std::string deep = std::string(33, '[') + "1" + std::string(33, ']');
  for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "\"open", "{\"a\":1} x", "nan", "\"\x01\"", "+1", "01",
                          "1e999", "\"\\ud800\"", deep.c_str()}) {
    EXPECT_FALSE(standin::json::Parse(bad).error.empty()) << bad;
  }
  EXPECT_TRUE(standin::json::Parse(deep.substr(1, deep.size() - 2)).error.empty());
  // Control characters are escaped, other bytes of UTF-8 kept.
  EXPECT_EQ(standin::json::Write(standin::json::Value(std::string("\x01\t\"\\ \xC3\xA9"))),
            "\"\\u0001\\t\\\"\\\\ \xC3\xA9\"");
  // Hex is written in lower case and read in both. FromHex gives no value for a bad digit, and
  // FromHexList none for the list when one item is bad, even if the others are good; an empty item
  // is valid and yields an empty string.
  EXPECT_EQ(standin::json::ToHex(std::string("\x00\xff", 2)), "00ff");
  EXPECT_EQ(standin::json::FromHex("00FF"), std::string("\x00\xff", 2));
  EXPECT_FALSE(standin::json::FromHex("0g"));
  using Items = std::vector<std::string>;
  EXPECT_EQ(standin::json::FromHexList(standin::json::Array{"61", "", "6263"}), (Items{"a", "", "bc"}));
  EXPECT_FALSE(standin::json::FromHexList(standin::json::Array{"61", "6"}));  // one bad item spoils all
  // ReadHexList changes its target just when the whole list is good. An absent key counts as
  // success and leaves "old" in place; a bad item fails, names the key in the error and leaves it
  // too; a good list replaces the contents instead of adding to them, so {"old"} becomes {"a"}.
  Items kept{"old"};
  std::string error;
  const standin::json::Value bad = standin::json::Object{{"k", standin::json::Array{"61", "zz"}}};
  EXPECT_TRUE(standin::json::ReadHexList(bad, "absent", kept, error));
  EXPECT_FALSE(standin::json::ReadHexList(bad, "k", kept, error));
  EXPECT_EQ(error, "bad hex in k");
  EXPECT_EQ(kept, Items{"old"});
  const standin::json::Value good = standin::json::Object{{"k", standin::json::Array{"61"}}};
  EXPECT_TRUE(standin::json::ReadHexList(good, "k", kept, error));
  EXPECT_EQ(kept, Items{"a"});
  EXPECT_EQ(standin::json::Fingerprint(""), "cbf29ce484222325");
}

// The finder works without being told the message type: it looks for a table in field 1 or 2. The
// same valid table in field 3 is not taken, and bytes that hold no table give no value, so plain
// payloads don't turn into subscriptions.
TEST(StandinRouterTable, FoundInFieldOneOrTwoOnly) {
  for (int field : {1, 2}) {
    auto table = standin::FindRouterTable(RouterApply("m-1", field));
    ASSERT_TRUE(table) << field;
    EXPECT_EQ(table->smediaidlist(0), "m-1");
  }
  EXPECT_FALSE(standin::FindRouterTable(RouterApply("m-1", 3)));
  EXPECT_FALSE(standin::FindRouterTable("plain bytes"));
  EXPECT_FALSE(standin::FindRouterTable(""));
}

class Standin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_server.Ready()); }
  StandinProcess m_server{{"media", "raw"}};
};

// The kind of a frame and its place in the order survive the echo, and an empty frame is echoed
// and recorded like the others. Short payloads are recorded whole; the 200000 bytes of the last
// are recorded by size and fingerprint with the data left empty, so a test on large frames must
// compare those.
TEST_F(Standin, EchoesAndRecordsEveryFrameInOrder) {
  FramedSocket client(m_server.Port("media"));
  ASSERT_TRUE(client.connected());
  const std::string big(200000, 'b');
  client.Send("one", 1);
  client.Send("", 2);
  client.Send(big, 1);
  const std::string expected =
      FramedSocket::Frame("one", 1) + FramedSocket::Frame("", 2) + FramedSocket::Frame(big, 1);
  EXPECT_EQ(client.Read(expected.size()), expected);
  const auto connections = m_server.Connections("media");
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_TRUE(connections[0].open);
  const auto frames = m_server.Received(connections[0].id);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].data, "one");
  EXPECT_EQ(frames[1].kind, 2);
  EXPECT_EQ(frames[1].size, 0u);
  EXPECT_EQ(frames[2].size, big.size());
  EXPECT_EQ(frames[2].fingerprint, standin::json::Fingerprint(big));
  EXPECT_TRUE(frames[2].data.empty());
}

TEST_F(Standin, RelaysBetweenConnectionsThatShareAMediaId) {
  ASSERT_TRUE(m_server.Command({{"cmd", "set"}, {"role", "media"}, {"mode", "relay"}})["ok"].Bool());
  FramedSocket a(m_server.Port("media")), b(m_server.Port("media")), c(m_server.Port("media"));
  a.Send(RouterApply("chat-7", 2));
  b.Send(RouterApply("chat-7", 1));
  c.Send(RouterApply("other", 1));
  // The three applies travel on separate connections, so their order of arrival is open. Waiting
  // until each connection has its one frame puts the media ids in place before anything is
  // relayed.
  ASSERT_TRUE(m_server.WaitConnections("media", [](const auto& list) {
    return list.size() == 3 && list[0].frames == 1 && list[1].frames == 1 && list[2].frames == 1;
  }));
  // The stand-in's id of a client's connection, by the client's port.
  auto idOf = [&](const FramedSocket& s) {
    // The order in which the server accepts sockets needn't be the order in which they were made
    // here, so an index into the list would not do. The result is -1 when no connection has the
    // port.
    for (const auto& info : m_server.Connections("media")) {
      if (info.peerPort == s.LocalPort()) return info.id;
    }
    return -1;
  };
  EXPECT_EQ(m_server.MediaIds(idOf(a)), std::vector<std::string>{"chat-7"});
  a.Send("hello b");
  // Twelve bytes: the frame header takes 5 and "hello b" 7. Reading b first shows that the relay
  // has happened, so the short reads on c and a, which must stay empty, look at the time after it.
  // The sender a shares the media id too and still gets nothing back.
  EXPECT_EQ(b.Read(12), FramedSocket::Frame("hello b", 1));
  EXPECT_EQ(c.Read(1, 100), "");
  EXPECT_EQ(a.Read(1, 100), "");
  // A release withdraws the id: nothing more reaches b.
  b.Send(RouterApply("chat-7", 1, EROUTERTYPE_RELEASE));
  // The release has to be handled before a sends again, or the frame would still reach b. The wait
  // looks at the ids the server holds for b, which are gone from that moment on.
  ASSERT_TRUE(
      m_server.WaitConnections("media", [&](const auto&) { return m_server.MediaIds(idOf(b)).empty(); }));
  a.Send("again");
  EXPECT_EQ(b.Read(1, 100), "");
}

// A video connection's apply: the user 42 takes mediaId, as its sender
// (up) or a receiver.
std::string VideoApply(const std::string& mediaId, bool up, std::int64_t user = 42) {
  // A table in a real video message, with the direction in bUpChannel: true claims the sending
  // side of the media id, false a viewer's side. The default user 42 fits media ids that begin
  // with "42:"; a sender who applies another user's device is closed, as the thief below shows.
  MMediaDataMessage data;
  MRouterTableMessage* table = data.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  table->set_nuserid(user);
  table->add_smediaidlist(mediaId);
  table->set_bserver(false);
  data.set_bupchannel(up);
  return data.SerializeAsString();
}

// One sender and three viewers, of which two share its media id. Frame kinds serve as paths: kind
// 1 carries the picture from sender to viewers, kind 2 the requests from a viewer back to the
// sender. A frame on the path that isn't its side's is discarded without closing the connection,
// as up and down1 both go on working afterwards.
TEST(StandinVideo, SendersReachTheirReceiversAndReceiversTheirSender) {
  StandinProcess server({"video"});
  ASSERT_TRUE(server.Ready());
  const std::string media = "42:cam#7";
  FramedSocket up(server.Port("video")), down1(server.Port("video")), down2(server.Port("video")),
      other(server.Port("video"));
  up.Send(VideoApply(media, true));
  down1.Send(VideoApply(media, false, 7));
  down2.Send(VideoApply(media, false, 8));
  other.Send(VideoApply("42:other#7", false, 7));
  ASSERT_TRUE(server.WaitConnections("video", [](const auto& list) {
    return list.size() == 4 &&
           std::all_of(list.begin(), list.end(), [](const auto& c) { return c.frames == 1; });
  }));
  // Path 1 from the sender to every receiver of the media id, on path 1.
  up.Send("packet", 1);
  EXPECT_EQ(down1.Read(11), FramedSocket::Frame("packet", 1));
  EXPECT_EQ(down2.Read(11), FramedSocket::Frame("packet", 1));
  // Path 2 from a receiver to the sender only, on path 2.
  down1.Send("key frame", 2);
  EXPECT_EQ(up.Read(14), FramedSocket::Frame("key frame", 2));
  // Wrong directions go nowhere: a receiver's path 1, a sender's path 2.
  down1.Send("not a sender", 1);
  up.Send("not a receiver", 2);
  EXPECT_EQ(down2.Read(1, 100), "");
  EXPECT_EQ(up.Read(1, 100), "");
  EXPECT_EQ(other.Read(1, 100), "");
  // An empty path-1 frame releases the receiver's media id.
  down2.Send("", 1);
  // OpenMediaIds gives one list per open connection, so exactly one empty list means that down2
  // has lost its id but is still connected. The wait has to come before the next packet, whose
  // absence at down2 is then due to the release.
  ASSERT_TRUE(server.WaitConnections("video", [&](const auto&) {
    const auto ids = server.OpenMediaIds("video");
    return std::count(ids.begin(), ids.end(), std::vector<std::string>{}) == 1;
  }));
  up.Send("after", 1);
  EXPECT_EQ(down1.Read(10), FramedSocket::Frame("after", 1));
  EXPECT_EQ(down2.Read(1, 100), "");
}

// A sending channel for a device of user 43, claimed by user 42, is closed, and so is a connection
// that starts with something other than an apply. Closed connections stay in the server's list,
// hence three entries with one open; the ids of that one show that the viewer, same user and same
// device, was let in.
TEST(StandinVideo, ClosesASenderOfAnotherUsersDeviceAndAFirstFrameThatIsNoApply) {
  StandinProcess server({"video"});
  ASSERT_TRUE(server.Ready());
  FramedSocket thief(server.Port("video")), stranger(server.Port("video")), viewer(server.Port("video"));
  thief.Send(VideoApply("43:cam#7", true, 42));
  stranger.Send("video before any apply", 1);
  // A receiver may view anyone's device.
  viewer.Send(VideoApply("43:cam#7", false, 42));
  ASSERT_TRUE(server.WaitConnections("video", [](const auto& list) {
    return list.size() == 3 &&
           std::count_if(list.begin(), list.end(), [](const auto& c) { return c.open; }) == 1;
  }));
  EXPECT_EQ(server.OpenMediaIds("video"), (std::vector<std::vector<std::string>>{{"43:cam#7"}}));
}

// Walks one port through close, stop and start. Entries of closed connections remain in the list,
// so the second socket makes its size 2 and list[0] keeps standing for the first. Listening can
// end and begin again on the same port number while a connection made earlier goes on echoing.
TEST_F(Standin, ClosesStopsAndRestartsOnCommand) {
  const int port = m_server.Port("media");
  FramedSocket first(port);
  ASSERT_TRUE(m_server.WaitConnections("media", [](const auto& list) { return list.size() == 1; }));
  const int id = m_server.Connections("media")[0].id;
  EXPECT_TRUE(m_server.Command({{"cmd", "close"}, {"id", id}})["ok"].Bool());
  EXPECT_TRUE(first.ClosedByPeer());
  ASSERT_TRUE(m_server.WaitConnections("media", [](const auto& list) { return !list[0].open; }));

  FramedSocket kept(port);
  ASSERT_TRUE(m_server.WaitConnections("media", [](const auto& list) { return list.size() == 2; }));
  EXPECT_TRUE(m_server.Command({{"cmd", "stop_listening"}, {"role", "media"}})["ok"].Bool());
  EXPECT_FALSE(standin::PortAccepts(port));
  // Connections made before keep working.
  kept.Send("still here");
  EXPECT_EQ(kept.Read(15), FramedSocket::Frame("still here", 1));
  EXPECT_TRUE(m_server.Command({{"cmd", "start_listening"}, {"role", "media"}})["ok"].Bool());
  EXPECT_TRUE(standin::PortAccepts(port));

  EXPECT_TRUE(m_server.Command({{"cmd", "close_all"}, {"role", "media"}})["ok"].Bool());
  EXPECT_TRUE(kept.ClosedByPeer());
  EXPECT_FALSE(m_server.Command({{"cmd", "close"}, {"id", 999}})["ok"].Bool());
  EXPECT_FALSE(m_server.Command({{"cmd", "nonsense"}})["ok"].Bool());
  EXPECT_FALSE(m_server.Command({{"cmd", "set"}, {"role", "media"}, {"mode", "loud"}})["ok"].Bool());
}

TEST_F(Standin, HeldConnectionsAnswerLateAndCloseOnAcceptDrops) {
  // Held far longer than the test: the frame waits unanswered.
  ASSERT_TRUE(m_server.Command({{"cmd", "set"}, {"role", "media"}, {"hold_ms", 600000}})["ok"].Bool());
  // list.back() is the newest connection, the one just made, and its held count of 1 says that the
  // frame has arrived and waits. Checking this first gives the empty read its meaning: without it
  // the frame might just not have come in yet.
  FramedSocket held(m_server.Port("media"));
  held.Send("held");
  ASSERT_TRUE(m_server.WaitConnections(
      "media", [](const auto& list) { return !list.empty() && list.back().held == 1; }));
  EXPECT_EQ(held.Read(9, 100), "");
  // A short hold: answered once it ends.
  ASSERT_TRUE(m_server.Command({{"cmd", "set"}, {"role", "media"}, {"hold_ms", 300}})["ok"].Bool());
  // A new socket for the new hold: the payload of 4 bytes comes back as 9 with its header once the
  // 300 ms are over. The last setting puts the hold back to 0 and closes connections on accept, so
  // dropped ends without having sent anything.
  FramedSocket late(m_server.Port("media"));
  late.Send("late");
  EXPECT_EQ(late.Read(9), FramedSocket::Frame("late", 1));

  ASSERT_TRUE(
      m_server.Command({{"cmd", "set"}, {"role", "media"}, {"hold_ms", 0}, {"on_accept", "close"}})["ok"]
          .Bool());
  FramedSocket dropped(m_server.Port("media"));
  EXPECT_TRUE(dropped.ClosedByPeer());
}

// The raw role answers plain bytes first and frames later, as an HTTP proxy does that opens a
// tunnel. The reply is cut between \r and \n, 16 bytes and then 3, with a gap of 30 ms, so a
// reader that expects the header's end in one piece would fail; 19 bytes are read in all. The
// framed "ping" after it is echoed but isn't part of the raw bytes recorded.
TEST_F(Standin, RawRoleRepliesInPartsThenEchoesFrames) {
  using standin::json::ToHex;
  ASSERT_TRUE(
      m_server
          .Command({{"cmd", "set"},
                    {"role", "raw"},
                    {"reply_parts", standin::json::Array{ToHex("HTTP/1.1 200 OK\r"), ToHex("\n\r\n")}},
                    {"gap_ms", 30},
                    {"then_echo", true}})["ok"]
          .Bool());
  FramedSocket client(m_server.Port("raw"));
  client.SendRaw("CONNECT a:1 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.Read(19), "HTTP/1.1 200 OK\r\n\r\n");
  client.Send("ping", 2);
  EXPECT_EQ(client.Read(9), FramedSocket::Frame("ping", 2));
  const int id = m_server.Connections("raw")[0].id;
  EXPECT_EQ(m_server.ReceivedRaw(id), "CONNECT a:1 HTTP/1.1\r\n\r\n");
}

// A reply under way keeps the parts it began with when "set" shortens them.
TEST_F(Standin, RawReplyUnderWayOutlivesANewPartList) {
  using standin::json::ToHex;
  ASSERT_TRUE(
      m_server
          .Command({{"cmd", "set"},
                    {"role", "raw"},
                    {"reply_parts", standin::json::Array{ToHex("one "), ToHex("two "), ToHex("three")}},
                    {"gap_ms", 400},
                    {"reply_after", "first"}})["ok"]
          .Bool());
  // Reading "one " shows that the reply has begun, with two parts still to come 400 ms apart. The
  // new list has a single part, so a reply that looked into the current list would find no second
  // one. The 9 bytes "two three" come from the old list, and the ports command shows that the
  // process still answers.
  FramedSocket client(m_server.Port("raw"));
  client.SendRaw("GET");
  ASSERT_EQ(client.Read(4), "one ");
  ASSERT_TRUE(
      m_server
          .Command({{"cmd", "set"}, {"role", "raw"}, {"reply_parts", standin::json::Array{ToHex("x")}}})["ok"]
          .Bool());
  EXPECT_EQ(client.Read(9), "two three");
  EXPECT_TRUE(m_server.Command({{"cmd", "ports"}})["ok"].Bool());
}

// One frame's payload from the socket; empty when none came.
constexpr std::int64_t kAlice = 5000000101;
// The ids of the built-in dataset's accounts, which a login by name returns: "alice" gives
// 5000000101. Channels are applied with the id and logins made with the name, so both have to stay
// in step with the dataset.
constexpr std::int64_t kBob = 5000000102;
constexpr std::int64_t kCarol = 5000000103;
constexpr std::int64_t kDave = 5000000104;

// A chat invitation from src to dst, as the client builds it.
QuarvMessage ChatOffer(std::int64_t src, std::int64_t dst) {
  // The media id joins addressee and sender, so ChatOffer(kAlice, kBob) carries
  // "5000000102_5000000101". An answer is the same envelope with bInviteResult set: source and
  // destination keep the inviter's view, which is why tests turn an offer into an answer without
  // swapping the users.
  QuarvMessage offer = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_IM);
  MDataOperMessage* op = offer.mutable_mdataopermsg();
  op->set_emediaopertype(EMEDIAOPER_INVITE);
  op->set_emediatype(EMEDIATYPE_CHAT);
  op->add_smediaidlist(std::to_string(dst) + "_" + std::to_string(src));
  op->mutable_msrcusermediamsg()->set_nuserid(src);
  op->add_mdstusermediamsglist()->set_nuserid(dst);
  return offer;
}

// A status or DB channel that applies media ids for the user.
template <typename Message>
void Apply(FramedSocket& socket, std::int64_t user, const std::vector<std::string>& ids) {
  // Works for channel messages that have a router table, with the ids in one table and one frame.
  // It doesn't wait for the role: a DB channel answers with its reports, which the caller has to
  // read, while a group or conference channel may stay silent until a heartbeat or a record comes.
  Message apply;
  apply.mutable_mroutertablemsg()->set_eroutertype(EROUTERTYPE_APPLY);
  apply.mutable_mroutertablemsg()->set_nuserid(user);
  apply.mutable_mroutertablemsg()->set_bserver(false);
  for (const std::string& id : ids) apply.mutable_mroutertablemsg()->add_smediaidlist(id);
  socket.Send(apply.SerializePartialAsString());
}

// Nothing is on its way to the socket: the answer to a heartbeat sent now
// comes first, and whatever the server sent it earlier would come before.
void ExpectQuiet(FramedSocket& socket, const std::string& heartbeat) {
  // Also serves as a barrier: once the beat is back, the frames this socket sent before it have
  // been handled. Tests therefore check the sender first and the possible receivers after it. The
  // beat must be of the form the role knows, such as SignallingBeat, DbBeat or StatusBeat, as the
  // comparison is byte for byte.
  socket.Send(heartbeat);
  EXPECT_EQ(ReadFrame(socket), heartbeat);
}
std::string SignallingBeat() { return palvo::proto::MakeHeartbeat().SerializePartialAsString(); }
std::string DbBeat() {
  MDBMediaMessage beat;
  beat.set_edbmessagetype(EDBMSGTYPE_HEARTBEAT);
  return beat.SerializePartialAsString();
}
std::string StatusBeat() {
  MIMTransMessage beat;
  beat.set_bheartbeat(true);
  return beat.SerializePartialAsString();
}

class StandinServices : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_server.Ready()); }
  StandinProcess m_server{{"signalling", "db"}};
};

TEST_F(StandinServices, HandshakeNeedsTheUpperCaseMd5OfAFreshIdentifyAndTheVersion) {
  const std::string identify = "0f8fad5b-d9cb-469f-a165-70867728950e";
  const std::string secret = standin::Md5UpperHex(identify);
  std::string lower = secret;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  struct Case {
    const char* name;
    std::string identify;
    std::string secret;
    const char* version;  // null: not on the wire
    bool serverIp;
    int result;
  };
  // The cases run on separate connections but on one server, and their order counts: the second
  // repeats the first's identify and is refused for that alone, with the same secret and version.
  // The others use identifies of their own, id-2 to id-6, so what fails is the one part each
  // changes. Result 1 is success and 5 the refusal of a handshake.
  const Case cases[] = {
      {"good", identify, secret, "Test_4.0.0.548", true, 1},
      {"the same identify again", identify, secret, "Test_4.0.0.548", true, 5},
      {"wrong secret", "id-2", standin::Md5UpperHex("other"), "Test_4.0.0.548", true, 5},
      {"lower-case secret", "id-3", lower, "Test_4.0.0.548", true, 5},
      {"no version", "id-4", standin::Md5UpperHex("id-4"), nullptr, true, 5},
      {"other version", "id-5", standin::Md5UpperHex("id-5"), "Test_4.0.0.549", true, 5},
      {"no server address", "id-6", standin::Md5UpperHex("id-6"), "Test_4.0.0.548", false, 5},
  };
  EXPECT_EQ(standin::Md5UpperHex(""), "D41D8CD98F00B204E9800998ECF8427E");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramedSocket socket(m_server.Port("signalling"));
    ASSERT_TRUE(socket.connected());
    QuarvMessage hello = palvo::proto::MakeEnvelope(EMESSAGETYPE_PROTOCOL, BT_IM);
    hello.mutable_mprotocolmsg()->set_sidentify(c.identify);
    hello.mutable_mprotocolmsg()->set_ssecret(c.secret);
    if (c.serverIp) hello.mutable_mprotocolmsg()->set_sserverip("127.0.0.1");
    if (c.version) hello.mutable_mprotocolmsg()->set_sversion(c.version);
    socket.Send(hello.SerializePartialAsString());
    QuarvMessage reply;
    ASSERT_TRUE(palvo::proto::Parse(ReadFrame(socket), reply));
    EXPECT_EQ(reply.etype(), EMESSAGETYPE_PROTOCOL);
    EXPECT_EQ(reply.eresult(), c.result);
  }
  // Scripted refusal of a good handshake.
  ASSERT_TRUE(
      m_server.Command({{"cmd", "set"}, {"role", "signalling"}, {"handshake_result", 5}})["ok"].Bool());
  // The handshake_result setting overrules the check: the handshake sent here is a good one and
  // gets 5. Tests of a client can thus see a refusal without having to build a bad handshake.
  FramedSocket socket(m_server.Port("signalling"));
  socket.Send(FreshHandshake().SerializePartialAsString());
  QuarvMessage reply;
  ASSERT_TRUE(palvo::proto::Parse(ReadFrame(socket), reply));
  EXPECT_EQ(reply.eresult(), 5);
}

TEST_F(StandinServices, HeartbeatsAreAnsweredUntilTurnedOff) {
  FramedSocket socket(m_server.Port("signalling"));
  const std::string beat = palvo::proto::MakeHeartbeat().SerializeAsString();
  socket.Send(beat);
  EXPECT_EQ(ReadFrame(socket), beat);
  ASSERT_TRUE(
      m_server.Command({{"cmd", "set"}, {"role", "signalling"}, {"answer_heartbeats", false}})["ok"].Bool());
  socket.Send(beat);
  EXPECT_EQ(socket.Read(1, 300), "");
}

// A DB connection is a logged-in user's, announced by its first frame, and
// gets answers to what the database knows only.
TEST_F(StandinServices, DbServesTheLoggedInUserWhoAppliedFirst) {
  {
    // A first frame that isn't an apply closes the connection, even though it is a kind of request
    // the database knows; a search is answered below, after login and apply. The inner scope ends
    // this socket before the next is made.
    FramedSocket socket(m_server.Port("db"));
    MDBMediaMessage request;
    request.set_edbmessagetype(EDBMSGTYPE_SEARCHMEMBER);
    socket.Send(request.SerializeAsString());
    EXPECT_TRUE(socket.ClosedByPeer());
  }
  FramedSocket signalling(m_server.Port("signalling"));
  ASSERT_EQ(Login(signalling, "alice", "alice-pw").eresult(), QUARV_SUCCESS);
  FramedSocket socket(m_server.Port("db"));
  Apply<MDBMediaMessage>(socket, kAlice, {"42"});
  // The five reports come for an apply alone, without a request. After them the beat must follow
  // at once, which shows that there are exactly kReportLists of them.
  for (int list = 0; list < kReportLists; ++list)
    EXPECT_EQ(Next<MDBMediaMessage>(socket).edbmessagetype(), EDBMSGTYPE_GROUPOPER);
  ExpectQuiet(socket, DbBeat());
  // Neither a request the database does not know nor an incomplete one is answered.
  MDBMediaMessage unknown;
  unknown.set_edbmessagetype(EDBMSGTYPE_OFFLINECHAT);
  socket.Send(unknown.SerializeAsString());
  MDBMediaMessage incomplete;
  incomplete.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  socket.Send(incomplete.SerializeAsString());
  ExpectQuiet(socket, DbBeat());
  // A known request gets the database's answer.
  MDBMediaMessage search;
  search.set_edbmessagetype(EDBMSGTYPE_SEARCHMEMBER);
  // "BO" finds the account bob, so names are compared without regard to case. The start of 0 and
  // the number of 10 ask for the first ten hits; one is there.
  search.mutable_msearchmembermsg()->set_sunsharpname("BO");
  search.mutable_msearchmembermsg()->set_nstartnum(0);
  search.mutable_msearchmembermsg()->set_nsearchnum(10);
  socket.Send(search.SerializeAsString());
  const auto found = Next<MDBMediaMessage>(socket).msearchmembermsg();
  ASSERT_EQ(found.muserbasemsglist_size(), 1);
  EXPECT_EQ(found.muserbasemsglist(0).nuserid(), kBob);
  const int id = m_server.Connections("db").back().id;
  EXPECT_EQ(m_server.MediaIds(id), std::vector<std::string>{"42"});
}

// What the service refuses, in every role combination that has the
// signalling role: the refused login gets no session, the refused channel
// is closed, the refused relay reaches nobody.
TEST(StandinRefusals, WhatTheServiceRefuses) {
  struct Case {
    const char* what;
    std::function<QuarvMessage()> login;
    int result;
  };
  // Makes a factory: each call builds a complete login and then clears one field, so the refusal
  // is due to that field. clear is captured by copy because the returned lambda outlives the
  // parameter. The cases hold functions rather than messages, so each attempt gets an envelope
  // made for it.
  auto missing = [](auto clear) {
    return [clear] {
      QuarvMessage login = standin::LoginEnvelope("alice", "alice-pw");
      clear(login);
      return login;
    };
  };
  const std::vector<std::vector<std::string>> roleSets = {
      {"signalling"}, {"signalling", "db"}, {"signalling", "imstatus"}, {"signalling", "db", "imstatus"}};
  // Two results are told apart. 4 stands for credentials that don't fit: an unknown account, a
  // wrong or empty password, or a guest who claims a registered user's id. 5 is given for a login
  // that lacks a field, among them the password: empty and absent differ.
  const std::vector<Case> logins = {
      {"unknown account", [] { return standin::LoginEnvelope("mallory", "mallory-pw"); }, 4},
      {"wrong password", [] { return standin::LoginEnvelope("alice", "bob-pw"); }, 4},
      {"empty password", [] { return standin::LoginEnvelope("alice", ""); }, 4},
      {"guest as a registered user's id", [] { return standin::LoginEnvelope("eve", "", true, kAlice); }, 4},
      {"no business type", missing([](QuarvMessage& m) { m.clear_ebusinesstype(); }), 5},
      {"no UE type",
       missing([](QuarvMessage& m) { m.mutable_mloginmsg()->mutable_muserbasemsg()->clear_euetype(); }), 5},
      {"no account type",
       missing([](QuarvMessage& m) { m.mutable_mloginmsg()->mutable_muserbasemsg()->clear_eaccounttype(); }),
       5},
      {"no password",
       missing([](QuarvMessage& m) { m.mutable_mloginmsg()->mutable_muserbasemsg()->clear_spassword(); }), 5},
      {"no account",
       missing([](QuarvMessage& m) { m.mutable_mloginmsg()->mutable_muserbasemsg()->clear_saccount(); }), 5},
  };
  // Four role sets with nine logins each, one server per set. The beat right after the answer must
  // be the next frame, so a refused login brings no media configuration, and the session list is
  // still empty after each of the 36.
  for (const auto& roles : roleSets) {
    StandinProcess server(roles);
    ASSERT_TRUE(server.Ready());
    std::string names;
    for (const std::string& role : roles) names += " " + role;
    for (const Case& c : logins) {
      SCOPED_TRACE(std::string(c.what) + " with" + names);
      FramedSocket socket(server.Port("signalling"));
      const QuarvMessage answer = SendLogin(socket, c.login());
      EXPECT_EQ(answer.etype(), EMESSAGETYPE_LOGIN);
      EXPECT_EQ(answer.eresult(), c.result);
      EXPECT_FALSE(answer.mloginmsg().muserbasemsg().has_nuserid());
      EXPECT_FALSE(answer.mloginmsg().has_sdbid());
      ExpectQuiet(socket, SignallingBeat());  // no media configuration
      EXPECT_TRUE(server.Command({{"cmd", "sessions"}})["sessions"].Items().empty());
    }
  }

  StandinProcess server({"signalling", "db", "imstatus"});
  ASSERT_TRUE(server.Ready());
  FramedSocket alice(server.Port("signalling"));
  FramedSocket bob(server.Port("signalling"));
  ASSERT_EQ(Login(alice, "alice", "alice-pw").eresult(), QUARV_SUCCESS);
  ASSERT_EQ(Login(bob, "bob", "bob-pw").eresult(), QUARV_SUCCESS);

  // Channels that speak for a user who is not logged in, or for another
  // user than their first table, and frames of a kind a role does not take.
  struct Channel {
    const char* what;
    const char* role;
    std::function<void(FramedSocket&)> send;
  };
  // Each case gets a socket of its own and ends with it closed by the server. Where a later DB or
  // status frame is at fault, a good apply goes first, so the close can't come from the beginning
  // of the connection. The kind 2 cases send payloads that are valid in kind 1.
  const Channel channels[] = {
      {"DB apply for a user not logged in", "db",
       [](FramedSocket& s) { Apply<MDBMediaMessage>(s, kCarol, {"c"}); }},
      {"DB apply for another user later", "db",
       [](FramedSocket& s) {
         Apply<MDBMediaMessage>(s, kAlice, {"a"});
         Apply<MDBMediaMessage>(s, kBob, {"b"});
       }},
      {"status apply for a user not logged in", "imstatus",
       [](FramedSocket& s) { Apply<MIMTransMessage>(s, kCarol, {std::to_string(kBob)}); }},
      {"status apply for another user later", "imstatus",
       [](FramedSocket& s) {
         Apply<MIMTransMessage>(s, kAlice, {std::to_string(kBob)});
         Apply<MIMTransMessage>(s, kBob, {std::to_string(kAlice)});
       }},
      {"signalling frame of kind 2", "signalling",
       [](FramedSocket& s) { s.Send(palvo::proto::MakeHeartbeat().SerializePartialAsString(), 2); }},
      {"DB frame of kind 2", "db",
       [](FramedSocket& s) {
         Apply<MDBMediaMessage>(s, kAlice, {"a"});
         s.Send(DbBeat(), 2);
       }},
      {"status frame of kind 2", "imstatus",
       [](FramedSocket& s) {
         Apply<MIMTransMessage>(s, kAlice, {std::to_string(kBob)});
         s.Send(StatusBeat(), 2);
       }},
  };
  for (const Channel& c : channels) {
    SCOPED_TRACE(c.what);
    FramedSocket socket(server.Port(c.role));
    c.send(socket);
    EXPECT_TRUE(socket.ClosedByPeer());
  }

  // A data operation from a user it does not name, or an answer from its
  // own inviter, reaches nobody.
  QuarvMessage offer = ChatOffer(kCarol, kBob);
  // First alice sends an offer that names carol as its source. Then the source becomes alice and
  // the answer flag is set, so she answers an invitation of which she is herself the inviter. Her
  // beat is checked before bob's, so both envelopes have been handled when bob's socket is found
  // quiet.
  alice.Send(offer.SerializePartialAsString());
  offer.mutable_mdataopermsg()->mutable_msrcusermediamsg()->set_nuserid(kAlice);
  offer.mutable_mdataopermsg()->set_binviteresult(true);
  alice.Send(offer.SerializePartialAsString());
  ExpectQuiet(alice, SignallingBeat());
  ExpectQuiet(bob, SignallingBeat());
}

// The IM roles with the Directory: logins, relays between users and the
// database answers that keep the friend round trips finite.
class StandinIm : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_server.Ready()); }

  // A signalling connection of the user, kept open for the test.
  FramedSocket& LoggedIn(const std::string& account) {
    m_sessions.push_back(std::make_unique<FramedSocket>(m_server.Port("signalling")));
    EXPECT_EQ(Login(*m_sessions.back(), account, account + "-pw").eresult(), QUARV_SUCCESS) << account;
    return *m_sessions.back();
  }

  // The user's DB channel, past its four lists at apply.
  std::unique_ptr<FramedSocket> DbChannel(std::int64_t user) {
    // Reads the five reports before it hands the channel over, so the caller's next read is the
    // answer to the caller's own request. The user must be logged in already, or the channel is
    // closed and the reads find nothing.
    auto db = std::make_unique<FramedSocket>(m_server.Port("db"));
    Apply<MDBMediaMessage>(*db, user, {"db"});
    for (int list = 0; list < kReportLists; ++list) Next<MDBMediaMessage>(*db);
    return db;
  }
  // Asks for the offline messages.
  static void AskOffline(FramedSocket& db) {
    // The answer comes in several frames: first what was kept for the user, then an offline chat
    // message with its end flag, then EDBMSGTYPE_OFFLINEEND. Callers must read up to that last one
    // before they ask again.
    MDBMediaMessage offline;
    offline.set_edbmessagetype(EDBMSGTYPE_OFFLINENOTIFY);
    db.Send(offline.SerializePartialAsString());
  }

  StandinProcess m_server{{"signalling", "db", "imstatus"}};
  std::vector<std::unique_ptr<FramedSocket>> m_sessions;
};

TEST_F(StandinIm, DatasetAccountsLogInWithTheirOwnPasswordAndId) {
  FramedSocket wrong(m_server.Port("signalling"));
  const QuarvMessage refused = Login(wrong, "alice", "bob-pw");
  EXPECT_EQ(refused.eresult(), ERESULTCODE_FAILURE_IMLOGIN);
  EXPECT_FALSE(refused.mloginmsg().muserbasemsg().has_nuserid());

  FramedSocket right(m_server.Port("signalling"));
  // SendLogin returns the login answer and leaves the media configuration to be read, whereas a
  // socket that logged in through Login is quiet afterwards. This test looks at the configuration,
  // so it takes the former.
  const QuarvMessage accepted = SendLogin(right, standin::LoginEnvelope("alice", "alice-pw"));
  EXPECT_EQ(accepted.eresult(), QUARV_SUCCESS);
  EXPECT_EQ(accepted.mloginmsg().muserbasemsg().nuserid(), kAlice);
  EXPECT_EQ(accepted.mloginmsg().muserbasemsg().snickname(), "Alice");
  EXPECT_FALSE(accepted.mloginmsg().muserbasemsg().has_spassword());
  // The media configuration names the other roles that run.
  const auto config = Next<QuarvMessage>(right);
  ASSERT_EQ(config.etype(), EMESSAGETYPE_GETMEDIACONFIG);
  std::map<int, int> ports;
  for (const auto& entry : config.mgetmediaconfigmsg().mmediaconfigmsglist())
    ports[entry.emediatype()] = entry.mipaddrmsglist(0).nport();
  // Keys are media types: 7 for the database and 8 for the status role, with the ports the process
  // really has. The signalling role isn't listed; the client is connected to it already.
  EXPECT_EQ(ports, (std::map<int, int>{{7, m_server.Port("db")}, {8, m_server.Port("imstatus")}}));
  const auto sessions = m_server.Command({{"cmd", "sessions"}})["sessions"].Items();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]["user_id"].Int(), kAlice);
  // A record entry added with its URL bases; a URL that is no text is refused.
  const Object record{{"type", 18},
                      {"port", 1935},
                      {"rtmp_url", "rtmp://127.0.0.1:1935/live/"},
                      {"vod_url", "http://127.0.0.1:8080/vod/play.html?file="},
                      {"live_url", "http://127.0.0.1:8080/live/"}};
  // Adds an entry of type 18 to what later logins are told. The refused second command has a
  // number where a URL belongs; the count of 3 for bob, two running roles and one record entry,
  // shows that none of it was kept. The first role's entry has no rtmp URL at all, not an empty
  // one.
  ASSERT_TRUE(m_server
                  .Command({{"cmd", "set"},
                            {"role", "signalling"},
                            {"media_config_add", standin::json::Array{record}}})["ok"]
                  .Bool());
  EXPECT_FALSE(m_server
                   .Command({{"cmd", "set"},
                             {"role", "signalling"},
                             {"media_config_add",
                              standin::json::Array{Object{{"type", 18}, {"port", 1}, {"vod_url", 5}}}}})["ok"]
                   .Bool());
  FramedSocket second(m_server.Port("signalling"));
  ASSERT_EQ(SendLogin(second, standin::LoginEnvelope("bob", "bob-pw")).eresult(), QUARV_SUCCESS);
  const auto withRecord = Next<QuarvMessage>(second).mgetmediaconfigmsg();
  ASSERT_EQ(withRecord.mmediaconfigmsglist_size(), 3);
  const MIpAddrMessage& recordAddress = withRecord.mmediaconfigmsglist(2).mipaddrmsglist(0);
  EXPECT_EQ(withRecord.mmediaconfigmsglist(2).emediatype(), EMEDIATYPE_RECORD);
  EXPECT_EQ(recordAddress.srtmpurl(), "rtmp://127.0.0.1:1935/live/");
  EXPECT_EQ(recordAddress.svodurl(), "http://127.0.0.1:8080/vod/play.html?file=");
  EXPECT_EQ(recordAddress.slivebroadcasturl(), "http://127.0.0.1:8080/live/");
  EXPECT_FALSE(withRecord.mmediaconfigmsglist(0).mipaddrmsglist(0).has_srtmpurl());

  // A dataset of the test's own replaces the built-in one; a bad one is refused.
  ASSERT_TRUE(
      m_server
          .Command({{"cmd", "dataset"},
                    {"data", Object{{"users", standin::json::Array{Object{{"account", "erin"},
                                                                          {"password", "pw"},
                                                                          {"id", 77},
                                                                          {"dbid", "erin-db"}}}}}}})["ok"]
          .Bool());
  EXPECT_FALSE(
      m_server
          .Command({{"cmd", "dataset"}, {"data", Object{{"users", standin::json::Array{Object{}}}}}})["ok"]
          .Bool());
  // Erin logs in after the refused dataset, whose user has no account, so a bad dataset leaves the
  // good one in force. Her id 77 and the DB id "erin-db" are those of the entry given.
  FramedSocket erin(m_server.Port("signalling"));
  const QuarvMessage erinAnswer = Login(erin, "erin", "pw");
  EXPECT_EQ(erinAnswer.mloginmsg().muserbasemsg().nuserid(), 77);
  EXPECT_EQ(erinAnswer.mloginmsg().sdbid(), "erin-db");
}

// --dataset loads the demo directory in place of the built-in dataset; a
// file that is missing, not JSON or not a dataset stops the program before
// it tells its ports.
TEST(StandinDatasetFile, LoadsTheDemoDirectoryAndRefusesABadFile) {
  // PALVO_SOURCE_DIR must be set: std::string can't be made from the null pointer that getenv
  // returns otherwise. The demo file is read from the source tree, and --dataset is passed as an
  // extra argument of the program.
  const std::string source = std::getenv("PALVO_SOURCE_DIR");
  StandinProcess demo({"signalling"}, {"--dataset", source + "/tests/demo/demo-directory.json"});
  ASSERT_TRUE(demo.Ready());
  FramedSocket wei(demo.Port("signalling"));
  const QuarvMessage answer = Login(wei, "wei", "wei-pw");
  EXPECT_EQ(answer.eresult(), QUARV_SUCCESS);
  EXPECT_EQ(answer.mloginmsg().muserbasemsg().nuserid(), 5000000108);
  EXPECT_EQ(answer.mloginmsg().muserbasemsg().snickname(), "李伟");
  FramedSocket dave(demo.Port("signalling"));
  EXPECT_EQ(Login(dave, "dave", "dave-pw").mloginmsg().muserbasemsg().snickname(), "Dave Zhang");

  const std::string folder = ::testing::TempDir();
  const std::pair<const char*, const char*> bad[] = {{"not-json.json", "{\"users\": ["},
                                                     {"not-object.json", "[]"},
                                                     {"no-account.json", "{\"users\": [{}]}"}};
  // missing.json is not written here; the others hold a cut-off text, an array where an object is
  // due, and a user without an account. Each gets a process of its own that must not become ready,
  // so a mistake in a dataset shows at the start and not at the first login.
  std::vector<std::string> files = {folder + "/missing.json"};
  for (const auto& [name, text] : bad) {
    files.push_back(folder + "/" + name);
    std::ofstream(files.back()) << text;
  }
  for (const std::string& file : files) {
    StandinProcess refused({"signalling"}, {"--dataset", file});
    EXPECT_FALSE(refused.Ready()) << file;
  }
}

// A login answer carries every field of its kind, each user's own.
TEST_F(StandinIm, LoginAnswersInFull) {
  struct Case {
    const char* what;
    QuarvMessage login;
    std::int64_t userId;  // 0: a fresh guest id
    const char* account;
    int accountType;
    const char* dbid;  // null: a guest's
  };
  // Two registered users, a guest who leaves the id to the server and one who brings 7700000001.
  // The row with id 0 can't be compared with a fixed id, so the loop checks the range instead:
  // fresh guest ids start at 8000000001, above the other ids in this table.
  const Case cases[] = {
      {"alice", standin::LoginEnvelope("alice", "alice-pw"), kAlice, "alice", EACCOUNTTYPE_REGISTER,
       "db-5000000101"},
      {"bob", standin::LoginEnvelope("bob", "bob-pw"), kBob, "bob", EACCOUNTTYPE_REGISTER, "db-5000000102"},
      {"a guest", standin::LoginEnvelope("Visitor", "", true), 0, "Visitor", EACCOUNTTYPE_ANONYMOUS, nullptr},
      {"a guest with its id", standin::LoginEnvelope("Guest 7", "", true, 7700000001), 7700000001, "Guest 7",
       EACCOUNTTYPE_ANONYMOUS, nullptr},
  };
  std::set<std::string> connectIds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FramedSocket socket(m_server.Port("signalling"));
    const QuarvMessage answer = SendLogin(socket, c.login);
    ASSERT_EQ(answer.eresult(), QUARV_SUCCESS);
    const MLoginMessage& login = answer.mloginmsg();
    const MUserBaseMessage& user = login.muserbasemsg();
    EXPECT_EQ(login.eloginopertype(), ELOGINOPERTYPE_LOGIN);
    if (c.userId != 0) {
      EXPECT_EQ(user.nuserid(), c.userId);
    } else {
      EXPECT_GE(user.nuserid(), 8000000001);  // a guest's own
    }
    EXPECT_EQ(user.saccount(), c.account);
    EXPECT_EQ(user.nserverid(), standin::Directory::kServerId);
    EXPECT_EQ(user.euetype(), EUETYPE_PC);
    // An unset enum reads as its default, so the equality below could pass for a field that was
    // never sent; the has_ check rules that out.
    EXPECT_TRUE(user.has_eaccounttype());
    EXPECT_EQ(user.eaccounttype(), c.accountType);
    EXPECT_FALSE(login.suserconnectid().empty());
    EXPECT_TRUE(connectIds.insert(login.suserconnectid()).second);
    EXPECT_GT(login.nservertime(), 0);
    // A guest has no DB id in the table, so it is derived: "guest-" and the id the answer gave,
    // such as guest-7700000001. Box ids are checked for registered users alone: their own box has
    // their user id, the company's 100.
    EXPECT_EQ(login.sdbid(), c.dbid ? std::string(c.dbid) : "guest-" + std::to_string(user.nuserid()));
    if (c.dbid != nullptr) {
      // The boxes as the box store numbers them: own by user id, company by
      // the top-level public group.
      EXPECT_EQ(user.nuserboxid(), c.userId);
      EXPECT_EQ(user.norgboxid(), 100);
    }
    EXPECT_EQ(login.norgid(), 100);
    EXPECT_EQ(login.norgimnum(), 4);
    ASSERT_EQ(login.mgwipaddrmsglist_size(), 1);
    EXPECT_EQ(login.mgwipaddrmsglist(0).sip(), "127.0.0.1");
  }
}

TEST_F(StandinIm, EnvelopesTravelBetweenLoggedInUsers) {
  FramedSocket& alice = LoggedIn("alice");
  FramedSocket& bob = LoggedIn("bob");
  FramedSocket& carol = LoggedIn("carol");

  // An invitation to a user who needs no authentication arrives accepted,
  // with the inviter the server knows, whatever the envelope claimed.
  QuarvMessage invite = palvo::proto::MakeEnvelope(EMESSAGETYPE_MANAGERFRIENDS, BT_IM);
  MManagerFriendsMessage* m = invite.mutable_mmanagerfriendsmsg();
  m->set_emgropertype(EMGROPERTYPE_ADD);
  // Bob's name is a false claim: alice sends the envelope. The relayed copy must name alice, taken
  // from her session, and bob stays quiet at the end.
  m->mutable_msrcuserbasemsg()->set_nuserid(kBob);
  m->mutable_mdstuserbasemsg()->set_nuserid(kCarol);
  alice.Send(invite.SerializePartialAsString());
  const auto relayed = Next<QuarvMessage>(carol);
  ASSERT_EQ(relayed.etype(), EMESSAGETYPE_MANAGERFRIENDS);
  EXPECT_EQ(relayed.mmanagerfriendsmsg().msrcuserbasemsg().nuserid(), kAlice);
  EXPECT_TRUE(relayed.mmanagerfriendsmsg().binviteresult());
  ExpectQuiet(bob, SignallingBeat());

  // A data operation goes to the users it names; an acceptance also opens
  // the session on both sides.
  QuarvMessage offer = ChatOffer(kAlice, kBob);
  alice.Send(offer.SerializePartialAsString());
  EXPECT_EQ(Next<QuarvMessage>(bob).mdataopermsg().emediaopertype(), EMEDIAOPER_INVITE);
  // Bob returns alice's offer with the flag set, source still alice. She gets two frames in this
  // order, the answer and then EMEDIAOPER_OPEN, and bob gets the open alone. Carol isn't named and
  // stays quiet.
  offer.mutable_mdataopermsg()->set_binviteresult(true);
  bob.Send(offer.SerializePartialAsString());
  const auto answer = Next<QuarvMessage>(alice);
  EXPECT_TRUE(answer.mdataopermsg().binviteresult());
  EXPECT_EQ(Next<QuarvMessage>(alice).mdataopermsg().emediaopertype(), EMEDIAOPER_OPEN);
  EXPECT_EQ(Next<QuarvMessage>(bob).mdataopermsg().emediaopertype(), EMEDIAOPER_OPEN);
  ExpectQuiet(carol, SignallingBeat());
}

// An answer is relayed only to an invitation of its source that waits for
// its one addressee, the answerer, and only once: alice cannot make carol
// appear to accept an invitation of bob's that never was, and no open
// follows. Friend answers likewise.
TEST_F(StandinIm, AnswersGoOnlyToTheirOwnWaitingInvitation) {
  FramedSocket& alice = LoggedIn("alice");
  FramedSocket& bob = LoggedIn("bob");
  FramedSocket& carol = LoggedIn("carol");
  // Builds an acceptance in the name of the answerers, not of whoever sends it; the sender is the
  // socket it goes out on. The first answerer comes with ChatOffer and forms the media id, the
  // others are added as further addressees.
  auto answer = [](std::int64_t inviter, std::vector<std::int64_t> answerers) {
    QuarvMessage m = ChatOffer(inviter, answerers.front());
    for (std::size_t i = 1; i < answerers.size(); ++i)
      m.mutable_mdataopermsg()->add_mdstusermediamsglist()->set_nuserid(answerers[i]);
    m.mutable_mdataopermsg()->set_binviteresult(true);
    return m.SerializePartialAsString();
  };
  // No invitation of bob's: alice's answer in her name and in carol's.
  alice.Send(answer(kBob, {kAlice}));
  alice.Send(answer(kBob, {kAlice, kCarol}));
  alice.Send(answer(kBob, {kCarol}));
  // bob invites carol: only carol may answer it, once.
  bob.Send(ChatOffer(kBob, kCarol).SerializePartialAsString());
  EXPECT_EQ(Next<QuarvMessage>(carol).mdataopermsg().emediaopertype(), EMEDIAOPER_INVITE);
  // Alice tries again now that an invitation waits, once for carol alone and once with herself
  // added. The invitation must survive both: carol's own answer is still relayed and opens the
  // session on both sides. Her second one meets no waiting invitation and goes nowhere.
  alice.Send(answer(kBob, {kCarol}));
  alice.Send(answer(kBob, {kAlice, kCarol}));
  carol.Send(answer(kBob, {kCarol}));
  const QuarvMessage accepted = Next<QuarvMessage>(bob);
  EXPECT_TRUE(accepted.mdataopermsg().binviteresult());
  EXPECT_EQ(accepted.mdataopermsg().mdstusermediamsglist(0).nuserid(), kCarol);
  EXPECT_EQ(Next<QuarvMessage>(bob).mdataopermsg().emediaopertype(), EMEDIAOPER_OPEN);
  EXPECT_EQ(Next<QuarvMessage>(carol).mdataopermsg().emediaopertype(), EMEDIAOPER_OPEN);
  carol.Send(answer(kBob, {kCarol}));
  ExpectQuiet(bob, SignallingBeat());
  ExpectQuiet(carol, SignallingBeat());
  ExpectQuiet(alice, SignallingBeat());

  // A friend answer from carol to bob, who never invited her.
  QuarvMessage friendAnswer = palvo::proto::MakeEnvelope(EMESSAGETYPE_MANAGERFRIENDS, BT_IM);
  MManagerFriendsMessage* m = friendAnswer.mutable_mmanagerfriendsmsg();
  m->set_emgropertype(EMGROPERTYPE_ADD);
  m->mutable_msrcuserbasemsg()->set_nuserid(kBob);
  m->mutable_mdstuserbasemsg()->set_nuserid(kCarol);
  m->set_binviteresult(true);
  carol.Send(friendAnswer.SerializePartialAsString());
  ExpectQuiet(bob, SignallingBeat());
}

// An invitation to a user who is not logged in waits for the user's next
// offline messages, once; the user's later session gets it.
TEST_F(StandinIm, FriendInvitationsWaitForAnInviteeWhoIsNotLoggedIn) {
  FramedSocket& alice = LoggedIn("alice");
  {
    // Bob's earlier session has ended.
    FramedSocket earlier(m_server.Port("signalling"));
    ASSERT_EQ(Login(earlier, "bob", "bob-pw").eresult(), QUARV_SUCCESS);
  }
  // The earlier socket is closed by its destructor, but the server notices in its own time.
  // Waiting until one open connection is left, alice's, makes sure that bob counts as not logged
  // in; otherwise the invitation could go to the ended session.
  ASSERT_TRUE(m_server.WaitConnections("signalling", [](const auto& all) {
    int open = 0;
    for (const auto& c : all) open += c.open ? 1 : 0;
    return open == 1;
  }));
  QuarvMessage invite = palvo::proto::MakeEnvelope(EMESSAGETYPE_MANAGERFRIENDS, BT_IM);
  MManagerFriendsMessage* m = invite.mutable_mmanagerfriendsmsg();
  m->set_emgropertype(EMGROPERTYPE_ADD);
  m->mutable_msrcuserbasemsg()->set_nuserid(kAlice);
  m->mutable_mdstuserbasemsg()->set_nuserid(kBob);
  m->set_saddinfo("hello bob");
  alice.Send(invite.SerializePartialAsString());
  ExpectQuiet(alice, SignallingBeat());

  LoggedIn("bob");
  const std::unique_ptr<FramedSocket> db = DbChannel(kBob);
  FramedSocket& bob = *db;
  // Round 0 gets the kept invitation and then the two end messages, round 1 the end messages
  // alone: handing the invitation out uses it up. It arrives without bInviteResult, unlike the one
  // carol gets in the envelope test, so bob still has to decide.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    AskOffline(bob);
    MDBMediaMessage next = Next<MDBMediaMessage>(bob);
    if (round == 0) {
      ASSERT_EQ(next.edbmessagetype(), EDBMSGTYPE_MANAGERFRIENDS);
      const MManagerFriendsMessage& kept = next.mmanagerfriendsmsg();
      EXPECT_EQ(kept.msrcuserbasemsg().nuserid(), kAlice);
      EXPECT_EQ(kept.mdstuserbasemsg().nuserid(), kBob);
      EXPECT_EQ(kept.saddinfo(), "hello bob");
      EXPECT_FALSE(kept.has_binviteresult());
      next = Next<MDBMediaMessage>(bob);
    }
    ASSERT_EQ(next.edbmessagetype(), EDBMSGTYPE_OFFLINECHAT);
    EXPECT_TRUE(next.mofflinechatmsg().bofflineend());
    EXPECT_EQ(Next<MDBMediaMessage>(bob).edbmessagetype(), EDBMSGTYPE_OFFLINEEND);
  }
}

TEST_F(StandinIm, StatusIsRelayedToSubscribersOnlyAboutTheSender) {
  LoggedIn("alice");
  LoggedIn("bob");
  LoggedIn("carol");
  FramedSocket alice(m_server.Port("imstatus"));
  FramedSocket bob(m_server.Port("imstatus"));
  // Alice subscribes to herself and bob, bob to himself; media ids here are user ids written as
  // text. The wait below lets both applies in before bob sends, so alice gets the status by relay
  // and not as a late subscriber.
  Apply<MIMTransMessage>(alice, kAlice, {std::to_string(kAlice), std::to_string(kBob)});
  Apply<MIMTransMessage>(bob, kBob, {std::to_string(kBob)});
  ASSERT_TRUE(m_server.WaitConnections("imstatus", [&](const std::vector<standin::ConnectionInfo>& all) {
    return all.size() == 2 && all[0].frames == 1 && all[1].frames == 1;
  }));

  MIMTransMessage status;
  status.set_eimtype(IMDATATYPE_STATUS);
  status.set_nuserid(kBob);
  status.mutable_mimstatusdesc()->set_nstatus(3);
  bob.Send(status.SerializePartialAsString());
  EXPECT_EQ(Next<MIMTransMessage>(alice).mimstatusdesc().nstatus(), 3);

  // Nobody speaks for another user.
  MIMTransMessage spoof = status;
  spoof.set_nuserid(kCarol);
  bob.Send(spoof.SerializePartialAsString());
  ExpectQuiet(bob, StatusBeat());  // the spoof was handled
  ExpectQuiet(alice, StatusBeat());

  // A late subscriber learns the status at once; a heartbeat is answered.
  FramedSocket carol(m_server.Port("imstatus"));
  Apply<MIMTransMessage>(carol, kCarol, {std::to_string(kBob)});
  // Status 3 was sent before carol connected, so the role keeps a user's last status for later
  // subscribers. She reads it without having asked for more than the subscription.
  const auto late = Next<MIMTransMessage>(carol);
  EXPECT_EQ(late.nuserid(), kBob);
  EXPECT_EQ(late.mimstatusdesc().nstatus(), 3);
  MIMTransMessage beat;
  beat.set_bheartbeat(true);
  carol.Send(beat.SerializePartialAsString());
  EXPECT_TRUE(Next<MIMTransMessage>(carol).bheartbeat());

  // A message addressed to one user goes to that user alone.
  MIMTransMessage direct;
  // nDstUserID turns the relay into a delivery: carol gets the message and alice doesn't, though
  // both subscribe to bob.
  direct.set_eimtype(IMDATATYPE_APPSHARE);
  direct.set_nuserid(kBob);
  direct.set_ndstuserid(kCarol);
  bob.Send(direct.SerializePartialAsString());
  EXPECT_EQ(Next<MIMTransMessage>(carol).eimtype(), IMDATATYPE_APPSHARE);
  ExpectQuiet(alice, StatusBeat());

  // bob goes: his subscribers get a leave notice.
  bob.Close();
  for (FramedSocket* watcher : {&alice, &carol}) {
    const auto leave = Next<MIMTransMessage>(*watcher);
    EXPECT_EQ(leave.eimtype(), IMDATATYPE_LEAVE);
    EXPECT_EQ(leave.nuserid(), kBob);
  }
}

TEST_F(StandinIm, FriendRoundTripsEndAndMakeFriends) {
  // Two users with empty friend groups; bob needs authentication.
  using standin::json::Array;
  ASSERT_TRUE(
      m_server
          .Command(
              {{"cmd", "dataset"},
               {"data",
                Object{
                    {"users",
                     Array{
                         Object{
                             {"account", "alice"}, {"password", "alice-pw"}, {"id", kAlice}, {"authtype", 1}},
                         Object{{"account", "bob"}, {"password", "bob-pw"}, {"id", kBob}, {"authtype", 1}}}},
                    {"friend_groups",
                     Object{{std::to_string(kAlice), Array{Object{{"id", 1}, {"name", "Default"}}}},
                            {std::to_string(kBob), Array{Object{{"id", 2}, {"name", "Default"}}}}}}}}})["ok"]
          .Bool());
  // Both users have authtype 1, which shows up below as EAUTHTYPE_NEEDAUTH, and one empty friend
  // group each: id 1 for alice, id 2 for bob. With ids that differ, the last check can tell whose
  // group alice was put into. The logins come after the dataset because it replaces the accounts.
  LoggedIn("alice");
  LoggedIn("bob");
  FramedSocket alice(m_server.Port("db"));
  FramedSocket bob(m_server.Port("db"));
  for (auto [socket, user] : {std::pair{&alice, kAlice}, std::pair{&bob, kBob}}) {
    Apply<MDBMediaMessage>(*socket, user, {"db"});
    for (int list = 0; list < kReportLists; ++list)
      EXPECT_EQ(Next<MDBMediaMessage>(*socket).edbmessagetype(), EDBMSGTYPE_GROUPOPER);
  }

  // alice's invitation request is answered with the invitee as the server knows them.
  MDBMediaMessage request;
  request.set_edbmessagetype(EDBMSGTYPE_MANAGERFRIENDS);
  MManagerFriendsMessage* m = request.mutable_mmanagerfriendsmsg();
  m->set_emgropertype(EMGROPERTYPE_ADD);
  m->mutable_msrcuserbasemsg()->set_nuserid(kAlice);
  m->mutable_mdstuserbasemsg()->set_nuserid(kBob);
  m->set_nsrcgroupid(1);
  alice.Send(request.SerializePartialAsString());
  const auto invitee = Next<MDBMediaMessage>(alice).mmanagerfriendsmsg().mdstuserbasemsg();
  EXPECT_EQ(invitee.eauthtype(), EAUTHTYPE_NEEDAUTH);
  EXPECT_EQ(invitee.saccount(), "bob");

  // bob's acceptance is answered once (his client relays it); alice's copy
  // of the handled answer is not answered.
  m->set_binviteresult(true);
  // The request object is reused: set to accepted, it is still alice's invitation with source
  // alice, group 1 on her side and 2 on bob's. Bob's copy is acted on. Alice's identical copy has
  // to stay unanswered, because an answer that her client relayed in turn could keep the exchange
  // going without end.
  m->set_ndstgroupid(2);
  m->mutable_mdstuserbasemsg()->set_eauthtype(EAUTHTYPE_NEEDAUTH);
  bob.Send(request.SerializePartialAsString());
  EXPECT_TRUE(Next<MDBMediaMessage>(bob).mmanagerfriendsmsg().binviteresult());
  alice.Send(request.SerializePartialAsString());
  ExpectQuiet(alice, DbBeat());

  // They are friends now, each in the chosen group.
  MDBMediaMessage members;
  members.set_edbmessagetype(EDBMSGTYPE_GETGROUPMEMBER);
  members.mutable_mgroupmembermsg()->set_egetgroupmemberopertype(EGETGROUPMEMBEROPERTYPE_FRIENDS);
  members.mutable_mgroupmembermsg()->mutable_mgetfriendsgroupmembermsg()->set_ngroupid(2);
  bob.Send(members.SerializePartialAsString());
  const auto list = Next<MDBMediaMessage>(bob).mgroupmembermsg().mgetfriendsgroupmembermsg();
  ASSERT_EQ(list.mfrienduserbaseinfolist_size(), 1);
  EXPECT_EQ(list.mfrienduserbaseinfolist(0).muserbasemsg().nuserid(), kAlice);
}

TEST_F(StandinIm, OfflineFilesWaitForTheAddresseeOrGoAtOnce) {
  LoggedIn("alice");
  LoggedIn("bob");
  // Bob has a signalling session but no DB channel yet, and for offline files the DB channel is
  // what counts as connected. Alice opens hers and reads off the reports.
  FramedSocket alice(m_server.Port("db"));
  Apply<MDBMediaMessage>(alice, kAlice, {"db"});
  for (int list = 0; list < kReportLists; ++list) Next<MDBMediaMessage>(alice);
  auto notice = [](const std::string& fileId) {
    MDBMediaMessage request;
    request.set_edbmessagetype(EDBMSGTYPE_OFFLINEFILE);
    request.mutable_mofflinefilemsg()->set_nsrcuserid(kCarol);  // the server says who sent it
    request.mutable_mofflinefilemsg()->set_ndstuserid(kBob);
    request.mutable_mofflinefilemsg()->mutable_mfiledescmsg()->set_sfileid(fileId);
    return request.SerializePartialAsString();
  };

  // Bob is not connected: kept, and not answered.
  alice.Send(notice("f-1"));
  ExpectQuiet(alice, DbBeat());

  // Bob's offline messages bring it, once.
  const std::unique_ptr<FramedSocket> db = DbChannel(kBob);
  FramedSocket& bob = *db;
  for (int round = 0; round < 2; ++round) {
    AskOffline(bob);
    MDBMediaMessage next = Next<MDBMediaMessage>(bob);
    if (round == 0) {
      ASSERT_EQ(next.edbmessagetype(), EDBMSGTYPE_OFFLINEFILE);
      EXPECT_EQ(next.mofflinefilemsg().nsrcuserid(), kAlice);
      EXPECT_EQ(next.mofflinefilemsg().ndstuserid(), kBob);
      EXPECT_EQ(next.mofflinefilemsg().mfiledescmsg().sfileid(), "f-1");
      next = Next<MDBMediaMessage>(bob);
    }
    // The offline chat's end marker, then the end of everything offline.
    ASSERT_EQ(next.edbmessagetype(), EDBMSGTYPE_OFFLINECHAT);
    EXPECT_TRUE(next.mofflinechatmsg().bofflineend());
    next = Next<MDBMediaMessage>(bob);
    EXPECT_EQ(next.edbmessagetype(), EDBMSGTYPE_OFFLINEEND);
  }

  // Now that Bob is connected, the next one goes to him at once.
  alice.Send(notice("f-2"));
  const MDBMediaMessage now = Next<MDBMediaMessage>(bob);
  ASSERT_EQ(now.edbmessagetype(), EDBMSGTYPE_OFFLINEFILE);
  EXPECT_EQ(now.mofflinefilemsg().mfiledescmsg().sfileid(), "f-2");
  ExpectQuiet(alice, DbBeat());
}

// A stand-in with the signalling role and others, alice, bob and carol
// logged in on it, each on a signalling connection of the test's.
class ThreeLoggedIn : public ::testing::Test {
 protected:
  // The role list must hold "signalling", since SetUp logs in on that port. Each fixture derived
  // from this class passes its own roles.
  explicit ThreeLoggedIn(const std::vector<std::string>& roles) : m_server(roles) {}
  void SetUp() override {
    ASSERT_TRUE(m_server.Ready());
    // Sockets are kept by user id, so a test picks a connection by who should speak. They stay
    // open for the whole test, because a session ends with its socket and the user's channels need
    // one. Dave is left out, which makes him the user without a login in the tests below.
    for (auto [account, user] :
         {std::pair{"alice", kAlice}, std::pair{"bob", kBob}, std::pair{"carol", kCarol}}) {
      m_signalling[user] = std::make_unique<FramedSocket>(m_server.Port("signalling"));
      ASSERT_EQ(Login(*m_signalling[user], account, std::string(account) + "-pw").eresult(), QUARV_SUCCESS);
    }
  }

  StandinProcess m_server;
  std::map<std::int64_t, std::unique_ptr<FramedSocket>> m_signalling;
};

// The group roles with the Directory: the database's crowds, discussions
// and crowd files, the group channels, and the group envelopes.
class StandinGroups : public ThreeLoggedIn {
 protected:
  StandinGroups() : ThreeLoggedIn({"signalling", "db", "group"}) {}
  // A DB connection of the user, past its group report.
  std::unique_ptr<FramedSocket> Db(std::int64_t user) {
    auto socket = std::make_unique<FramedSocket>(m_server.Port("db"));
    Apply<MDBMediaMessage>(*socket, user, {"db"});
    for (int list = 0; list < kReportLists; ++list) Next<MDBMediaMessage>(*socket);
    return socket;
  }
  static MDBMediaMessage Manager(EGROUPTYPE type, EGROUPMANAGERTYPE op) {
    MDBMediaMessage request;
    request.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
    request.mutable_mgroupopermsg()->set_egroupopertype(EGROUPOPERTYPE_MANAGER);
    request.mutable_mgroupopermsg()->set_egrouptype(type);
    request.mutable_mgroupopermsg()->mutable_mgroupmanagermsg()->set_egroupmanagertype(op);
    return request;
  }
  // Returns a reference into the request passed in, so it may be used while that request lives.
  // The mutable_ calls create the nested messages if they aren't there yet.
  static MGroupManagerMessage& Of(MDBMediaMessage& request) {
    return *request.mutable_mgroupopermsg()->mutable_mgroupmanagermsg();
  }
  // Just the part that fits the operation is filled in. For GET the mutable_ call looks idle but
  // makes the empty part present in the message; the file id isn't used then.
  static MDBMediaMessage File(EMGROPERTYPE op, std::int64_t group, const std::string& fileId) {
    MDBMediaMessage request;
    request.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
    request.mutable_mgroupopermsg()->set_egroupopertype(EGROUPOPERTYPE_FILE);
    request.mutable_mgroupopermsg()->set_egrouptype(EGROUPTYPE_CROWDGROUP);
    MGroupFileMessage* file = request.mutable_mgroupopermsg()->mutable_mgroupfilemsg();
    file->set_emgropertype(op);
    file->set_ngroupid(group);
    if (op == EMGROPERTYPE_ADD) file->mutable_mgroupaddfilemsg()->mutable_mfiledescmsg()->set_sfileid(fileId);
    if (op == EMGROPERTYPE_DEL) file->mutable_mgroupdelfilemsg()->set_sfileid(fileId);
    if (op == EMGROPERTYPE_GET) file->mutable_mgroupgetfilemsg();
    return request;
  }
  // The members of a crowd (type 3) or discussion (type 5), as the database lists them.
  std::vector<std::int64_t> Members(FramedSocket& db, bool crowd, std::int64_t group) {
    // Crowds and discussions have separate request and answer parts, and the user records sit one
    // level deeper in a crowd's answer. The order is the database's own and callers compare it as
    // it is. One frame is read, so nothing else may be waiting on the channel.
    MDBMediaMessage request;
    request.set_edbmessagetype(EDBMSGTYPE_GETGROUPMEMBER);
    MGetGroupMemberMessage* m = request.mutable_mgroupmembermsg();
    std::vector<std::int64_t> ids;
    if (crowd) {
      m->set_egetgroupmemberopertype(EGETGROUPMEMBEROPERTYPE_CROWD);
      m->mutable_mgetcrowdgroupmembermsg()->set_ngroupid(group);
      db.Send(request.SerializePartialAsString());
      const MDBMediaMessage answer = Next<MDBMediaMessage>(db);
      for (const auto& u : answer.mgroupmembermsg().mgetcrowdgroupmembermsg().mcrowdgroupusermsglist())
        ids.push_back(u.muserbasemsg().nuserid());
    } else {
      m->set_egetgroupmemberopertype(EGETGROUPMEMBEROPERTYPE_DISCUSSION);
      m->mutable_mgetdiscussiongroupmembermsg()->set_ngroupid(group);
      db.Send(request.SerializePartialAsString());
      const MDBMediaMessage answer = Next<MDBMediaMessage>(db);
      for (const auto& u : answer.mgroupmembermsg().mgetdiscussiongroupmembermsg().muserbasemsglist())
        ids.push_back(u.nuserid());
    }
    return ids;
  }
};

// Each step is sent by one user; the answer (or its absence) is checked.
// Only the acting user is heard; the relayed copies of the other side are
// neither acted on nor answered.
TEST_F(StandinGroups, DbKeepsGroupsForTheActingUserOnly) {
  std::map<std::int64_t, std::unique_ptr<FramedSocket>> db;
  for (std::int64_t user : {kAlice, kBob, kCarol}) db[user] = Db(user);
  // Filled in by the checks of the creating steps and read later through captures. This is why a
  // step holds a function and not a finished message: acceptInvite needs the crowd's id, which
  // isn't known until the first step has been answered.
  std::int64_t crowd = 0;       // alice's new crowd
  std::int64_t discussion = 0;  // alice's new discussion
  struct Step {
    const char* what;
    std::int64_t from;
    std::function<MDBMediaMessage()> request;
    // Null: no answer comes.
    std::function<void(const MDBMediaMessage&)> check;
  };
  // "by" is the one who accepts and "inviter" the one who asked, whoever sends the message. The
  // steps use this: carol sends her own acceptance and is answered, and alice then sends the very
  // same message, which is the relayed copy and stays unanswered.
  const auto acceptInvite = [&](std::int64_t by, std::int64_t inviter) {
    MDBMediaMessage r = Manager(EGROUPTYPE_CROWDGROUP, EGROUPMANAGERTYPE_ACCEPTINVITE);
    MAcceptInviteGroupMessage* m = Of(r).mutable_macceptinvitegroupmsg();
    m->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_ngroupid(crowd);
    m->set_nsrcuserid(by);
    m->set_ndstuserid(inviter);
    return r;
  };
  // Accepting and refusing fill different parts: the accept names the applicant in a user message,
  // the refusal by a bare id with a reason. Both concern crowd 600 of the built-in dataset, which
  // alice created.
  const auto decideApply = [](EGROUPMANAGERTYPE op, std::int64_t manager, std::int64_t applicant) {
    MDBMediaMessage r = Manager(EGROUPTYPE_CROWDGROUP, op);
    MCrowdGroupMessage* crowdRecord = op == EGROUPMANAGERTYPE_ACCEPTAPPLY
                                          ? Of(r).mutable_macceptapplygroupmsg()->mutable_mcrowdgroupmsg()
                                          : Of(r).mutable_mrefuseapplygroupmsg()->mutable_mcrowdgroupmsg();
    crowdRecord->mutable_mgroupbasemsg()->set_ngroupid(600);
    if (op == EGROUPMANAGERTYPE_ACCEPTAPPLY) {
      Of(r).mutable_macceptapplygroupmsg()->mutable_msrcuserbasemsg()->set_nuserid(manager);
      Of(r).mutable_macceptapplygroupmsg()->mutable_mdstuserbasemsg()->set_nuserid(applicant);
    } else {
      Of(r).mutable_mrefuseapplygroupmsg()->mutable_msrcuserbasemsg()->set_nuserid(manager);
      Of(r).mutable_mrefuseapplygroupmsg()->set_ndstuserid(applicant);
      Of(r).mutable_mrefuseapplygroupmsg()->set_sreason("full");
    }
    return r;
  };
  const auto applyTo600 = [](std::int64_t applicant) {
    MDBMediaMessage r = Manager(EGROUPTYPE_CROWDGROUP, EGROUPMANAGERTYPE_APPLY);
    Of(r).mutable_mapplygroupmsg()->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_ngroupid(600);
    Of(r).mutable_mapplygroupmsg()->mutable_muserbasemsg()->set_nuserid(applicant);
    Of(r).mutable_mapplygroupmsg()->set_saddinfo("let me in");
    return r;
  };
  // A running story, so the steps can't be reordered: carol's application must wait before alice
  // accepts it, and bob has to leave 600 before his file is refused. A null check means silence.
  // Accepting an invitation that never was is answered all the same, with bResult false.
  const Step steps[] = {
      {"alice creates a crowd inviting carol", kAlice,
       [] {
         MDBMediaMessage r = Manager(EGROUPTYPE_CROWDGROUP, EGROUPMANAGERTYPE_CREATE);
         MCreateGroupMessage* m = Of(r).mutable_mcreategroupmsg();
         m->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_sname("Team");
         m->set_nsrcuserid(kAlice);
         m->add_ndstuseridlist(kCarol);
         return r;
       },
       [&](const MDBMediaMessage& a) {
         const MCreateGroupMessage& m = a.mgroupopermsg().mgroupmanagermsg().mcreategroupmsg();
         EXPECT_EQ(m.bresult(), 1);
         // New crowd ids start at 900000, away from the dataset's 600. The request gave just a
         // name and user ids; the creator's nickname is filled in by the database.
         crowd = m.mcrowdgroupmsg().mgroupbasemsg().ngroupid();
         EXPECT_GE(crowd, 900000);
         EXPECT_EQ(m.mcrowdgroupmsg().mgroupbasemsg().mcreateuserbasemsg().snickname(), "Alice");
       }},
      {"bob claims to create for alice", kBob,
       [] {
         MDBMediaMessage r = Manager(EGROUPTYPE_CROWDGROUP, EGROUPMANAGERTYPE_CREATE);
         Of(r).mutable_mcreategroupmsg()->set_nsrcuserid(kAlice);
         return r;
       },
       nullptr},
      {"bob accepts an invitation he never had", kBob, [&] { return acceptInvite(kBob, kAlice); },
       [](const MDBMediaMessage& a) {
         EXPECT_FALSE(a.mgroupopermsg().mgroupmanagermsg().macceptinvitegroupmsg().bresult());
       }},
      {"carol accepts alice's invitation", kCarol, [&] { return acceptInvite(kCarol, kAlice); },
       [&](const MDBMediaMessage& a) {
         const MAcceptInviteGroupMessage& m = a.mgroupopermsg().mgroupmanagermsg().macceptinvitegroupmsg();
         EXPECT_TRUE(m.bresult());
         EXPECT_EQ(m.mcrowdgroupmsg().mgroupbasemsg().sname(), "Team");
       }},
      {"alice relays carol's acceptance", kAlice, [&] { return acceptInvite(kCarol, kAlice); }, nullptr},
      {"bob invites dave into 600", kBob,
       [] {
         MDBMediaMessage r = Manager(EGROUPTYPE_CROWDGROUP, EGROUPMANAGERTYPE_INVITE);
         MInviteGroupMessage* m = Of(r).mutable_minvitegroupmsg();
         m->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_ngroupid(600);
         m->set_nsrcuserid(kBob);
         m->add_mdstuserbasemsglist()->set_nuserid(kDave);
         return r;
       },
       [](const MDBMediaMessage& a) {
         const MInviteGroupMessage& m = a.mgroupopermsg().mgroupmanagermsg().minvitegroupmsg();
         EXPECT_EQ(m.mcrowdgroupmsg().mgroupbasemsg().sname(), "Lunch");
         ASSERT_EQ(m.mdstuserbasemsglist_size(), 1);
         EXPECT_EQ(m.mdstuserbasemsglist(0).snickname(), "Dave");
       }},
      {"carol applies to crowd 600", kCarol, [&] { return applyTo600(kCarol); },
       [](const MDBMediaMessage& a) {
         const MApplyGroupMessage& m = a.mgroupopermsg().mgroupmanagermsg().mapplygroupmsg();
         EXPECT_TRUE(m.bresult());
         EXPECT_EQ(m.mcrowdgroupmsg().eauthtype(), EAUTHTYPE_NEEDAUTH);
         EXPECT_EQ(m.mcrowdgroupmsg().mgroupbasemsg().mcreateuserbasemsg().nuserid(), kAlice);
       }},
      {"bob, no manager of 600, accepts her", kBob,
       [&] { return decideApply(EGROUPMANAGERTYPE_ACCEPTAPPLY, kBob, kCarol); }, nullptr},
      {"alice accepts her", kAlice,
       [&] { return decideApply(EGROUPMANAGERTYPE_ACCEPTAPPLY, kAlice, kCarol); },
       [](const MDBMediaMessage& a) {
         EXPECT_EQ(a.mgroupopermsg().mgroupmanagermsg().macceptapplygroupmsg().mdstuserbasemsg().snickname(),
                   "Carol");
       }},
      {"carol relays the acceptance", kCarol,
       [&] { return decideApply(EGROUPMANAGERTYPE_ACCEPTAPPLY, kAlice, kCarol); }, nullptr},
      {"alice refuses an application that does not wait", kAlice,
       [&] { return decideApply(EGROUPMANAGERTYPE_REFUSEAPPLY, kAlice, kBob); }, nullptr},
      {"alice creates a discussion with bob and carol", kAlice,
       [] {
         MDBMediaMessage r = Manager(EGROUPTYPE_DISCUSSION, EGROUPMANAGERTYPE_CREATE);
         MCreateGroupMessage* m = Of(r).mutable_mcreategroupmsg();
         m->mutable_mdiscussiongroupmsg()->mutable_mgroupbasemsg()->set_sname("Talk");
         m->set_nsrcuserid(kAlice);
         m->add_ndstuseridlist(kBob);
         m->add_ndstuseridlist(kCarol);
         return r;
       },
       [&](const MDBMediaMessage& a) {
         const MCreateGroupMessage& m = a.mgroupopermsg().mgroupmanagermsg().mcreategroupmsg();
         EXPECT_EQ(m.bresult(), 1);
         discussion = m.mdiscussiongroupmsg().mgroupbasemsg().ngroupid();
         EXPECT_FALSE(m.has_mcrowdgroupmsg());
       }},
      {"bob, no creator, removes carol from 600", kBob,
       [] {
         MDBMediaMessage r = Manager(EGROUPTYPE_CROWDGROUP, EGROUPMANAGERTYPE_DELUSER);
         Of(r).mutable_mdelgroupusermsg()->set_ngroupid(600);
         Of(r).mutable_mdelgroupusermsg()->set_nsrcuserid(kBob);
         Of(r).mutable_mdelgroupusermsg()->set_ndstuserid(kCarol);
         return r;
       },
       nullptr},
      {"bob leaves 600", kBob,
       [] {
         MDBMediaMessage r = Manager(EGROUPTYPE_CROWDGROUP, EGROUPMANAGERTYPE_LEAVE);
         Of(r).mutable_mleavegroupmsg()->set_ngroupid(600);
         Of(r).mutable_mleavegroupmsg()->set_nuserid(kBob);
         return r;
       },
       [](const MDBMediaMessage& a) {
         EXPECT_EQ(a.mgroupopermsg().mgroupmanagermsg().mleavegroupmsg().nuserid(), kBob);
       }},
      {"a search finds crowds by name in any case", kCarol,
       [] {
         MDBMediaMessage r = Manager(EGROUPTYPE_CROWDGROUP, EGROUPMANAGERTYPE_SEARCH);
         Of(r).mutable_msearchgroupmsg()->set_sunsharpname("LUN");
         Of(r).mutable_msearchgroupmsg()->set_nstartnum(0);
         Of(r).mutable_msearchgroupmsg()->set_nsearchnum(5);
         return r;
       },
       [](const MDBMediaMessage& a) {
         const MSearchGroupMessage& m = a.mgroupopermsg().mgroupmanagermsg().msearchgroupmsg();
         ASSERT_EQ(m.mcrowdgroupmsglist_size(), 1);
         EXPECT_EQ(m.mcrowdgroupmsglist(0).mgroupbasemsg().ngroupid(), 600);
       }},
      {"bob, no more a member, adds a file to 600", kBob, [] { return File(EMGROPERTYPE_ADD, 600, "f-1"); },
       nullptr},
      {"carol adds a file to 600", kCarol, [] { return File(EMGROPERTYPE_ADD, 600, "f-1"); },
       [](const MDBMediaMessage& a) {
         const MFileDescMessage& f = a.mgroupopermsg().mgroupfilemsg().mgroupaddfilemsg().mfiledescmsg();
         EXPECT_EQ(f.nuploaduserid(), kCarol);
         EXPECT_GT(f.nuploadtime(), 0);
       }},
      {"alice lists 600's files", kAlice, [] { return File(EMGROPERTYPE_GET, 600, ""); },
       [](const MDBMediaMessage& a) {
         const auto& list = a.mgroupopermsg().mgroupfilemsg().mgroupgetfilemsg().mfiledescmsglist();
         ASSERT_EQ(list.size(), 1);
         EXPECT_EQ(list[0].sfileid(), "f-1");
       }},
      {"alice, the creator, deletes carol's file", kAlice, [] { return File(EMGROPERTYPE_DEL, 600, "f-1"); },
       [](const MDBMediaMessage& a) {
         EXPECT_EQ(a.mgroupopermsg().mgroupfilemsg().mgroupdelfilemsg().sfileid(), "f-1");
       }},
      {"carol deletes it again", kCarol, [] { return File(EMGROPERTYPE_DEL, 600, "f-1"); }, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    FramedSocket& socket = *db[step.from];
    socket.Send(step.request().SerializePartialAsString());
    if (step.check) {
      step.check(Next<MDBMediaMessage>(socket));
    }
    // A step without a check is proved silent here, since the beat must be the next frame. The
    // second loop looks at the other users' channels as well: without deliver_to_others, a step's
    // answer goes to its sender alone.
    ExpectQuiet(socket, DbBeat());  // the step was handled
    for (auto& [user, other] : db) ExpectQuiet(*other, DbBeat());
  }
  // Carol joined alice's crowd by accepting. Crowd 600 has lost bob, who left, and gained carol,
  // whom alice accepted; dave was invited but never accepted. The discussion took bob and carol in
  // at its creation, with no acceptance.
  EXPECT_EQ(Members(*db[kAlice], true, crowd), (std::vector<std::int64_t>{kAlice, kCarol}));
  EXPECT_EQ(Members(*db[kAlice], true, 600), (std::vector<std::int64_t>{kAlice, kCarol}));
  EXPECT_EQ(Members(*db[kAlice], false, discussion), (std::vector<std::int64_t>{kAlice, kBob, kCarol}));
  // The next login's group report has carol's new crowd.
  auto again = std::make_unique<FramedSocket>(m_server.Port("db"));
  // A second DB connection of carol's while her first is open. The loop collects crowds from the
  // five reports without asking for their kind, as the reports of other lists add none, and finds
  // 600 before the new one.
  Apply<MDBMediaMessage>(*again, kCarol, {"db"});
  std::vector<std::int64_t> crowds;
  for (int list = 0; list < kReportLists; ++list) {
    const MDBMediaMessage report = Next<MDBMediaMessage>(*again);
    for (const auto& c : report.mgroupopermsg().mgetgroupmsg().mgetgrouplistmsg().mcrowdgroupmsglist())
      crowds.push_back(c.mgroupbasemsg().ngroupid());
  }
  EXPECT_EQ(crowds, (std::vector<std::int64_t>{600, crowd}));
}

// Refused operations answer with their refusal; answers can go to the
// other party as well.
TEST_F(StandinGroups, DbRefusesOnRequestAndDeliversToTheOtherParty) {
  auto alice = Db(kAlice);
  auto carol = Db(kCarol);
  EXPECT_FALSE(
      m_server.Command({{"cmd", "set"}, {"role", "db"}, {"refuse_group_ops", standin::json::Array{13}}})["ok"]
          .Bool());
  // 13 isn't an operation that can be refused, so that setting failed. The two given here make the
  // database answer with a result of 0 or false instead of acting, and a refused application isn't
  // passed to the crowd's creator in spite of deliver_to_others.
  ASSERT_TRUE(m_server
                  .Command({{"cmd", "set"},
                            {"role", "db"},
                            {"refuse_group_ops",
                             standin::json::Array{EGROUPMANAGERTYPE_CREATE, EGROUPMANAGERTYPE_APPLY}},
                            {"deliver_to_others", true}})["ok"]
                  .Bool());
  MDBMediaMessage create = Manager(EGROUPTYPE_DISCUSSION, EGROUPMANAGERTYPE_CREATE);
  Of(create).mutable_mcreategroupmsg()->set_nsrcuserid(kAlice);
  alice->Send(create.SerializePartialAsString());
  EXPECT_EQ(Next<MDBMediaMessage>(*alice).mgroupopermsg().mgroupmanagermsg().mcreategroupmsg().bresult(), 0);
  MDBMediaMessage apply = Manager(EGROUPTYPE_CROWDGROUP, EGROUPMANAGERTYPE_APPLY);
  Of(apply).mutable_mapplygroupmsg()->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_ngroupid(600);
  Of(apply).mutable_mapplygroupmsg()->mutable_muserbasemsg()->set_nuserid(kCarol);
  Of(apply).mutable_mapplygroupmsg()->set_saddinfo("");
  carol->Send(apply.SerializePartialAsString());
  EXPECT_FALSE(Next<MDBMediaMessage>(*carol).mgroupopermsg().mgroupmanagermsg().mapplygroupmsg().bresult());
  ExpectQuiet(*alice, DbBeat());

  // Allowed again: the creator gets the applicant's answer too.
  ASSERT_TRUE(
      m_server.Command({{"cmd", "set"}, {"role", "db"}, {"refuse_group_ops", standin::json::Array{}}})["ok"]
          .Bool());
  // The empty list cleared the refusals and left deliver_to_others as it was, since the command
  // changes the settings it names. The same application now succeeds, and alice, who created crowd
  // 600, gets the answer on her channel with carol as applicant.
  carol->Send(apply.SerializePartialAsString());
  EXPECT_TRUE(Next<MDBMediaMessage>(*carol).mgroupopermsg().mgroupmanagermsg().mapplygroupmsg().bresult());
  const MApplyGroupMessage told =
      Next<MDBMediaMessage>(*alice).mgroupopermsg().mgroupmanagermsg().mapplygroupmsg();
  EXPECT_EQ(told.muserbasemsg().nuserid(), kCarol);
  EXPECT_TRUE(told.bresult());
}

TEST_F(StandinGroups, GroupChannelsCarryRecordsToTheOtherSubscribersOfTheirMediaId) {
  auto record = [](const std::string& mediaId) {
    MGroupTransMessage m;
    m.set_smediaid(mediaId);
    m.set_egrouptranstype(EGROUPTRANSOPERTYPE_MEMBER);
    m.mutable_mmembermsg()->set_ememberopertype(EMEMBEROPERTYPE_LEAVE);
    m.mutable_mmembermsg()->mutable_mmemberleavemsg()->set_nuserid(kCarol);
    return m.SerializePartialAsString();
  };
  // A channel of a user who is not logged in, or that changes its user, is refused.
  FramedSocket dave(m_server.Port("group"));
  Apply<MGroupTransMessage>(dave, kDave, {"600"});
  EXPECT_TRUE(dave.ClosedByPeer());
  FramedSocket turncoat(m_server.Port("group"));
  Apply<MGroupTransMessage>(turncoat, kCarol, {"600"});
  Apply<MGroupTransMessage>(turncoat, kBob, {"700"});
  EXPECT_TRUE(turncoat.ClosedByPeer());

  FramedSocket alice(m_server.Port("group")), bob(m_server.Port("group")), carol(m_server.Port("group"));
  Apply<MGroupTransMessage>(alice, kAlice, {"600"});
  Apply<MGroupTransMessage>(alice, kAlice, {"700"});  // the same connection for two groups
  Apply<MGroupTransMessage>(bob, kBob, {"600"});
  Apply<MGroupTransMessage>(carol, kCarol, {"700"});
  MGroupTransMessage beat;
  beat.set_bheartbeat(true);
  const std::string heartbeat = beat.SerializePartialAsString();
  for (FramedSocket* s : {&alice, &bob, &carol}) ExpectQuiet(*s, heartbeat);

  alice.Send(record("600"));
  EXPECT_EQ(ReadFrame(bob), record("600"));
  alice.Send(record("700"));
  EXPECT_EQ(ReadFrame(carol), record("700"));
  // Not for a group the sender has not applied, never back to the sender.
  carol.Send(record("600"));
  // Carol holds 700 and sent for 600, so her record is discarded. Her own beat is checked first,
  // as she is the sender, and after it those of alice and bob.
  for (FramedSocket* s : {&carol, &alice, &bob}) ExpectQuiet(*s, heartbeat);
  // A release withdraws the group alone.
  MGroupTransMessage release;
  release.mutable_mroutertablemsg()->set_eroutertype(EROUTERTYPE_RELEASE);
  release.mutable_mroutertablemsg()->set_nuserid(kAlice);
  release.mutable_mroutertablemsg()->set_bserver(false);
  release.mutable_mroutertablemsg()->add_smediaidlist("700");
  alice.Send(release.SerializePartialAsString());
  ExpectQuiet(alice, heartbeat);  // the release was handled
  // Carol is alone on 700 after the release, and bob shares 600 with alice. If alice still held
  // 700, carol's record would turn up either before bob's or in front of the beat at the end.
  carol.Send(record("700"));
  bob.Send(record("600"));
  EXPECT_EQ(ReadFrame(alice), record("600"));
  for (FramedSocket* s : {&alice, &bob, &carol}) ExpectQuiet(*s, heartbeat);

  // Each channel names its user and the signalling session it followed.
  const auto sessions = m_server.Command({{"cmd", "sessions"}})["sessions"].Items();
  // Maps each user to the signalling connection of its session. A channel's state must name that
  // connection, which ties the channel to the session that admitted it. Refused channels stay in
  // the list as closed and are skipped; at throws for a user without a session.
  std::map<std::int64_t, int> sessionOf;
  for (const auto& s : sessions) sessionOf[s["user_id"].Int()] = static_cast<int>(s["connection"].Int());
  for (const auto& c : m_server.Connections("group"))
    if (c.open) {
      EXPECT_EQ(c.state, sessionOf.at(c.userId)) << c.id;
    }
}

TEST_F(StandinGroups, GroupEnvelopesGoToTheirAddresseesFromTheActingUser) {
  // The applicant inside the group part is who the envelope speaks for, and nSendUserIDList says
  // where it goes. The server holds the first against the sending session and relays the bytes
  // unchanged, the list of addressees included.
  auto envelope = [](std::int64_t applicant, std::vector<std::int64_t> to) {
    QuarvMessage m = palvo::proto::MakeEnvelope(EMESSAGETYPE_GROUP, BT_IM);
    MGroupOperMessage* oper = m.mutable_mgroupopermsg();
    oper->set_egroupopertype(EGROUPOPERTYPE_MANAGER);
    oper->set_egrouptype(EGROUPTYPE_CROWDGROUP);
    oper->mutable_mgroupmanagermsg()->set_egroupmanagertype(EGROUPMANAGERTYPE_APPLY);
    oper->mutable_mgroupmanagermsg()->mutable_mapplygroupmsg()->mutable_muserbasemsg()->set_nuserid(
        applicant);
    for (std::int64_t user : to) m.add_nsenduseridlist(user);
    return m.SerializePartialAsString();
  };
  m_signalling[kCarol]->Send(envelope(kCarol, {kAlice, kBob}));
  EXPECT_EQ(ReadFrame(*m_signalling[kAlice]), envelope(kCarol, {kAlice, kBob}));
  EXPECT_EQ(ReadFrame(*m_signalling[kBob]), envelope(kCarol, {kAlice, kBob}));
  // carol speaking for bob reaches nobody.
  m_signalling[kCarol]->Send(envelope(kBob, {kAlice}));
  ExpectQuiet(*m_signalling[kCarol], SignallingBeat());  // handled
  for (auto& [user, socket] : m_signalling) ExpectQuiet(*socket, SignallingBeat());
}

// A listening socket of this process on 127.0.0.1:port, not handed to the
// children; -1 when the port is taken.
int ListenOn(int port) {
  // SOCK_CLOEXEC keeps the descriptor out of programs started later; a child that inherited it
  // would hold the same listener, and the ListensOn tests couldn't tell the processes apart. The
  // caller closes the descriptor it gets.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// ---- Conferences: the signalling role's envelopes and the confstatus role ----

class StandinConferences : public ThreeLoggedIn {
 protected:
  StandinConferences() : ThreeLoggedIn({"signalling", "confstatus"}) {}
  explicit StandinConferences(const std::vector<std::string>& roles) : ThreeLoggedIn(roles) {}
  // A member operation of the user's, as the conference module sends it.
  static QuarvMessage Operation(ECONFOPERTYPE operation, std::int64_t user, std::int64_t conference) {
    QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
    MConferenceMessage* conf = envelope.mutable_mconferencemsg();
    conf->set_econftype(CONFMSGTYPE_MEMBER);
    MConfMemberMessage* member = conf->mutable_mconfmembermsg();
    member->set_econfopertype(operation);
    member->mutable_msrcmeetusermsg()->mutable_muserbasemsg()->set_nuserid(user);
    member->mutable_msrcmeetusermsg()->mutable_muserbasemsg()->set_euetype(EUETYPE_PC);
    member->mutable_mconfdescmsg()->set_ngroupid(conference);
    return envelope;
  }
  // The answer to the user's entry into the conference; none: no eType.
  QuarvMessage Enter(std::int64_t user, std::int64_t conference, std::int64_t speaksFor = 0) {
    // Sends a beat right behind the entry, so the call returns even when the server says nothing.
    // If the first frame is the beat's answer there was no reply, and an empty envelope is
    // returned, which has_etype tells from a real one. Otherwise the beat's answer is read off,
    // leaving the socket empty. speaksFor puts another user in the entry than the one whose
    // connection sends it; 0 means the same user.
    FramedSocket& socket = *m_signalling[user];
    socket.Send(
        Operation(ECONFOPERTYPE_ENTER, speaksFor != 0 ? speaksFor : user, conference).SerializeAsString());
    socket.Send(SignallingBeat());
    QuarvMessage first = Next<QuarvMessage>(socket);
    if (first.etype() == EMESSAGETYPE_HEARTBEAT) return QuarvMessage();
    EXPECT_EQ(Next<QuarvMessage>(socket).etype(), EMESSAGETYPE_HEARTBEAT);
    return first;
  }
  void Set(const Object& options) {
    // Merges the given options into a set command for the signalling role. ASSERT_TRUE ends this
    // helper alone; the calling test goes on with the failure recorded.
    Object request{{"cmd", "set"}, {"role", "signalling"}};
    request.insert(options.begin(), options.end());
    ASSERT_TRUE(m_server.Command(request)["ok"].Bool());
  }
  // A conference-channel message of a member operation.
  static std::string ChannelMember(ECONFOPERTYPE operation, std::int64_t user, std::int64_t conference) {
    // The channel counterpart of Operation. The conference is named in the message itself as
    // nGroupID, and the user is the one the operation is about, which has to be the channel's own
    // user: an entry that bob sends for carol isn't passed on.
    MConfTransMessage message;
    message.set_econftype(CONFMSGTYPE_MEMBER);
    message.set_ngroupid(conference);
    message.mutable_mconfmembermsg()->set_econfopertype(operation);
    message.mutable_mconfmembermsg()->mutable_msrcmeetusermsg()->mutable_muserbasemsg()->set_nuserid(user);
    return message.SerializeAsString();
  }
  static std::string ChannelOfType(ECONFMSGTYPE type, std::int64_t conference) {
    MConfTransMessage message;
    message.set_econftype(type);
    message.set_ngroupid(conference);
    return message.SerializeAsString();
  }
  // A recording's addition or deletion.
  static std::string ChannelVod(EMGROPERTYPE operation, std::int64_t conference) {
    MConfTransMessage message;
    message.set_econftype(CONFMSGTYPE_RTMP);
    message.set_ngroupid(conference);
    message.mutable_mrtmpnotifymsg()->set_ertmpnotifytype(ERTMPNOTIFYTYPE_VOD);
    message.mutable_mrtmpnotifymsg()->mutable_mvodnotifymsg()->set_emgropertype(operation);
    message.mutable_mrtmpnotifymsg()->mutable_mvodnotifymsg()->add_mvodmsglist()->set_svodid("vod-1");
    return message.SerializeAsString();
  }
  static std::string ChannelBeat() {
    MConfTransMessage beat;
    beat.set_econftype(CONFMSGTYPE_HEARTBEAT);
    return beat.SerializeAsString();
  }
};

// The gateway answers a member's call-out by "sip_result": connected after
// ringing, ringing until hung up, or failed after ringing.
TEST_F(StandinConferences, CallOutsAreAnsweredBySipResult) {
  ASSERT_EQ(Enter(kAlice, 800).eresult(), QUARV_SUCCESS);
  // An endpoint of 0 leaves the id out, as when a call begins; the server gives the ringing
  // endpoint an id, and the hang-up names it. Operation and URI are free, so the same builder
  // serves INVITE and CLOSE.
  const auto call = [](EMEDIAOPERTYPE oper, const std::string& uri, std::int64_t endpoint) {
    QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_SIPH323, BT_CONF);
    MSipH323Message* sip = envelope.mutable_msiph323msg();
    sip->set_esiph323calltype(ESIPH323CALLTYPE_H323);
    sip->set_esiph323opertype(ESIPH323OPERTYPE_CALL);
    sip->set_ngroupid(800);
    MCallMessage* c = sip->mutable_mcallmsg();
    c->set_emediaopertype(oper);
    c->mutable_muserbasemsg()->set_nuserid(kAlice);
    c->mutable_msiph323userbasemsg()->set_suri(uri);
    c->mutable_msiph323userbasemsg()->set_snickname("Desk");
    if (endpoint != 0) c->mutable_msiph323userbasemsg()->set_nuserid(endpoint);
    return envelope.SerializeAsString();
  };
  FramedSocket& alice = *m_signalling[kAlice];
  // The reports up to the heartbeat's answer: "<uri> <status>".
  const auto reports = [&](std::int64_t* endpoint = nullptr) {
    // The number of reports varies with the setting, so the loop reads up to the beat's answer
    // rather than a fixed count. Each is noted as URI and call status: in this test 1 is ringing,
    // 3 connected and 4 failed. With an endpoint pointer the id of the last report is handed out.
    alice.Send(SignallingBeat());
    std::vector<std::string> seen;
    for (QuarvMessage m = Next<QuarvMessage>(alice); m.etype() != EMESSAGETYPE_HEARTBEAT;
         m = Next<QuarvMessage>(alice)) {
      const MCallMessage& answer = m.msiph323msg().mcallmsg();
      seen.push_back(answer.msiph323userbasemsg().suri() + " " + std::to_string(answer.ecallstatus()));
      if (endpoint) *endpoint = answer.msiph323userbasemsg().nuserid();
    }
    return seen;
  };
  alice.Send(call(EMEDIAOPER_INVITE, "555", 0));
  EXPECT_EQ(reports(), (std::vector<std::string>{"555 1", "555 3"}));
  Set({{"sip_result", "fail"}});
  alice.Send(call(EMEDIAOPER_INVITE, "556", 0));
  EXPECT_EQ(reports(), (std::vector<std::string>{"556 1", "556 4"}));
  Set({{"sip_result", "ring"}});
  alice.Send(call(EMEDIAOPER_INVITE, "557", 0));
  // With "ring" the call stays at status 1, so there is something to hang up. The endpoint's id
  // comes from that report. Hanging up twice brings no report in either case; the difference shows
  // in the records, where the first ended a call and the second found none.
  std::int64_t endpoint = 0;
  EXPECT_EQ(reports(&endpoint), std::vector<std::string>{"557 1"});
  // Hanging up ends the ringing call once.
  alice.Send(call(EMEDIAOPER_CLOSE, "557", endpoint));
  alice.Send(call(EMEDIAOPER_CLOSE, "557", endpoint));
  EXPECT_EQ(reports(), std::vector<std::string>{});
  std::vector<std::string> kept;
  const auto records = m_server.Command({{"cmd", "conf_records"}});
  for (const auto& record : records["records"].Items()) {
    if (record["kind"].Str() == "sip_call")
      kept.push_back("call " + record["uri"].Str() + " " + record["name"].Str());
    if (record["kind"].Str() == "sip_hangup")
      kept.push_back(std::string("hangup ") + (record["ended"].Bool() ? "ended" : "none"));
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"call 555 Desk", "call 556 Desk", "call 557 Desk", "hangup ended",
                                            "hangup none"}));
  EXPECT_FALSE(
      m_server.Command({{"cmd", "set"}, {"role", "signalling"}, {"sip_result", "busy"}})["ok"].Bool());
}

// Entering answers what the server knows of the conference; what the
// answer says is the server's, whatever the request asked.
TEST_F(StandinConferences, EntryAnswersDescribeTheConferenceAndRefuseTheUnknown) {
  // The request named a user id and a conference id. The rest of the answer, such as subject,
  // role, entry time, and chair with nickname, comes from the server. Alice is chairman of 800 and
  // bob a participant, which later steps build on.
  const QuarvMessage alice = Enter(kAlice, 800);
  ASSERT_EQ(alice.etype(), EMESSAGETYPE_CONF);
  EXPECT_EQ(alice.ebusinesstype(), BT_CONF);
  EXPECT_EQ(alice.eresult(), QUARV_SUCCESS);
  const MConfMemberMessage& entered = alice.mconferencemsg().mconfmembermsg();
  EXPECT_EQ(entered.econfopertype(), ECONFOPERTYPE_ENTER);
  EXPECT_EQ(entered.msrcmeetusermsg().muserbasemsg().nuserid(), kAlice);
  EXPECT_EQ(entered.msrcmeetusermsg().euserrole(), UR_CHAIRMAN);
  EXPECT_GT(entered.msrcmeetusermsg().nentertime(), 0);
  EXPECT_TRUE(entered.bverify());
  const MConfDescMessage& desc = entered.mconfdescmsg();
  EXPECT_EQ(desc.ngroupid(), 800);
  EXPECT_EQ(desc.ssubject(), "Weekly review");
  EXPECT_EQ(desc.mchairuserbasemsg().nuserid(), kAlice);
  EXPECT_EQ(desc.mchairuserbasemsg().snickname(), "Alice");
  EXPECT_EQ(desc.ncreateuserbasemsg().nuserid(), kAlice);
  EXPECT_EQ(desc.mavailableuserbasemsglist_size(), 3);
  EXPECT_EQ(Enter(kBob, 800).mconferencemsg().mconfmembermsg().msrcmeetusermsg().euserrole(), UR_PARTICIPANT);

  const QuarvMessage unknown = Enter(kBob, 999);
  EXPECT_EQ(unknown.eresult(), ERESULTCODE_FAILURE_CONFNOTEXIST);
  EXPECT_EQ(unknown.mconferencemsg().mconfmembermsg().mconfdescmsg().ngroupid(), 999);
  // Nobody enters for another user.
  EXPECT_FALSE(Enter(kBob, 800, kCarol).has_etype());

  // Scripted answers: another result, none at all, another user as source.
  Set({{"conf_enter_result", 8}});
  // The settings stay in force until changed, which is why the result goes back to 1 and the
  // source to 0 before the creation below. With -1 the envelope that Enter returns has no result.
  EXPECT_EQ(Enter(kCarol, 800).eresult(), ERESULTCODE_FAILURE_ORGDISABLED);
  Set({{"conf_enter_result", -1}});
  EXPECT_FALSE(Enter(kCarol, 800).has_eresult());
  Set({{"conf_enter_result", 1}, {"conf_enter_source", kDave}});
  EXPECT_EQ(Enter(kCarol, 800).mconferencemsg().mconfmembermsg().msrcmeetusermsg().muserbasemsg().nuserid(),
            kDave);
  Set({{"conf_enter_source", 0}});

  // A creation gets a fresh conference that can be entered.
  QuarvMessage create = Operation(ECONFOPERTYPE_CREATE, kBob, 0);
  // Conference id 0 in the request: the server picks the id, which has to differ from the existing
  // 800. Bob becomes chairman as its creator, and the two available users are bob and carol, whom
  // he named. Carol's entry shows that the new conference is known to later requests.
  create.mutable_mconferencemsg()->mutable_mconfmembermsg()->mutable_mconfdescmsg()->set_ssubject("Retro");
  create.mutable_mconferencemsg()
      ->mutable_mconfmembermsg()
      ->add_mdstmeetusermsglist()
      ->mutable_muserbasemsg()
      ->set_nuserid(kCarol);
  m_signalling[kBob]->Send(create.SerializeAsString());
  const QuarvMessage created = Next<QuarvMessage>(*m_signalling[kBob]);
  EXPECT_EQ(created.eresult(), QUARV_SUCCESS);
  const MConfMemberMessage& made = created.mconferencemsg().mconfmembermsg();
  EXPECT_EQ(made.econfopertype(), ECONFOPERTYPE_CREATE);
  EXPECT_EQ(made.msrcmeetusermsg().euserrole(), UR_CHAIRMAN);
  const std::int64_t retro = made.mconfdescmsg().ngroupid();
  EXPECT_NE(retro, 0);
  EXPECT_NE(retro, 800);
  EXPECT_EQ(made.mconfdescmsg().mchairuserbasemsg().nuserid(), kBob);
  const QuarvMessage carol = Enter(kCarol, retro);
  EXPECT_EQ(carol.mconferencemsg().mconfmembermsg().mconfdescmsg().ssubject(), "Retro");
  EXPECT_EQ(carol.mconferencemsg().mconfmembermsg().mconfdescmsg().mavailableuserbasemsglist_size(), 2);

  // A subject change counts from the chair only; exits are not answered.
  auto subject = [](std::int64_t conference, const std::string& text) {
    QuarvMessage change;
    change.set_etype(EMESSAGETYPE_CONF);
    change.mutable_mconferencemsg()->set_econftype(CONFMSGTYPE_DESC);
    change.mutable_mconferencemsg()->mutable_mconfdescmsg()->set_ngroupid(conference);
    change.mutable_mconferencemsg()->mutable_mconfdescmsg()->set_ssubject(text);
    return change.SerializeAsString();
  };
  // Bob is no chairman of 800, so his subject must not stick; alice's does. Her subject change and
  // her exit bring no answer, and her beat shows that they have been handled before carol's entry
  // reads the subject.
  m_signalling[kBob]->Send(subject(800, "Bob's"));
  m_signalling[kAlice]->Send(subject(800, "Monthly review"));
  m_signalling[kAlice]->Send(Operation(ECONFOPERTYPE_EXIT, kAlice, 800).SerializeAsString());
  ExpectQuiet(*m_signalling[kAlice], SignallingBeat());
  EXPECT_EQ(Enter(kCarol, 800).mconferencemsg().mconfmembermsg().mconfdescmsg().ssubject(), "Monthly review");
}

// The conference channels: route applies of logged-in users, entries and
// exits from their own users, every message to the other members of its
// conference only, the members present on request, and the server's
// notices pushed by a test.
// grant_permission gives a member a right without a chair's client: the
// member's signalling connection gets the envelope a chair's grant brings;
// a conference that is not known, or a user who is no member, gets none.
TEST_F(StandinConferences, GrantPermissionSendsTheChairsGrantToTheMember) {
  // Numbers go into the command as doubles, hence the casts; ids such as 5000000102 lie far below
  // 2^53 and stay exact.
  const auto grant = [&](std::int64_t conference, std::int64_t user) {
    return m_server.Command({{"cmd", "grant_permission"},
                             {"conf_id", static_cast<double>(conference)},
                             {"user_id", static_cast<double>(user)},
                             {"type", static_cast<double>(PERMISSIONTYPE_CONTROL)},
                             {"status", static_cast<double>(PERMISSIONSTATUS_GRANTED)}});
  };
  const auto granted = grant(800, kBob);
  ASSERT_TRUE(granted["ok"].Bool()) << granted["error"].Str();
  // "sent" counts one envelope, for bob's one signalling connection. It has the form of a
  // chairman's grant, DATA_GRANT with bob as the user and the conference in the description. 999
  // isn't a conference and 4242 isn't a member, so both commands fail, and the beat at the end
  // shows that no further envelope came.
  EXPECT_EQ(granted["sent"].Int(), 1);
  const QuarvMessage envelope = Next<QuarvMessage>(*m_signalling[kBob]);
  EXPECT_EQ(envelope.etype(), EMESSAGETYPE_CONF);
  const MConferenceMessage& conf = envelope.mconferencemsg();
  EXPECT_EQ(conf.econftype(), CONFMSGTYPE_PERMISSION);
  EXPECT_EQ(conf.mconfdescmsg().ngroupid(), 800);
  EXPECT_EQ(conf.mdatapermissionopermsg().edataopertype(), DATA_GRANT);
  EXPECT_EQ(conf.mdatapermissionopermsg().edatapermissiontype(), PERMISSIONTYPE_CONTROL);
  EXPECT_EQ(conf.mdatapermissionopermsg().edatapermissionstatus(), PERMISSIONSTATUS_GRANTED);
  EXPECT_EQ(conf.mdatapermissionopermsg().muserbasemsg().nuserid(), kBob);
  EXPECT_FALSE(grant(999, kBob)["ok"].Bool());
  EXPECT_FALSE(grant(800, 4242)["ok"].Bool());
  ExpectQuiet(*m_signalling[kBob], SignallingBeat());
}

TEST_F(StandinConferences, ChannelsCarryEachMessageToTheOtherMembersOfItsConference) {
  const int port = m_server.Port("confstatus");
  FramedSocket dave(port);
  Apply<MConfTransMessage>(dave, kDave, {"800"});
  EXPECT_TRUE(dave.ClosedByPeer());
  FramedSocket turncoat(port);
  Apply<MConfTransMessage>(turncoat, kCarol, {"800"});
  Apply<MConfTransMessage>(turncoat, kBob, {"801"});
  EXPECT_TRUE(turncoat.ClosedByPeer());
  FramedSocket otherKind(port);
  Apply<MConfTransMessage>(otherKind, kCarol, {"800"});
  otherKind.Send(ChannelBeat(), 2);
  EXPECT_TRUE(otherKind.ClosedByPeer());

  FramedSocket alice(port), bob(port), carol(port);
  Apply<MConfTransMessage>(alice, kAlice, {"800"});
  Apply<MConfTransMessage>(bob, kBob, {"800"});
  Apply<MConfTransMessage>(carol, kCarol, {"801"});
  for (FramedSocket* s : {&alice, &bob, &carol}) ExpectQuiet(*s, ChannelBeat());

  // An entry reaches the conference's other member, not the sender, not
  // another conference; one for somebody else reaches nobody.
  alice.Send(ChannelMember(ECONFOPERTYPE_ENTER, kAlice, 800));
  EXPECT_EQ(ReadFrame(bob), ChannelMember(ECONFOPERTYPE_ENTER, kAlice, 800));
  // Her entry is complete once the others heard it.
  EXPECT_EQ(ReadFrame(alice), ChannelOfType(CONFMSGTYPE_NOTIFYEND, 800));
  bob.Send(ChannelMember(ECONFOPERTYPE_ENTER, kCarol, 800));
  carol.Send(ChannelOfType(CONFMSGTYPE_DESC, 800));
  for (FramedSocket* s : {&alice, &bob, &carol}) ExpectQuiet(*s, ChannelBeat());
  // Who is present, on request.
  bob.Send(ChannelOfType(CONFMSGTYPE_NOTIFYALLMESSAGE, 800));
  // Being present takes an ENTER, not just a channel: bob has applied but never announced himself,
  // so the list holds alice alone. She is reported in the form of her own entry message.
  EXPECT_EQ(ReadFrame(bob), ChannelMember(ECONFOPERTYPE_ENTER, kAlice, 800));
  ExpectQuiet(bob, ChannelBeat());
  // Other notices go round alike; a recording's addition to the others
  // alone, its deletion to every member, the deleter too.
  bob.Send(ChannelOfType(CONFMSGTYPE_USERVIDEO, 800));
  EXPECT_EQ(ReadFrame(alice), ChannelOfType(CONFMSGTYPE_USERVIDEO, 800));
  bob.Send(ChannelVod(EMGROPERTYPE_ADD, 800));
  EXPECT_EQ(ReadFrame(alice), ChannelVod(EMGROPERTYPE_ADD, 800));
  ExpectQuiet(bob, ChannelBeat());
  bob.Send(ChannelVod(EMGROPERTYPE_DEL, 800));
  EXPECT_EQ(ReadFrame(alice), ChannelVod(EMGROPERTYPE_DEL, 800));
  EXPECT_EQ(ReadFrame(bob), ChannelVod(EMGROPERTYPE_DEL, 800));
  ExpectQuiet(carol, ChannelBeat());
  // After the exit nobody is present.
  alice.Send(ChannelMember(ECONFOPERTYPE_EXIT, kAlice, 800));
  EXPECT_EQ(ReadFrame(bob), ChannelMember(ECONFOPERTYPE_EXIT, kAlice, 800));
  bob.Send(ChannelOfType(CONFMSGTYPE_NOTIFYALLMESSAGE, 800));
  ExpectQuiet(bob, ChannelBeat());

  // The server's notice pushed to the conference's channels.
  MConfTransMessage gone;
  gone.set_econftype(CONFMSGTYPE_SERVERDISCONNECT);
  gone.set_ngroupid(800);
  gone.mutable_mserverdisconnect();
  const std::string notice = gone.SerializePartialAsString();
  // The payload is passed as hex, since JSON text can't hold arbitrary bytes. The command
  // addresses a media id, so it reaches the two open channels on 800 and not carol's on 801.
  const auto injected = m_server.Command({{"cmd", "inject"},
                                          {"role", "confstatus"},
                                          {"media_id", "800"},
                                          {"hex", standin::json::ToHex(notice)}});
  EXPECT_EQ(injected["sent"].Int(), 2);
  EXPECT_EQ(ReadFrame(alice), notice);
  EXPECT_EQ(ReadFrame(bob), notice);

  // What went to bob's channel, as the control command shows it.
  int bobId = 0;
  for (const auto& c : m_server.Connections("confstatus"))
    if (c.open && c.userId == kBob) bobId = c.id;
  const auto delivered = m_server.Command({{"cmd", "conf_delivered"}, {"id", bobId}})["delivered"].Items();
  // Four deliveries: alice's entry as relayed, the same entry from the list of those present, the
  // recording's deletion that came back to bob, and alice's exit. Answers to beats and the
  // injected notice aren't counted, and neither is what bob sent to others.
  ASSERT_EQ(delivered.size(), 4u);
  EXPECT_EQ(delivered[0]["conf_type"].Int(), CONFMSGTYPE_MEMBER);
  EXPECT_EQ(delivered[0]["oper"].Int(), ECONFOPERTYPE_ENTER);
  EXPECT_EQ(delivered[0]["user_id"].Int(), kAlice);
  EXPECT_EQ(delivered[1]["oper"].Int(), ECONFOPERTYPE_ENTER);
  EXPECT_EQ(delivered[2]["conf_type"].Int(), CONFMSGTYPE_RTMP);
  EXPECT_EQ(delivered[3]["oper"].Int(), ECONFOPERTYPE_EXIT);

  // Heartbeats go unanswered once told so.
  ASSERT_TRUE(
      m_server.Command({{"cmd", "set"}, {"role", "confstatus"}, {"answer_heartbeats", false}})["ok"].Bool());
  carol.Send(ChannelBeat());
  EXPECT_EQ(carol.Read(1, 300), "");
}

TEST(ChildPorts, ListensOnTellsWhoseListenerItIs) {
  // The port is free when chosen and then taken by this process, so ListensOn is true for its own
  // pid. The sleeping child is alive and owns no listener: a port that accepts connections isn't
  // proof that a given process serves it. After the close not even this process counts.
  const int port = standin::FreeLoopbackPort();
  const int fd = ListenOn(port);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(standin::ListensOn(::getpid(), port));
  standin::ChildProcess other({"/bin/sleep", "30"}, false);
  ASSERT_TRUE(other.Alive());
  EXPECT_FALSE(standin::ListensOn(other.Pid(), port));
  ::close(fd);
  EXPECT_FALSE(standin::ListensOn(::getpid(), port));
}

// Another process takes the chosen port before the server binds it: the
// server, still running (as nginx does while it retries), is not taken
// for started, and the next try gets a port of its own.
TEST(ChildPorts, StartOnFreePortWaitsForTheChildsOwnListener) {
  // "taken" is the port of the first try and doubles as the flag for it; "held" is the test's own
  // listener, open to the end so that the port stays occupied.
  int taken = -1;
  int held = -1;
  int port = 0;
  // Binds the port it is given, or stays up without one.
  const std::string server =
      "import socket, sys, time\n"
      "s = socket.socket()\n"
      "try:\n"
      "    s.bind(('127.0.0.1', int(sys.argv[1])))\n"
      "    s.listen(4)\n"
      "except OSError:\n"
      "    pass\n"
      "time.sleep(30)\n";
  auto child = standin::StartOnFreePort(
      [&](int chosen) {
        // Called with a port for each try, to give the command line to start. The first time the
        // test grabs the port itself, so the child's bind fails and it sleeps on without a
        // listener. A check that the port merely accepts connections would be fooled by held.
        if (taken < 0) {
          taken = chosen;
          held = ListenOn(chosen);
        }
        return std::vector<std::string>{"/usr/bin/python3", "-c", server, std::to_string(chosen)};
      },
      std::chrono::seconds(2), port);
  // The first child is alive but never listens, so its try is given up after the 2 seconds
  // allowed. A later call gets another port, which comes back in port; it must differ from the
  // first and belong to the child returned.
  ASSERT_GE(held, 0);
  ASSERT_NE(child, nullptr);
  EXPECT_NE(port, taken);
  EXPECT_TRUE(standin::ListensOn(child->Pid(), port));
  ::close(held);
}

// Conference video: a member's invitation for another member's device is
// opened on both sides, a close reaches the owner alone, the mixer's
// fields pass, and nobody asks for another user or another owner's device.
TEST_F(StandinConferences, VideoInvitationsOpenOnBothSidesAndClosesReachTheOwner) {
  auto video = [](EMEDIAOPERTYPE oper, std::int64_t viewer, std::int64_t owner, const std::string& device,
                  std::int64_t conference = 800) {
    // viewer is the user who asks, owner the one whose device is asked for; device ids begin with
    // the owner's id, as in cam below. The server id 7 and the conference are passed along, so the
    // expected envelopes can be built with the same function and compared as text.
    QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_CONF);
    MDataOperMessage* op = envelope.mutable_mdataopermsg();
    op->set_emediaopertype(oper);
    op->set_emediatype(EMEDIATYPE_VIDEO);
    op->add_smediaidlist(device);
    op->mutable_msrcusermediamsg()->set_nuserid(viewer);
    op->mutable_msrcusermediamsg()->set_nserverid(7);
    op->add_mdstusermediamsglist()->set_nuserid(owner);
    op->set_ngroupid(conference);
    return envelope;
  };
  FramedSocket& alice = *m_signalling[kAlice];
  FramedSocket& bob = *m_signalling[kBob];
  FramedSocket& carol = *m_signalling[kCarol];
  const std::string cam = std::to_string(kAlice) + ":cam";
  bob.Send(video(EMEDIAOPER_INVITE, kBob, kAlice, cam).SerializeAsString());
  const QuarvMessage opened = video(EMEDIAOPER_OPEN, kBob, kAlice, cam);
  EXPECT_EQ(Next<QuarvMessage>(alice).ShortDebugString(), opened.ShortDebugString());
  EXPECT_EQ(Next<QuarvMessage>(bob).ShortDebugString(), opened.ShortDebugString());

  // A mixer's request keeps its fields.
  QuarvMessage mixer = video(EMEDIAOPER_INVITE, kCarol, kAlice, cam);
  mixer.mutable_mdataopermsg()->set_bvideomixer(true);
  mixer.mutable_mdataopermsg()->set_svideomixermediaid("mix-1");
  MExtendMessage* pos = mixer.mutable_mdataopermsg()->add_mextendlist();
  pos->set_skey("pos");
  pos->set_svalue("2");
  carol.Send(mixer.SerializeAsString());
  // The mixer fields and the extension pair "pos" and "2" must come through: mixed is copied from
  // mixer with just the operation changed, so a field lost on the way shows in the comparison.
  QuarvMessage mixed = mixer;
  mixed.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_OPEN);
  EXPECT_EQ(Next<QuarvMessage>(alice).ShortDebugString(), mixed.ShortDebugString());
  EXPECT_EQ(Next<QuarvMessage>(carol).ShortDebugString(), mixed.ShortDebugString());

  bob.Send(video(EMEDIAOPER_CLOSE, kBob, kAlice, cam).SerializeAsString());
  EXPECT_EQ(Next<QuarvMessage>(alice).ShortDebugString(),
            video(EMEDIAOPER_CLOSE, kBob, kAlice, cam).ShortDebugString());
  ExpectQuiet(bob, SignallingBeat());

  // Refused: for another user, another owner's device, an unknown
  // conference, a server's open.
  bob.Send(video(EMEDIAOPER_INVITE, kCarol, kAlice, cam).SerializeAsString());
  // The envelopes here break one rule each and keep the rest right: alice's device with carol as
  // owner, conference 999, and an OPEN, which is the server's to send. The one before them has
  // carol as viewer on bob's connection.
  bob.Send(video(EMEDIAOPER_INVITE, kBob, kCarol, cam).SerializeAsString());
  bob.Send(video(EMEDIAOPER_INVITE, kBob, kAlice, cam, 999).SerializeAsString());
  bob.Send(video(EMEDIAOPER_OPEN, kBob, kAlice, cam).SerializeAsString());
  // A route for a SIP/H.323 participant is only recorded.
  QuarvMessage route = palvo::proto::MakeEnvelope(EMESSAGETYPE_UPDATETRANSROUTERTABLE, BT_CONF);
  route.mutable_mupdatetransroutertablemsg()->set_emgropertype(EMGROPERTYPE_ADD);
  route.mutable_mupdatetransroutertablemsg()->set_nuserid(77);
  route.mutable_mupdatetransroutertablemsg()->set_smediaid("mix-1");
  bob.Send(route.SerializeAsString());
  for (FramedSocket* s : {&bob, &alice, &carol}) ExpectQuiet(*s, SignallingBeat());

  std::vector<std::string> records;
  const auto answer = m_server.Command({{"cmd", "conf_records"}});
  for (const auto& record : answer["records"].Items())
    records.push_back(record["kind"].Str() + " " + std::to_string(record["user_id"].Int()) + " " +
                      std::to_string(record["target"].Int()));
  const std::string a = std::to_string(kAlice);
  // The records hold what took effect, in order: two opens, one close and the route with its
  // target 77. The four refused requests left nothing, neither a frame at a member nor a record.
  EXPECT_EQ(records, (std::vector<std::string>{"video_open " + std::to_string(kBob) + " " + a,
                                               "video_open " + std::to_string(kCarol) + " " + a,
                                               "video_close " + std::to_string(kBob) + " " + a,
                                               "route " + std::to_string(kBob) + " 77"}));
}

// The mixer server: the creator's commands make a mixer and feed it from
// the video relay through a down-channel of the role's own; viewers that
// joined get the first device's packets and send it their control
// messages; strangers' commands and connections change nothing.
class StandinMixer : public ThreeLoggedIn {
 protected:
  StandinMixer() : ThreeLoggedIn({"signalling", "video", "mixer"}) {}
  static std::string Command(const std::function<void(MMediaDataMessage&)>& fill) {
    MMediaDataMessage command;
    fill(command);
    return command.SerializePartialAsString();
  }
  std::string Add(const std::string& mixer, const std::string& device) {
    // Tells the mixer where a device's picture comes from: the address and port of this server's
    // video role, where the mixer opens a viewer's connection for the device. The lambda captures
    // by reference, which works because Command runs it before returning.
    return Command([&](MMediaDataMessage& m) {
      MAddVideoMixerMessage* add = m.mutable_maddvideomixermsg();
      add->set_nserverid(7);
      add->set_smediaid(mixer);
      add->set_nuserid(kAlice);
      add->set_sdevid(device);
      add->set_npos(1);
      add->mutable_mipaddrmsg()->set_sip("127.0.0.1");
      add->mutable_mipaddrmsg()->set_nport(m_server.Port("video"));
      add->mutable_mipaddrmsg()->set_eiptype(EIPTYPE_TCP);
    });
  }
  std::size_t OpenVideoConnections() {
    std::size_t open = 0;
    for (const auto& c : m_server.Connections("video")) open += c.open;
    return open;
  }
};

TEST_F(StandinMixer, TheCreatorFeedsAMixerFromTheRelayAndViewersGetItsPicture) {
  const std::string cam = std::to_string(kAlice) + ":cam";
  FramedSocket up(m_server.Port("video"));
  up.Send(VideoApply(cam, true, kAlice));
  FramedSocket alice(m_server.Port("mixer")), bob(m_server.Port("mixer")), carol(m_server.Port("mixer"));
  // Applying ties a connection to a mixer's id but doesn't bring the picture; that takes a join
  // command, which alice never sends. Carol applies mix-2, so her later join to mix-1 is for an id
  // she doesn't hold.
  alice.Send(VideoApply("mix-1", false, kAlice));
  bob.Send(VideoApply("mix-1", false, kBob));
  carol.Send(VideoApply("mix-2", false, kCarol));
  // Not logged in, or no apply first: closed.
  FramedSocket dave(m_server.Port("mixer")), rude(m_server.Port("mixer"));
  dave.Send(VideoApply("mix-1", false, kDave));
  rude.Send(Add("mix-1", cam));
  EXPECT_TRUE(dave.ClosedByPeer());
  EXPECT_TRUE(rude.ClosedByPeer());

  alice.Send(Command([](MMediaDataMessage& m) {
    MCreateVideoMixerMessage* create = m.mutable_mcreatevideomixermsg();
    create->set_smediaid("mix-1");
    create->set_nserverid(7);
    create->set_evideomixerlayout(EVIDEOMIXERLAYOUT_4);
    create->set_nwidth(640);
    create->set_nheight(480);
    create->set_nframe(15);
  }));
  // The mixer is made before anybody joins it.
  ASSERT_TRUE(m_server.WaitConnections("mixer", [](const auto& list) {
    // Two frames on one connection can only be alice's apply and her create command, as the other
    // connections have sent one each.
    return std::any_of(list.begin(), list.end(), [](const auto& c) { return c.frames == 2; });
  }));
  auto join = [](const std::string& mixer) {
    return Command([&](MMediaDataMessage& m) {
      m.mutable_mjoinvideomixermsg()->set_nserverid(7);
      m.mutable_mjoinvideomixermsg()->set_smediaid(mixer);
    });
  };
  bob.Send(join("mix-1"));
  carol.Send(join("mix-1"));    // a mixer carol did not apply
  bob.Send(Add("mix-1", cam));  // bob is no creator
  // Refused commands are not answered here, so the test counts frames: apply, join, add and this
  // beat make 4 on bob's connection, and the fourth comes in after the add. One open video
  // connection, the sender's, then shows that bob's add made no down-channel.
  bob.Send(SignallingBeat());
  ASSERT_TRUE(m_server.WaitConnections("mixer", [](const auto& list) {
    return std::any_of(list.begin(), list.end(), [](const auto& c) { return c.frames >= 4; });
  }));
  EXPECT_EQ(OpenVideoConnections(), 1u);
  alice.Send(Add("mix-1", cam));
  alice.Send(Add("mix-1", cam));  // held already
  // The list holds the sender's connection and one down-channel with its apply sent. A second
  // channel for the repeated add would make the size 3.
  ASSERT_TRUE(m_server.WaitConnections(
      "video", [](const auto& list) { return list.size() == 2 && list[1].open && list[1].frames == 1; }));

  // The packet goes from the relay through the mixer to bob, 5 header bytes and 6 of payload.
  // Bob's request takes the way back in kind 2 and reaches the device's sender. Reading both first
  // means that the short reads on alice and carol look at the time after the packet was passed on.
  up.Send("packet", 1);
  EXPECT_EQ(bob.Read(11), FramedSocket::Frame("packet", 1));
  bob.Send("key frame", 2);
  EXPECT_EQ(up.Read(14), FramedSocket::Frame("key frame", 2));
  for (FramedSocket* s : {&alice, &carol}) EXPECT_EQ(s->Read(1, 100), "");

  // Deleting the device closes its down-channel: the picture stops.
  alice.Send(Command([&](MMediaDataMessage& m) {
    m.mutable_mdelvideomixermsg()->set_nserverid(7);
    m.mutable_mdelvideomixermsg()->set_smediaid("mix-1");
    m.mutable_mdelvideomixermsg()->set_sdevid(cam);
  }));
  ASSERT_TRUE(m_server.WaitConnections("video", [](const auto& list) { return !list[1].open; }));
  up.Send("after", 1);
  EXPECT_EQ(bob.Read(1, 100), "");
}

// The database's conferences beside the signalling role's and the
// channels': lists, kept notices, records; kicks and deletions only from
// the chair and the creator.
class StandinConferenceDb : public StandinConferences {
 protected:
  StandinConferenceDb() : StandinConferences({"signalling", "db", "confstatus"}) {}
  // A DB connection of the user and its group report.
  std::unique_ptr<FramedSocket> Db(std::int64_t user, std::vector<MDBMediaMessage>* report = nullptr) {
    // The reports are read in any case, so the channel is ready for requests; with a vector they
    // are also stored in the order they came, and tests pick them by index, 3 for conferences and
    // 4 for discussions.
    auto socket = std::make_unique<FramedSocket>(m_server.Port("db"));
    Apply<MDBMediaMessage>(*socket, user, {"db"});
    for (int list = 0; list < kReportLists; ++list) {
      MDBMediaMessage one = Next<MDBMediaMessage>(*socket);
      if (report) report->push_back(one);
    }
    return socket;
  }
  static MDBMediaMessage ConfRecord(ECONFDBTYPE type, std::int64_t conference) {
    MDBMediaMessage record;
    record.set_edbmessagetype(EDBMSGTYPE_CONFDB);
    record.mutable_mconfdbmsg()->set_econfdbtype(type);
    record.mutable_mconfdbmsg()->mutable_mconfdescmsg()->set_ngroupid(conference);
    return record;
  }
  std::vector<std::string> Records() {
    // Reduces each record to one text of role, kind, conference and user, such as "db layout 800
    // 5000000101", so that a whole list can be compared at once.
    std::vector<std::string> out;
    const auto answer = m_server.Command({{"cmd", "conf_records"}});
    for (const auto& record : answer["records"].Items())
      out.push_back(record["role"].Str() + " " + record["kind"].Str() + " " +
                    std::to_string(record["group_id"].Int()) + " " + std::to_string(record["user_id"].Int()));
    return out;
  }
};

TEST_F(StandinConferenceDb, ListsNoticesAndRecords) {
  // The conference list comes fourth, before the discussions.
  std::vector<MDBMediaMessage> report;
  auto alice = Db(kAlice, &report);
  const MGroupOperMessage& list = report.at(3).mgroupopermsg();
  EXPECT_EQ(list.egrouptype(), EGROUPTYPE_CONFGROUP);
  ASSERT_EQ(list.mgetgroupmsg().mgetgrouplistmsg().mconfdescmsglist_size(), 1);
  EXPECT_EQ(list.mgetgroupmsg().mgetgrouplistmsg().mconfdescmsglist(0).ssubject(), "Weekly review");
  EXPECT_FALSE(report.at(3).has_mservertoservermsg());
  EXPECT_EQ(report.at(4).mgroupopermsg().egrouptype(), EGROUPTYPE_DISCUSSION);
  // With conf_server_part on, the conference report carries a server part with domain 7, which the
  // first report didn't have. report is cleared before the second connection, as Db appends and
  // index 3 would still be the old report.
  ASSERT_TRUE(m_server.Command({{"cmd", "set"}, {"role", "db"}, {"conf_server_part", true}})["ok"].Bool());
  report.clear();
  auto again = Db(kAlice, &report);
  EXPECT_EQ(report.at(3).mservertoservermsg().mservermsg().ndomainid(), 7);

  // The member list, for a member.
  MDBMediaMessage members;
  members.set_edbmessagetype(EDBMSGTYPE_GETGROUPMEMBER);
  members.mutable_mgroupmembermsg()->set_egetgroupmemberopertype(EGETGROUPMEMBEROPERTYPE_CONF);
  members.mutable_mgroupmembermsg()->mutable_mgetconfgroupmembermsg()->set_ngroupid(800);
  alice->Send(members.SerializeAsString());
  EXPECT_EQ(Next<MDBMediaMessage>(*alice)
                .mgroupmembermsg()
                .mgetconfgroupmembermsg()
                .mavailableuserbasemsglist_size(),
            3);

  // A notice for carol (connected) and bob (not yet): carol's at once, bob's
  // after his apply; one in bob's name is dropped.
  auto carol = Db(kCarol);
  MDBMediaMessage notice;
  notice.set_edbmessagetype(EDBMSGTYPE_CONFDB);
  notice.mutable_mconfdbmsg()->set_econfdbtype(ECONFDBTYPE_CONFNOTIFY);
  MConfNotifyMessage* body = notice.mutable_mconfdbmsg()->mutable_mconfnotifymsg();
  body->set_econfnotifytype(ECONFNOTIFYTYPE_INVITE);
  body->mutable_msrcuserbasemsg()->set_nuserid(kBob);
  body->mutable_mconfdescmsg()->set_ngroupid(800);
  body->add_ndstuseridlist(kCarol);
  // The same notice goes out twice. The first names bob as source and carol as addressee and is
  // dropped; after the change it names alice, with bob added. Carol's first frame must be alice's,
  // and the beat after it shows that there was no second.
  alice->Send(notice.SerializeAsString());
  body->mutable_msrcuserbasemsg()->set_nuserid(kAlice);
  body->add_ndstuseridlist(kBob);
  alice->Send(notice.SerializeAsString());
  const MDBMediaMessage got = Next<MDBMediaMessage>(*carol);
  EXPECT_EQ(got.mconfdbmsg().mconfnotifymsg().msrcuserbasemsg().nuserid(), kAlice);
  ExpectQuiet(*carol, DbBeat());
  auto bob = Db(kBob);
  // Bob had no DB channel when the notice came, so it was kept for him. His copy lists him alone:
  // the other addressee, carol, has been taken off the list.
  const MDBMediaMessage kept = Next<MDBMediaMessage>(*bob);
  EXPECT_EQ(kept.mconfdbmsg().mconfnotifymsg().ndstuseridlist_size(), 1);
  EXPECT_EQ(kept.mconfdbmsg().mconfnotifymsg().ndstuseridlist(0), kBob);

  // The chair's layout is recorded, a participant's is not.
  MDBMediaMessage layout = ConfRecord(ECONFDBTYPE_MODIFYLAYOUT, 800);
  layout.mutable_mconfdbmsg()->mutable_mconfdescmsg()->set_nlayout(4);
  // Both send the same record, and each beat shows that the sender's copy has been handled. A
  // single record with alice's id is left, so the notices sent above aren't among the records
  // either.
  bob->Send(layout.SerializeAsString());
  alice->Send(layout.SerializeAsString());
  ExpectQuiet(*bob, DbBeat());
  ExpectQuiet(*alice, DbBeat());
  EXPECT_EQ(Records(), std::vector<std::string>{"db layout 800 " + std::to_string(kAlice)});
}

TEST_F(StandinConferenceDb, KicksComeFromTheChairAndDeletionsFromTheCreator) {
  // Bob, no chair, cannot kick carol; alice, the chair, kicks bob.
  QuarvMessage kick = Operation(ECONFOPERTYPE_KICK, kBob, 800);
  kick.mutable_mconferencemsg()
      ->mutable_mconfmembermsg()
      ->add_mdstmeetusermsglist()
      ->mutable_muserbasemsg()
      ->set_nuserid(kCarol);
  m_signalling[kBob]->Send(kick.SerializeAsString());
  ExpectQuiet(*m_signalling[kCarol], SignallingBeat());
  // The envelope is built anew rather than changed, so carol is no longer among its targets. Bob's
  // copy carries a kick code that the request didn't set, so the server adds it.
  kick = Operation(ECONFOPERTYPE_KICK, kAlice, 800);
  kick.mutable_mconferencemsg()
      ->mutable_mconfmembermsg()
      ->add_mdstmeetusermsglist()
      ->mutable_muserbasemsg()
      ->set_nuserid(kBob);
  m_signalling[kAlice]->Send(kick.SerializeAsString());
  const QuarvMessage kicked = Next<QuarvMessage>(*m_signalling[kBob]);
  EXPECT_EQ(kicked.mconferencemsg().mconfmembermsg().econfopertype(), ECONFOPERTYPE_KICK);
  EXPECT_EQ(kicked.mconferencemsg().mconfmembermsg().ekickconfcode(), EKICKCONFCODE_KICK);
  EXPECT_EQ(kicked.mconferencemsg().mconfmembermsg().mconfdescmsg().ngroupid(), 800);

  // A deletion on the channel: bob's goes nowhere, alice's reaches bob and
  // ends the conference.
  const int port = m_server.Port("confstatus");
  FramedSocket aliceChannel(port);
  FramedSocket bobChannel(port);
  Apply<MConfTransMessage>(aliceChannel, kAlice, {"800"});
  Apply<MConfTransMessage>(bobChannel, kBob, {"800"});
  const std::string byBob = ChannelMember(ECONFOPERTYPE_DEL, kBob, 800);
  bobChannel.Send(byBob);
  // Each channel's round trip: its apply is in before alice deletes (the
  // stand-in reads the two connections apart, so bob's could lag behind).
  ExpectQuiet(bobChannel, ChannelBeat());
  ExpectQuiet(aliceChannel, ChannelBeat());
  aliceChannel.Send(ChannelMember(ECONFOPERTYPE_DEL, kAlice, 800));
  EXPECT_EQ(Next<MConfTransMessage>(bobChannel).mconfmembermsg().econfopertype(), ECONFOPERTYPE_DEL);
  // The deletion came in on the conference channel and the entry goes to signalling: both roles
  // work on the same conferences, so 800 is unknown here as well.
  m_signalling[kBob]->Send(Operation(ECONFOPERTYPE_ENTER, kBob, 800).SerializeAsString());
  EXPECT_EQ(Next<QuarvMessage>(*m_signalling[kBob]).eresult(), ERESULTCODE_FAILURE_CONFNOTEXIST);
}

// A recording kept by the control command is listed with its conference.
TEST_F(StandinConferenceDb, AddVodKeepsARecordingInTheConferenceList) {
  EXPECT_TRUE(m_server
                  .Command({{"cmd", "add_vod"},
                            {"group_id", 800},
                            {"vod_id", "v1"},
                            {"name", "Demo"},
                            {"url", "http://127.0.0.1:1/v1.mp4"},
                            {"snapshot_url", "http://127.0.0.1:1/v1.jpg"},
                            {"seconds", 75},
                            {"user_id", kAlice}})["ok"]
                  .Bool());
  // Refused in turn: v1 exists already in 800, conference 999 isn't known, and a recording needs
  // an id. The list read below holds exactly one recording for 800, so the two refused for that
  // conference left nothing there.
  EXPECT_FALSE(m_server.Command({{"cmd", "add_vod"}, {"group_id", 800}, {"vod_id", "v1"}})["ok"].Bool());
  EXPECT_FALSE(m_server.Command({{"cmd", "add_vod"}, {"group_id", 999}, {"vod_id", "v2"}})["ok"].Bool());
  EXPECT_FALSE(m_server.Command({{"cmd", "add_vod"}, {"group_id", 800}})["ok"].Bool());
  std::vector<MDBMediaMessage> report;
  auto bob = Db(kBob, &report);
  const MGetGroupListMessage& list = report.at(3).mgroupopermsg().mgetgroupmsg().mgetgrouplistmsg();
  ASSERT_GT(list.mconfdescmsglist_size(), 0);
  const MConfDescMessage* weekly = nullptr;
  for (const MConfDescMessage& desc : list.mconfdescmsglist())
    if (desc.ngroupid() == 800) weekly = &desc;
  ASSERT_NE(weekly, nullptr);
  ASSERT_EQ(weekly->mvodmsglist_size(), 1);
  EXPECT_EQ(weekly->mvodmsglist(0).svodid(), "v1");
  EXPECT_EQ(weekly->mvodmsglist(0).svodsnapshoturl(), "http://127.0.0.1:1/v1.jpg");
  EXPECT_EQ(weekly->mvodmsglist(0).nvodtime(), 75);
  EXPECT_EQ(weekly->mvodmsglist(0).nuserid(), kAlice);
}

// Server recordings: a member stores one in its own name, once; the maker or
// the chair (alice) deletes it.
TEST_F(StandinConferenceDb, KeepsRecordingsOfTheirMakersAndDeletesThemForMakerOrChair) {
  std::map<std::int64_t, std::unique_ptr<FramedSocket>> db;
  for (std::int64_t user : {kAlice, kBob, kCarol}) db[user] = Db(user);
  // An addition carries the whole recording with its maker; a deletion carries the id alone, so
  // maker is ignored there and passed as 0. Who may delete has to be decided from the stored maker
  // and the chair, not from the message.
  const auto vod = [](ECONFDBTYPE type, std::int64_t maker, const std::string& id) {
    MDBMediaMessage record = ConfRecord(type, 800);
    MVodMessage* v = record.mutable_mconfdbmsg()->mutable_mconfdescmsg()->add_mvodmsglist();
    v->set_svodid(id);
    if (type == ECONFDBTYPE_ADDRECORD) {
      v->set_nuserid(maker);
      v->set_svodname("Weekly");
      v->set_svodurl("http://127.0.0.1:8080/vod/play.html?file=" + id);
      v->set_nvodtime(42);
    }
    return record;
  };
  struct Step {
    std::int64_t from;
    MDBMediaMessage record;
  };
  // r1 is tried in alice's name before it is stored in bob's, so the first row can't fail as a
  // duplicate. Carol's attempt at r1 comes while it is still stored, so that it can fail for want
  // of the right alone. Of the nine rows four take effect.
  const Step steps[] = {
      {kBob, vod(ECONFDBTYPE_ADDRECORD, kAlice, "r1")},  // in another's name
      {kBob, vod(ECONFDBTYPE_ADDRECORD, kBob, "")},      // no id
      {kBob, vod(ECONFDBTYPE_ADDRECORD, kBob, "r1")},
      {kBob, vod(ECONFDBTYPE_ADDRECORD, kBob, "r1")},  // twice
      {kCarol, vod(ECONFDBTYPE_ADDRECORD, kCarol, "r2")},
      {kCarol, vod(ECONFDBTYPE_DELRECORD, 0, "r1")},  // neither maker nor chair
      {kAlice, vod(ECONFDBTYPE_DELRECORD, 0, "r9")},  // none such
      {kAlice, vod(ECONFDBTYPE_DELRECORD, 0, "r1")},
      {kCarol, vod(ECONFDBTYPE_DELRECORD, 0, "r2")},
  };
  // Each step's round trip before the next: the stand-in reads the
  // connections apart.
  for (const Step& step : steps) {
    // No step is answered, whether it takes effect or not, so the beat serves both as proof of
    // that and as the end of the step.
    db[step.from]->Send(step.record.SerializeAsString());
    ExpectQuiet(*db[step.from], DbBeat());
  }
  std::vector<std::string> kept;
  const auto answer = m_server.Command({{"cmd", "conf_records"}});
  for (const auto& record : answer["records"].Items()) {
    if (record["kind"].Str() != "vod") continue;
    kept.push_back(record["oper"].Str() + " " + record["vod_id"].Str() + " " +
                   std::to_string(record["user_id"].Int()) +
                   (record["oper"].Str() == "add" ? " " + std::to_string(record["seconds"].Int()) : ""));
  }
  // Four records for nine steps: bob's and carol's additions with 42 seconds, then the chair's
  // deletion of bob's r1 and carol's of her own r2. A deletion is recorded under the user who made
  // it, not the recording's maker, and is listed here without a length.
  EXPECT_EQ(kept, (std::vector<std::string>{
                      "add r1 " + std::to_string(kBob) + " 42", "add r2 " + std::to_string(kCarol) + " 42",
                      "delete r1 " + std::to_string(kAlice), "delete r2 " + std::to_string(kCarol)}));
}

}  // namespace
