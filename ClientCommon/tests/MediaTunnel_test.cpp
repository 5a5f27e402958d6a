#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "MediaTestSupport.h"
#include "StandinClient.h"
#include "Tinyproxy.h"

namespace {

using media_test::TestController;
using standin::StandinProcess;
using standin::TinyproxyProcess;
using standin::json::ToHex;

// Builds a frame by hand: the payload length as four bytes, high byte first, then one kind byte,
// then the payload. Frame("early", 1) gives 00 00 00 05 01 followed by the five letters.
std::string Frame(const std::string& payload, int kind) {
  const auto n = static_cast<std::uint32_t>(payload.size());
  std::string header{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n), static_cast<char>(kind)};
  return header + payload;
}

class MediaTunnel : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests may use the ports without
  // checking the server again.
  void SetUp() override { ASSERT_TRUE(m_server.Ready()); }
  int MediaPort() { return m_server.Port("media"); }
  int RawPort() { return m_server.Port("raw"); }

  StandinProcess m_server{{"media", "raw"}};
};

TEST_F(MediaTunnel, CarriesMessagesThroughTinyproxyWithBasicAuthorisation) {
  if (!TinyproxyProcess::Available()) GTEST_SKIP() << "tinyproxy is not installed";
  TinyproxyProcess proxy({"user", "pass", {MediaPort()}});
  ASSERT_TRUE(proxy.Ready());
  TestController c;
  c.OnUseProxy(1, "127.0.0.1", proxy.Port(), "user", "pass", "corp");
  {
    // createMediaChannel runs here with the map mutex already held, and the same hold covers the
    // raw pointer from the lookup until both early sends are done.
    CMutexProxy hold(c.MapMutex());
    ASSERT_TRUE(c.createMediaChannel("t", "127.0.0.1", MediaPort()));
    CMediaProxy* tunnel = c.FindProxyOfMediaID("t");
    ASSERT_NE(dynamic_cast<CHttpTunnelMediaProxy*>(tunnel), nullptr);
    // The proxy object names the media server, not the HTTP proxy.
    EXPECT_EQ(tunnel->GetPort(), MediaPort());
    // Both wait for the tunnel, not just for the HTTP proxy server.
    tunnel->vSendData2("early2", 6);
    tunnel->vSendData("early1", 6);
  }
  ASSERT_TRUE(c.WaitLog("open:t"));
  EXPECT_EQ(c.GetProxyStatus(), 200);
  // The expected order differs from the order of the calls: connect data comes first, then early1
  // on path 1, then early2 on path 2, although early2 was handed over first. The numbers match
  // those TestController records for its two receive hooks.
  std::vector<std::pair<int, std::string>> sent{{1, "apply:t"}, {1, "early1"}, {2, "early2"}};
  unsigned seed = 0;
  // Four sizes on two paths add eight messages to the three above, so eleven must come back. The
  // empty ones count too: a zero-length message has to arrive as a message. Each gets its own
  // letter, 'a' to 'h', so mixed-up contents show.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{70000}, std::size_t{1} << 20}) {
    for (int path : {1, 2}) {
      std::string bytes(size, static_cast<char>('a' + seed++ % 26));
      CMediaProxy* tunnel = nullptr;
      std::unique_ptr<CMutexProxy> lock(c.LockMediaProxy("t", tunnel));
      ASSERT_NE(tunnel, nullptr);
      if (path == 1) tunnel->vSendData(bytes.data(), static_cast<int>(bytes.size()));
      if (path == 2) tunnel->vSendData2(bytes.data(), static_cast<int>(bytes.size()));
      sent.emplace_back(path, std::move(bytes));
    }
  }
  ASSERT_TRUE(c.WaitReceived(sent.size()));
  const auto received = c.ReceivedData();
  ASSERT_EQ(received.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(received[i].first, sent[i].first) << i;
    // Compared inside EXPECT_TRUE so that a mismatch does not print a megabyte of payload.
    EXPECT_TRUE(received[i].second == sent[i].second) << i;
  }
  const auto connections = m_server.Connections("media");
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(m_server.Received(connections[0].id).size(), sent.size());
}

// The credentials are those the controller offers; the proxy itself is always set up with user and
// pass.
struct RefusalCase {
  const char* name;
  std::string user;
  std::string password;
  bool portAllowed;
  int status;
};

TEST_F(MediaTunnel, TinyproxyRefusalsEndTheChannelWithoutRetry) {
  if (!TinyproxyProcess::Available()) GTEST_SKIP() << "tinyproxy is not installed";
  // Tinyproxy answers a wrong password with 401 and missing credentials with
  // 407; a port outside its ConnectPort list with 403.
  const RefusalCase cases[] = {
      {"wrong password", "user", "wrong", true, 401},
      {"no credentials", "", "", true, 407},
      {"forbidden port", "user", "pass", false, 403},
  };
  for (const RefusalCase& rc : cases) {
    SCOPED_TRACE(rc.name);
    // For the forbidden port the allowed list holds just the next port: with the media server on
    // 40000 it is 40001, so the CONNECT to 40000 is refused.
    TinyproxyProcess proxy({"user", "pass", {rc.portAllowed ? MediaPort() : MediaPort() + 1}});
    ASSERT_TRUE(proxy.Ready());
    TestController c;
    c.OnUseProxy(1, "127.0.0.1", proxy.Port(), rc.user.c_str(), rc.password.c_str(), "");
    ASSERT_TRUE(c.createMediaChannelLocked("t", "127.0.0.1", MediaPort()));
    const std::string failure = "fail:" + std::to_string(rc.status);
    ASSERT_TRUE(c.WaitLog(failure));
    ASSERT_TRUE(c.WaitLog("release"));
    // The failure hook logged the refusal code while it was still set; once the channel is
    // released the status reads -1 again.
    EXPECT_EQ(c.GetProxyStatus(), -1);
    EXPECT_EQ(c.MapSize(), 0u);
    // The connection to the HTTP proxy goes away: the proxy object is freed.
    ASSERT_TRUE(c.WaitUntil([&] { return c.Created() == c.Releases(); }));
    // TestController reopens channels by default, so a scheduled retry would run in these passes
    // and add a "recreate:" entry, which the exact log comparison below would catch.
    c.Tick(6);
    EXPECT_EQ(c.LogEntries(), (std::vector<std::string>{failure, "release"}));
    EXPECT_TRUE(c.ReceivedData().empty());
    EXPECT_TRUE(m_server.Connections("media").empty());
  }
}

struct CaptureCase {
  const char* user;
  const char* password;
  const char* authorization;  // null: no header
};

TEST_F(MediaTunnel, ConnectRequestIsExactlyTheDocumentedBytes) {
  const CaptureCase cases[] = {
      {"", "", nullptr},
      {"user", "pass", "dXNlcjpwYXNz"},
      {"user", "", "dXNlcjo="},
  };
  for (const CaptureCase& cc : cases) {
    SCOPED_TRACE(cc.user);
    // The raw role never answers in this test, so the tunnel stays pending and whatever it
    // receives is what the client sends unprompted.
    ASSERT_TRUE(m_server.Command({{"cmd", "set"}, {"role", "raw"}, {"reply_after", "never"}})["ok"].Bool());
    const std::size_t before = m_server.Connections("raw").size();
    auto c = std::make_unique<TestController>();
    c->OnUseProxy(1, "127.0.0.1", RawPort(), cc.user, cc.password, "domain");
    ASSERT_TRUE(c->createMediaChannelLocked("m", "10.1.2.3", 5000));
    std::string expected =
        "CONNECT 10.1.2.3:5000 HTTP/1.1\r\nHost:10.1.2.3\r\nProxy-Connection: Keep-Alive\r\n";
    // An empty password still gives a header, with the colon kept after the user name; only the
    // case with neither sends none. The domain passed to OnUseProxy must not show up in the
    // request.
    if (cc.authorization) expected += std::string("Proxy-Authorization: Basic ") + cc.authorization + "\r\n";
    expected += "\r\n";
    ASSERT_TRUE(m_server.WaitConnections("raw", [&](const auto& list) { return list.size() > before; }));
    // The case's own connection: the first one after those of earlier cases.
    const int id = m_server.Connections("raw")[before].id;
    std::string captured;
    ASSERT_TRUE(c->WaitUntil([&] {
      captured = m_server.ReceivedRaw(id);
      return captured.size() >= expected.size();
    }));
    EXPECT_EQ(captured, expected);
    // Nothing of the module's reaches the HTTP proxy before its answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(m_server.ReceivedRaw(id), expected);
    // The controller ends here: a tunnel still waiting for its answer is
    // closed too, and no other connection is left behind (a close from the
    // HTTP proxy's side would be reopened).
    c.reset();
    ASSERT_TRUE(m_server.WaitConnections("raw", [&](const auto& list) { return !list[before].open; }));
    EXPECT_EQ(m_server.Connections("raw").size(), before + 1);
  }
}

struct AnswerCase {
  const char* name;
  std::vector<std::string> parts;  // sent 20 ms apart
  int status;                      // what the module learns
  std::vector<std::string> data;   // what reaches the module, in order
};

TEST_F(MediaTunnel, AnswerHeadIsBufferedAndWhatFollowsItIsKept) {
  const std::string head200 = "HTTP/1.0 200 Connection established\r\nProxy-agent: test\r\n\r\n";
  // The cuts fall at awkward places: the first piece ends after "HTTP/1.0 2", inside the status
  // code, and the second after "Pro" of Proxy-agent. The third completes the head and carries a
  // frame in the same piece, which must be delivered ahead of the echoed connect data.
  const AnswerCase cases[] = {
      {"head in pieces, frame right behind it",
       {head200.substr(0, 10), head200.substr(10, 30), head200.substr(40) + Frame("early", 1)},
       200,
       {"early", "apply:m"}},
      {"head in one piece", {head200}, 200, {"apply:m"}},
      {"refused, with a body that looks like a frame",
       {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n" + Frame("not yours", 1)},
       407,
       {}},
      {"not HTTP at all", {"SSH-2.0-OpenSSH\r\n\r\n"}, 0, {}},
      {"answer too short for a status", {"HTTP/1\r\n\r\n"}, 0, {}},
  };
  for (const AnswerCase& ac : cases) {
    SCOPED_TRACE(ac.name);
    standin::json::Array parts;
    // Sent as hex because a frame header contains zero bytes and other non-text values.
    for (const std::string& p : ac.parts) parts.emplace_back(ToHex(p));
    ASSERT_TRUE(m_server
                    .Command({{"cmd", "set"},
                              {"role", "raw"},
                              {"reply_after", "head"},
                              {"reply_parts", parts},
                              {"gap_ms", 20},
                              {"then_echo", true}})["ok"]
                    .Bool());
    TestController c;
    c.OnUseProxy(1, "127.0.0.1", RawPort(), "", "", "");
    ASSERT_TRUE(c.createMediaChannelLocked("m", "10.9.9.9", 7000));
    if (ac.status == 200) {
      ASSERT_TRUE(c.WaitLog("open:m"));
      EXPECT_EQ(c.GetProxyStatus(), 200);
      ASSERT_TRUE(c.WaitReceived(ac.data.size()));
      std::vector<std::string> got;
      for (const auto& [path, bytes] : c.ReceivedData()) got.push_back(bytes);
      EXPECT_EQ(got, ac.data);
    } else {
      ASSERT_TRUE(c.WaitLog("fail:" + std::to_string(ac.status)));
      ASSERT_TRUE(c.WaitUntil([&] { return c.Created() == c.Releases(); }));
      // Leaves time for a wrongly delivered body or a late reopen to show before the checks that
      // nothing arrived and just one proxy was released.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      EXPECT_TRUE(c.ReceivedData().empty());
      EXPECT_EQ(c.CountLog("open:m"), 0);
      EXPECT_EQ(c.Releases(), 1);
    }
  }
}

}  // namespace
