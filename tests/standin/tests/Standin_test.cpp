#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <thread>

#include "ProtoUtil.h"
#include "Roles.h"
#include "ServiceRoles.h"
#include "StandinClient.h"
#include "mediamessage.pb.h"

namespace {

using standin::StandinProcess;
using standin::json::Object;

// A blocking framed client on a plain socket.
class FramedSocket {
 public:
  explicit FramedSocket(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~FramedSocket() { ::close(m_fd); }
  bool connected() const { return m_connected; }
  int LocalPort() const {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
  }

  void SendRaw(const std::string& bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void Send(const std::string& payload, int kind = 1) { SendRaw(Frame(payload, kind)); }
  static std::string Frame(const std::string& payload, int kind) {
    const auto n = static_cast<std::uint32_t>(payload.size());
    std::string header{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n), static_cast<char>(kind)};
    return header + payload;
  }
  // Bytes until limit came or nothing more arrived for waitMs.
  std::string Read(std::size_t limit, int waitMs = 5000) {
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < limit) {
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, waitMs) <= 0) break;
      const ssize_t n = ::recv(m_fd, buffer, std::min(sizeof buffer, limit - bytes.size()), 0);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  // Whether the server closed the connection within waitMs.
  bool ClosedByPeer(int waitMs = 5000) {
    char c;
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, waitMs) > 0 && ::recv(m_fd, &c, 1, 0) == 0;
  }

 private:
  int m_fd;
  bool m_connected = false;
};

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
  for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "\"open", "{\"a\":1} x", "nan", "\"\x01\""}) {
    EXPECT_FALSE(standin::json::Parse(bad).error.empty()) << bad;
  }
  EXPECT_EQ(standin::json::ToHex(std::string("\x00\xff", 2)), "00ff");
  EXPECT_EQ(standin::json::FromHex("00FF"), std::string("\x00\xff", 2));
  EXPECT_FALSE(standin::json::FromHex("0g"));
  EXPECT_EQ(standin::json::Fingerprint(""), "cbf29ce484222325");
}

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
  ASSERT_TRUE(m_server.WaitConnections("media", [](const auto& list) {
    return list.size() == 3 && list[0].frames == 1 && list[1].frames == 1 && list[2].frames == 1;
  }));
  // The stand-in's id of a client's connection, by the client's port.
  auto idOf = [&](const FramedSocket& s) {
    for (const auto& info : m_server.Connections("media")) {
      if (info.peerPort == s.LocalPort()) return info.id;
    }
    return -1;
  };
  EXPECT_EQ(m_server.MediaIds(idOf(a)), std::vector<std::string>{"chat-7"});
  a.Send("hello b");
  EXPECT_EQ(b.Read(12), FramedSocket::Frame("hello b", 1));
  EXPECT_EQ(c.Read(1, 100), "");
  EXPECT_EQ(a.Read(1, 100), "");
  // A release withdraws the id: nothing more reaches b.
  b.Send(RouterApply("chat-7", 1, EROUTERTYPE_RELEASE));
  ASSERT_TRUE(
      m_server.WaitConnections("media", [&](const auto&) { return m_server.MediaIds(idOf(b)).empty(); }));
  a.Send("again");
  EXPECT_EQ(b.Read(1, 100), "");
}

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
  ASSERT_TRUE(m_server.Command({{"cmd", "set"}, {"role", "media"}, {"hold_ms", 300}})["ok"].Bool());
  FramedSocket held(m_server.Port("media"));
  const auto start = std::chrono::steady_clock::now();
  held.Send("late");
  EXPECT_EQ(held.Read(9), FramedSocket::Frame("late", 1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));

  ASSERT_TRUE(
      m_server.Command({{"cmd", "set"}, {"role", "media"}, {"hold_ms", 0}, {"on_accept", "close"}})["ok"]
          .Bool());
  FramedSocket dropped(m_server.Port("media"));
  EXPECT_TRUE(dropped.ClosedByPeer());
}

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

// One frame's payload from the socket; empty when none came.
std::string ReadFrame(FramedSocket& socket) {
  const std::string header = socket.Read(5);
  if (header.size() < 5) return {};
  const auto* h = reinterpret_cast<const unsigned char*>(header.data());
  const std::size_t size =
      (std::size_t{h[0]} << 24) | (std::size_t{h[1]} << 16) | (std::size_t{h[2]} << 8) | h[3];
  return socket.Read(size);
}

class StandinServices : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_server.Ready()); }
  StandinProcess m_server{{"signalling", "db"}};
};

TEST_F(StandinServices, HandshakeNeedsTheUpperCaseMd5OfTheIdentifyAndTheVersion) {
  const std::string identify = "0f8fad5b-d9cb-469f-a165-70867728950e";
  const std::string secret = standin::Md5UpperHex(identify);
  std::string lower = secret;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  struct Case {
    const char* name;
    std::string secret;
    const char* version;  // null: not on the wire
    int result;
  };
  const Case cases[] = {
      {"good", secret, "Test_4.0.0.548", 1},
      {"wrong secret", standin::Md5UpperHex("other"), "Test_4.0.0.548", 5},
      {"lower-case secret", lower, "Test_4.0.0.548", 5},
      {"no version", secret, nullptr, 5},
      {"other version", secret, "Test_4.0.0.549", 5},
  };
  EXPECT_EQ(standin::Md5UpperHex(""), "D41D8CD98F00B204E9800998ECF8427E");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramedSocket socket(m_server.Port("signalling"));
    ASSERT_TRUE(socket.connected());
    QuarvMessage hello = palvo::proto::MakeEnvelope(EMESSAGETYPE_PROTOCOL, BT_IM);
    hello.mutable_mprotocolmsg()->set_sidentify(identify);
    hello.mutable_mprotocolmsg()->set_ssecret(c.secret);
    hello.mutable_mprotocolmsg()->set_sserverip("127.0.0.1");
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
  FramedSocket socket(m_server.Port("signalling"));
  QuarvMessage hello = palvo::proto::MakeEnvelope(EMESSAGETYPE_PROTOCOL, BT_IM);
  hello.mutable_mprotocolmsg()->set_sidentify(identify);
  hello.mutable_mprotocolmsg()->set_ssecret(secret);
  hello.mutable_mprotocolmsg()->set_sserverip("127.0.0.1");
  hello.mutable_mprotocolmsg()->set_sversion("Test_4.0.0.548");
  socket.Send(hello.SerializePartialAsString());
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

TEST_F(StandinServices, DbWantsTheRouteTableApplyFirst) {
  {
    FramedSocket socket(m_server.Port("db"));
    MDBMediaMessage request;
    request.set_edbmessagetype(EDBMSGTYPE_SEARCHMEMBER);
    socket.Send(request.SerializeAsString());
    EXPECT_TRUE(socket.ClosedByPeer());
  }
  FramedSocket socket(m_server.Port("db"));
  MDBMediaMessage apply;
  apply.mutable_mroutertablemsg()->set_eroutertype(EROUTERTYPE_APPLY);
  apply.mutable_mroutertablemsg()->add_smediaidlist("42");
  apply.mutable_mroutertablemsg()->set_bserver(false);
  socket.Send(apply.SerializeAsString());
  MDBMediaMessage beat;
  beat.set_edbmessagetype(EDBMSGTYPE_HEARTBEAT);
  socket.Send(beat.SerializeAsString());
  EXPECT_EQ(ReadFrame(socket), beat.SerializeAsString());
  MDBMediaMessage request;
  request.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  socket.Send(request.SerializeAsString());
  EXPECT_EQ(ReadFrame(socket), request.SerializeAsString());
  const int id = m_server.Connections("db").back().id;
  EXPECT_EQ(m_server.MediaIds(id), std::vector<std::string>{"42"});
}

}  // namespace
