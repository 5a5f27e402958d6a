// Two peer-to-peer controllers in one process, each listening on loopback,
// with the loopback stand-in as the relay server.

#include "P2PNetController.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "StandinClient.h"
#include "base/ProcessEnd.h"
#include "mediamessage.pb.h"
#include "netio/Frame.h"

namespace {

using namespace std::chrono_literals;

// Every wait on an event; generous, so that two busy cores do not fail a case.
constexpr auto kPatience = std::chrono::seconds(60);
constexpr int kPatienceMs = static_cast<int>(std::chrono::milliseconds(kPatience).count());

int FreePort() { return standin::FreeLoopbackPort(); }
constexpr int kListenTries = 8;

// A module's controller as the tests see it: records its hooks and counts
// its links from creation to release.
class Peer : public CP2PNetController {
 public:
  explicit Peer(std::shared_ptr<Fundara::TickSource> ticks = nullptr) {
    if (ticks) SetHandshakeTickSource(std::move(ticks));
    SetListenIP("127.0.0.1");
  }
  // Every link ended, so none calls back into a controller that is gone.
  ~Peer() override {
    StopListen();
    CloseAllP2PLinks();
    CloseAllConnections();
    EXPECT_EQ(Live(), 0u) << "links still alive";
  }

  // Listens on a free port: a port found free may be taken by another
  // process's connection before the listen, so a few are tried.
  void Listen() {
    for (int i = 0; i < kListenTries && GetListenPort() <= 0; ++i) {
      SetAddress("127.0.0.1", 0, "127.0.0.1", FreePort());
      StartListen();
    }
    ASSERT_GT(GetListenPort(), 0);
  }
  int Port() { return GetLocalPort(); }

  // The relay's router table, so the stand-in relays the media id.
  void vGetConnectData(const std::string& id, std::string& out) override {
    MIMTransMessage message;
    MRouterTableMessage* table = message.mutable_mroutertablemsg();
    table->set_eroutertype(EROUTERTYPE_APPLY);
    table->set_bserver(false);
    table->add_smediaidlist(id);
    out = message.SerializeAsString();
  }
  void vOnOpenOK(const std::string& id, CMediaProxy* proxy) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_opens[id];
    m_peerLink[id] = dynamic_cast<CP2PProxy*>(proxy) != nullptr;
    m_changed.notify_all();
  }
  void vOnCloseConnect(CMediaProxy*) override {}
  void vOnRecvNetData(CMediaProxy*, const char* data, int length) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.insert(std::string(data, static_cast<std::size_t>(length)));
    m_changed.notify_all();
  }
  void vReleaseConnection(CMediaProxy* proxy) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_live.erase(proxy)) ++m_badReleases;
    m_changed.notify_all();
  }
  CMediaProxy* CreateMediaProxy(bool useFilter) override {
    CMediaProxy* proxy = CMediaController::CreateMediaProxy(useFilter);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_live.insert(proxy);
    return proxy;
  }
  // Counted once the controller has dealt with it (held, answered or
  // refused), so a test that waits on the count sees its outcome.
  void OnHandShakePacket(const std::string& text, CP2PProxy* link) override {
    CP2PNetController::OnHandShakePacket(text, link);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (text.rfind("01", 0) == 0 || text.rfind("03", 0) == 0) ++m_hellos;
    m_changed.notify_all();
  }
  CP2PProxy* CreateP2PProxy(IOHandle* handle) override {
    CP2PProxy* link = CP2PNetController::CreateP2PProxy(handle);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_live.insert(link);
    ++m_linksMade;
    return link;
  }

  template <typename Pred>
  bool WaitUntil(Pred pred, std::chrono::milliseconds limit =
                                std::chrono::duration_cast<std::chrono::milliseconds>(kPatience)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::unique_lock<std::mutex> lock(m_mutex);
      m_changed.wait_for(lock, 5ms);
    }
    return true;
  }
  int Opens(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opens.count(id) ? m_opens[id] : 0;
  }
  bool OnPeerLink(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peerLink[id];
  }
  bool Received(const std::string& data) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received.count(data) > 0;
  }
  std::size_t Live() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_live.size();
  }
  int LinksMade() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_linksMade;
  }
  int BadReleases() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_badReleases;
  }
  // Hellos (01, 03) dealt with, held ones counted again when answered.
  int Hellos() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hellos;
  }
  std::size_t MapSize() {
    CMutexProxy hold(m_MediaProxyMutex);
    return m_MediaProxyMap.size();
  }
  void Send(const std::string& id, const std::string& data) {
    CMediaProxy* proxy = nullptr;
    std::unique_ptr<CMutexProxy> lock(LockMediaProxy(id, proxy));
    ASSERT_NE(proxy, nullptr) << id;
    proxy->vSendData(data.data(), static_cast<int>(data.size()));
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<std::string, int> m_opens;
  std::map<std::string, bool> m_peerLink;
  std::set<std::string> m_received;
  std::set<CMediaProxy*> m_live;
  int m_badReleases = 0;
  int m_linksMade = 0;
  int m_hellos = 0;
};

// For a wait that only the peer's watchdog ends (the handshake time, the
// wait for the peer's dial): one pass of its ticks per look until pred
// holds. Only once the watchdog runs (listening, or a candidate failed) and
// no handshake that the case needs is still under way.
template <typename Pred>
bool TickUntil(Peer& peer, Fundara::ManualTicks& ticks, Pred pred) {
  return peer.WaitUntil([&] {
    if (pred()) return true;
    ticks.Advance();
    return false;
  });
}

// The loopback address at that port (0: any).
sockaddr_in Loopback(int port = 0) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  return a;
}

// Binds the socket to a free loopback port, listening with that backlog
// unless it is negative; the port, 0 when that failed.
int BindLoopback(int fd, int backlog = -1) {
  sockaddr_in a = Loopback();
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
  if (backlog >= 0 && ::listen(fd, backlog) != 0) return 0;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

// A plain TCP client speaking the framed link by hand. Its local port is
// bound when it is made and stays its own until it goes: a port looked up
// free and bound again later may meanwhile be another test's.
class RawClient {
 public:
  RawClient() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)), m_localPort(BindLoopback(m_fd)) {}
  explicit RawClient(int port) : RawClient() { Connect(port); }
  // A connection accepted by a RawListener.
  struct Accepted {
    int fd;
  };
  explicit RawClient(Accepted accepted) : m_fd(accepted.fd), m_connected(accepted.fd >= 0) {}
  ~RawClient() { ::close(m_fd); }
  // Bound but not yet connected, the port refuses connections at once.
  int LocalPort() const { return m_localPort; }
  bool Connect(int port) {
    const sockaddr_in a = Loopback(port);
    m_connected = m_localPort > 0 && ::connect(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    return m_connected;
  }
  bool Connected() const { return m_connected; }
  void SendFrame(const std::string& payload) {
    unsigned char head[netio::kFrameHeaderSize];
    netio::EncodeFrameHeader(static_cast<std::uint32_t>(payload.size()), netio::kFrameKindFirst, head);
    std::string bytes(reinterpret_cast<char*>(head), sizeof head);
    bytes += payload;
    ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // The payload of the next frame; nullopt when none came in time.
  std::optional<std::string> ReadFrame(int waitMs = kPatienceMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
      if (m_inbox.size() >= netio::kFrameHeaderSize) {
        const auto head = netio::DecodeFrameHeader(reinterpret_cast<const unsigned char*>(m_inbox.data()));
        if (m_inbox.size() >= netio::kFrameHeaderSize + head.length) {
          std::string payload = m_inbox.substr(netio::kFrameHeaderSize, head.length);
          m_inbox.erase(0, netio::kFrameHeaderSize + head.length);
          return payload;
        }
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char buffer[512];
      const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (n <= 0) return std::nullopt;
      m_inbox.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // True when the other side closed within the wait (what it sent before is skipped).
  bool ClosedByPeer(int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    char buffer[256];
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (n <= 0) return true;
    }
  }

 private:
  int m_fd;
  int m_localPort = 0;
  bool m_connected = false;
  std::string m_inbox;
};

// A loopback port whose connections the test takes one by one.
class RawListener {
 public:
  RawListener() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)), m_port(BindLoopback(m_fd, 8)) {}
  ~RawListener() { ::close(m_fd); }
  int Port() const { return m_port; }
  // The next connection; nullptr when none came in time.
  std::unique_ptr<RawClient> Accept() {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, kPatienceMs) <= 0) return nullptr;
    const int fd = ::accept(m_fd, nullptr, nullptr);
    return fd < 0 ? nullptr : std::make_unique<RawClient>(RawClient::Accepted{fd});
  }

 private:
  int m_fd;
  int m_port = 0;
};

// A loopback port that takes no connection: its accept queue is full and
// never drained, so further connection attempts hang unanswered.
class Blackhole {
 public:
  Blackhole() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    m_port = BindLoopback(m_listen, 0);
    const sockaddr_in a = Loopback(m_port);
    for (int& fd : m_fillers) {
      fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    // The accept queue is full once a filler got in; later attempts hang.
    pollfd filled[2] = {{m_fillers[0], POLLOUT, 0}, {m_fillers[1], POLLOUT, 0}};
    ::poll(filled, 2, kPatienceMs);
  }
  ~Blackhole() { Close(); }
  // The attempts still hanging are refused at their next retry.
  void Close() {
    for (int& fd : m_fillers) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    if (m_listen >= 0) ::close(m_listen);
    m_listen = -1;
  }
  int Port() const { return m_port; }

 private:
  int m_listen = -1;
  int m_fillers[2] = {-1, -1};
  int m_port = 0;
};

CONNECTIONINFO Info(int role, int peerPort, int relayPort) {
  CONNECTIONINFO info;
  info.nRole = role;
  info.sPeerLocalIP = "127.0.0.1";
  info.nPeerLocalPort = peerPort;
  info.bPeerLocal = peerPort != 0;
  info.sRelayIP = "127.0.0.1";
  info.nRelayport = relayPort;
  return info;
}

class P2PChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_server.Ready());
    ASSERT_TRUE(m_server.Command({{"cmd", "set"}, {"role", "media"}, {"mode", "relay"}})["ok"].Bool());
  }
  int RelayPort() { return m_server.Port("media"); }

  standin::StandinProcess m_server{{"media"}};
};

// Which side's connector reaches the other: the other side's attempts are
// held back on its listener lock until the dialogue is over.
struct Dialogue {
  const char* name;
  bool holdAcceptor;  // true: the Sender's connector wins; false: the Acceptor's
};

void PrintTo(const Dialogue& dialogue, std::ostream* os) { *os << dialogue.name; }

class P2PDialogue : public P2PChannel, public ::testing::WithParamInterface<Dialogue> {};

TEST_P(P2PDialogue, EndsWithOneOpenPerSideOnOneLink) {
  Peer sender, acceptor;
  sender.Listen();
  acceptor.Listen();
  Peer& held = GetParam().holdAcceptor ? acceptor : sender;
  IOListener* listener = nullptr;
  std::unique_ptr<CMutexProxy> hold(held.LockListener(listener));

  acceptor.CreateChannel("call-1", Info(0, sender.Port(), RelayPort()));
  sender.CreateChannel("call-1", Info(1, acceptor.Port(), RelayPort()));
  ASSERT_TRUE(sender.WaitUntil([&] { return sender.Opens("call-1") == 1; }));
  ASSERT_TRUE(acceptor.WaitUntil([&] { return acceptor.Opens("call-1") == 1; }));
  hold.reset();  // the held side's connector now finds the channel taken

  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(sender.Opens("call-1"), 1);
  EXPECT_EQ(acceptor.Opens("call-1"), 1);
  EXPECT_TRUE(sender.OnPeerLink("call-1"));
  EXPECT_TRUE(acceptor.OnPeerLink("call-1"));
  EXPECT_EQ(sender.MapSize(), 1u);
  EXPECT_EQ(acceptor.MapSize(), 1u);
  // Both sides write on the link they took, and it is one link.
  sender.Send("call-1", "to-acceptor");
  acceptor.Send("call-1", "to-sender");
  EXPECT_TRUE(acceptor.WaitUntil([&] { return acceptor.Received("to-acceptor"); }));
  EXPECT_TRUE(sender.WaitUntil([&] { return sender.Received("to-sender"); }));
  EXPECT_EQ(sender.BadReleases() + acceptor.BadReleases(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothRoles, P2PDialogue,
                         ::testing::Values(Dialogue{"SenderReachesAcceptor", true},
                                           Dialogue{"AcceptorReachesSender", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both sides dial at once, for several media ids over the one pair of
// listening ports: whichever way each id ends (peer link or relay), both
// sides agree and each has exactly one link.
TEST_F(P2PChannel, SimultaneousDialoguesLeaveOneLinkPerSide) {
  Peer a, b;
  a.Listen();
  b.Listen();
  const std::vector<std::string> ids = {"s-1", "s-2", "s-3", "s-4"};
  std::thread other([&] {
    for (const std::string& id : ids) b.CreateChannel(id, Info(0, a.Port(), RelayPort()));
  });
  for (const std::string& id : ids) a.CreateChannel(id, Info(1, b.Port(), RelayPort()));
  other.join();
  for (const std::string& id : ids) {
    ASSERT_TRUE(a.WaitUntil([&] { return a.Opens(id) >= 1; })) << id;
    ASSERT_TRUE(b.WaitUntil([&] { return b.Opens(id) >= 1; })) << id;
  }
  // The relay drops what it cannot forward yet: an id carried by it is
  // ready once both sides' connections have applied it there.
  for (const std::string& id : ids) {
    if (a.OnPeerLink(id) || b.OnPeerLink(id)) continue;
    ASSERT_TRUE(m_server.WaitConnections("media", [&](const auto& list) {
      return std::count_if(list.begin(), list.end(), [&](const standin::ConnectionInfo& c) {
               const std::vector<std::string> applied = m_server.MediaIds(c.id);
               return c.open && std::find(applied.begin(), applied.end(), id) != applied.end();
             }) >= 2;
    })) << id;
  }
  EXPECT_EQ(a.MapSize(), ids.size());
  EXPECT_EQ(b.MapSize(), ids.size());
  for (const std::string& id : ids) {
    EXPECT_EQ(a.Opens(id), 1) << id;
    EXPECT_EQ(b.Opens(id), 1) << id;
    EXPECT_EQ(a.OnPeerLink(id), b.OnPeerLink(id)) << id;
    a.Send(id, "a:" + id);
    b.Send(id, "b:" + id);
  }
  for (const std::string& id : ids) {
    EXPECT_TRUE(b.WaitUntil([&] { return b.Received("a:" + id); })) << id;
    EXPECT_TRUE(a.WaitUntil([&] { return a.Received("b:" + id); })) << id;
  }
}

// A candidate that never answers is given up after the connect wait (five
// seconds unless a test shortens it, as here) and the relay carries the
// channel on both sides.
TEST_F(P2PChannel, BlackholedCandidateTimesOutAndTheRelayCarriesTheChannel) {
  Blackhole hole;
  auto aTicks = std::make_shared<Fundara::ManualTicks>();
  auto bTicks = std::make_shared<Fundara::ManualTicks>();
  Peer a(aTicks), b(bTicks);
  EXPECT_EQ(a.GetConnectWait(), CP2PNetController::kConnectWait);
  // The product's wait, shortened: only its end moves the channel on.
  a.SetConnectWait(300ms);
  b.SetConnectWait(300ms);
  a.Listen();
  b.Listen();
  a.CreateChannel("r-1", Info(1, hole.Port(), RelayPort()));
  b.CreateChannel("r-1", Info(0, hole.Port(), RelayPort()));
  // After the connect wait, the wait for the peer's dial runs on the ticks.
  ASSERT_TRUE(TickUntil(a, *aTicks, [&] { return a.Opens("r-1") == 1; }));
  ASSERT_TRUE(TickUntil(b, *bTicks, [&] { return b.Opens("r-1") == 1; }));
  EXPECT_FALSE(a.OnPeerLink("r-1"));
  EXPECT_FALSE(b.OnPeerLink("r-1"));
  hole.Close();
  // What is sent before the other side's relay connection has applied the
  // media id is dropped: repeat until heard.
  ASSERT_TRUE(b.WaitUntil([&] {
    a.Send("r-1", "over-the-relay");
    return b.WaitUntil([&] { return b.Received("over-the-relay"); }, 100ms);
  }));
  EXPECT_EQ(a.Opens("r-1"), 1);
  EXPECT_EQ(b.Opens("r-1"), 1);
}

TEST_F(P2PChannel, CandidatesAreStartedOncePerAddressAndNeverForALinkedMediaId) {
  Peer a, b;
  a.Listen();
  b.Listen();
  // Held: the connectors made here cannot connect before the test looks.
  IOListener* listener = nullptr;
  std::unique_ptr<CMutexProxy> hold(a.LockListener(listener));
  CONNECTIONINFO twice = Info(1, b.Port(), RelayPort());
  twice.sPeerRouterIP = twice.sPeerLocalIP;
  twice.nPeerRouterPort = twice.nPeerLocalPort;
  twice.bPeerRouter = true;
  a.CreateChannel("dup", twice);
  EXPECT_EQ(a.LinksMade(), 1);
  CONNECTIONINFO routerOnly = Info(1, 0, RelayPort());
  routerOnly.sPeerRouterIP = "127.0.0.1";
  routerOnly.nPeerRouterPort = b.Port();
  routerOnly.bPeerRouter = true;
  a.CreateChannel("router", routerOnly);
  EXPECT_EQ(a.LinksMade(), 2);
  a.CloseAllP2PLinks();
  hold.reset();
  ASSERT_TRUE(a.WaitUntil([&] { return a.Live() == 0; }));
  EXPECT_EQ(a.Opens("dup") + a.Opens("router"), 0);

  // Without a candidate the channel goes to the relay at once.
  a.CreateChannel("relay-only",
                  *std::unique_ptr<CONNECTIONINFO>(CreateConnectInfo("127.0.0.1", RelayPort(), 1)));
  ASSERT_TRUE(a.WaitUntil([&] { return a.Opens("relay-only") == 1; }));
  EXPECT_FALSE(a.OnPeerLink("relay-only"));
  // A media id that has its link: new connectors are dropped unstarted.
  const int made = a.LinksMade();
  a.CreateChannel("relay-only", Info(1, b.Port(), RelayPort()));
  EXPECT_EQ(a.LinksMade(), made + 1);
  // Dropped, not dialled: a dial would stay alive with b holding its hello.
  ASSERT_TRUE(a.WaitUntil([&] { return a.Live() == 1; }));
  EXPECT_EQ(b.Hellos(), 0);
  EXPECT_EQ(a.Opens("relay-only"), 1);
  EXPECT_EQ(a.MapSize(), 1u);
  EXPECT_EQ(a.BadReleases(), 0);
}

// After the login session ended (the signalling dropped) a channel starts
// no candidate and no relay, until the next login.
TEST_F(P2PChannel, NoCandidateStartsBetweenTheDropAndTheNextLogin) {
  auto ticks = std::make_shared<Fundara::ManualTicks>();
  Peer a(ticks), b;
  a.Listen();
  b.Listen();
  // Held: the connectors made here cannot connect before the test looks.
  IOListener* listener = nullptr;
  std::unique_ptr<CMutexProxy> hold(a.LockListener(listener));
  a.EndLoginSession();
  a.CreateChannel("dropped", Info(1, b.Port(), RelayPort()));
  a.CreateChannel("dropped-relay",
                  *std::unique_ptr<CONNECTIONINFO>(CreateConnectInfo("127.0.0.1", RelayPort(), 1)));
  EXPECT_EQ(a.LinksMade(), 0);
  EXPECT_EQ(a.MapSize(), 0u);

  a.BeginLoginSession();
  a.CreateChannel("again", Info(1, b.Port(), RelayPort()));
  EXPECT_EQ(a.LinksMade(), 1);
  hold.reset();
  // b has no such channel and holds the hello; a's handshake time, then its
  // wait for b's dial, run out and the relay carries it.
  ASSERT_TRUE(b.WaitUntil([&] { return b.Hellos() == 1; }));
  ASSERT_TRUE(TickUntil(a, *ticks, [&] { return a.Opens("again") == 1; }));
  EXPECT_EQ(a.Opens("dropped") + a.Opens("dropped-relay"), 0);
  EXPECT_EQ(a.BadReleases(), 0);
}

TEST_F(P2PChannel, NotListeningMeansTheCandidateFailsAndTheRelayIsUsed) {
  auto ticks = std::make_shared<Fundara::ManualTicks>();
  Peer a(ticks), b;
  b.Listen();
  a.CreateChannel("no-listener", Info(1, b.Port(), RelayPort()));
  // The failed candidate is gone, and its failure started a's watchdog.
  ASSERT_TRUE(a.WaitUntil([&] { return a.Live() == 0; }));
  EXPECT_EQ(b.Hellos(), 0);
  ASSERT_TRUE(TickUntil(a, *ticks, [&] { return a.Opens("no-listener") == 1; }));
  EXPECT_FALSE(a.OnPeerLink("no-listener"));
}

// The Acceptor's side of the dialogue against a peer written by hand, byte
// for byte: 01 is answered 02, 04 makes the link the media id's link, a
// later 01 from the other announced address is answered 07.
TEST_F(P2PChannel, AcceptorAnswersAHandWrittenPeerByteForByte) {
  Peer a;
  a.Listen();
  IOListener* listener = nullptr;
  std::unique_ptr<CMutexProxy> hold(a.LockListener(listener));
  RawClient winner;
  RawClient late;
  CONNECTIONINFO info = Info(0, winner.LocalPort(), RelayPort());
  info.sPeerRouterIP = "127.0.0.1";
  info.nPeerRouterPort = late.LocalPort();
  info.bPeerRouter = true;
  a.CreateChannel("wire", info);

  ASSERT_TRUE(winner.Connect(a.Port()));
  winner.SendFrame("01wire");
  EXPECT_EQ(winner.ReadFrame(), std::optional<std::string>("02wire"));
  EXPECT_EQ(a.Opens("wire"), 0);
  winner.SendFrame("04wire");
  ASSERT_TRUE(a.WaitUntil([&] { return a.Opens("wire") == 1; }));
  EXPECT_TRUE(a.OnPeerLink("wire"));
  winner.SendFrame("media bytes");
  EXPECT_TRUE(a.WaitUntil([&] { return a.Received("media bytes"); }));
  a.Send("wire", "answer");
  EXPECT_EQ(winner.ReadFrame(), std::optional<std::string>("answer"));

  ASSERT_TRUE(late.Connect(a.Port()));
  late.SendFrame("01wire");
  EXPECT_EQ(late.ReadFrame(), std::optional<std::string>("07wire"));
  EXPECT_EQ(a.Opens("wire"), 1);
  a.CloseAllP2PLinks();
  hold.reset();
}

// A side that sits on the relay sends the other one there with 08.
TEST_F(P2PChannel, SideOnTheRelayAnswersUseRelay) {
  auto ticks = std::make_shared<Fundara::ManualTicks>();
  Peer a(ticks);
  a.Listen();
  RawClient peer;
  // The only candidate refuses at once: the relay carries the channel.
  a.CreateChannel("on-relay", Info(1, peer.LocalPort(), RelayPort()));
  ASSERT_TRUE(TickUntil(a, *ticks, [&] { return a.Opens("on-relay") == 1; }));
  ASSERT_FALSE(a.OnPeerLink("on-relay"));
  ASSERT_TRUE(peer.Connect(a.Port()));
  peer.SendFrame("03on-relay");
  EXPECT_EQ(peer.ReadFrame(), std::optional<std::string>("08on-relay"));
  EXPECT_EQ(a.Opens("on-relay"), 1);
}

// Both ends dial from their listening ports: this side's dial for one media
// id can meet the peer's dial for another in one connection, each end
// sending the hello of its own. Taking that link for the peer's media id
// would leave this side's own without a link and without the relay for
// good. The link is closed, and both media ids go to the relay.
TEST_F(P2PChannel, OwnDialThatCarriesThePeersHelloForAnotherMediaIdIsClosed) {
  const char* const hellos[] = {"01", "03"};
  for (const char* hello : hellos) {
    SCOPED_TRACE(hello);
    auto ticks = std::make_shared<Fundara::ManualTicks>();
    Peer a(ticks);
    a.Listen();
    RawListener peer;
    a.CreateChannel("own", Info(0, peer.Port(), RelayPort()));
    auto met = peer.Accept();
    ASSERT_TRUE(met);
    EXPECT_EQ(met->ReadFrame(), std::optional<std::string>("03own"));
    // The other media id's own dial fails at once: the pair of addresses
    // is taken.
    a.CreateChannel("other", Info(1, peer.Port(), RelayPort()));
    met->SendFrame(std::string(hello) + "other");
    EXPECT_TRUE(met->ClosedByPeer(kPatienceMs));
    ASSERT_TRUE(TickUntil(a, *ticks, [&] { return a.Opens("own") == 1 && a.Opens("other") == 1; }));
    EXPECT_FALSE(a.OnPeerLink("own"));
    EXPECT_FALSE(a.OnPeerLink("other"));
  }
}

// Handshakes that do not belong to a channel of this side, from its peer,
// are refused. A hello for a media id not opened here waits for the open
// until the handshake time runs out, and then goes too.
TEST_F(P2PChannel, UnsolicitedHandshakesAreClosed) {
  auto ticks = std::make_shared<Fundara::ManualTicks>();
  Peer a(ticks);
  a.Listen();
  // A pending channel whose connector waits on the held listener lock.
  IOListener* listener = nullptr;
  std::unique_ptr<CMutexProxy> hold(a.LockListener(listener));
  // Its announced address is held here, so no client below comes from it.
  const RawClient announced;
  a.CreateChannel("known", Info(0, announced.LocalPort(), RelayPort()));
  struct Packet {
    const char* bytes;
    bool held;
  };
  const Packet packets[] = {
      {"01unknown", true},                      // no channel of that media id (yet)
      {"03unknown", true}, {"01known", false},  // the channel's, but not from an announced address
      {"03known", false},  {"02known", false},  // an answer on a link that offered nothing
      {"04known", false},  {"08known", false}, {"05known", false},  // local only
      {"hello", false},                                             // not a handshake at all
      {"", false},
  };
  std::vector<std::unique_ptr<RawClient>> waiting;
  for (const Packet& packet : packets) {
    auto client = std::make_unique<RawClient>(a.Port());
    ASSERT_TRUE(client->Connected());
    // Counted before the send: the hello may be held before this thread
    // runs again.
    const int seen = a.Hellos();
    client->SendFrame(packet.bytes);
    if (!packet.held) {
      EXPECT_TRUE(client->ClosedByPeer(kPatienceMs)) << packet.bytes;
      continue;
    }
    ASSERT_TRUE(a.WaitUntil([&] { return a.Hellos() > seen; })) << packet.bytes;
    waiting.push_back(std::move(client));
  }
  // Held hellos are capped: past the cap one is refused at once. The hellos
  // arrive on several I/O threads, so the one past the cap is sent only
  // once every earlier one was dealt with.
  const int seen = a.Hellos() + static_cast<int>(CP2PNetController::kMaxHeldHellos - waiting.size());
  while (waiting.size() < CP2PNetController::kMaxHeldHellos) {
    waiting.push_back(std::make_unique<RawClient>(a.Port()));
    ASSERT_TRUE(waiting.back()->Connected());
    waiting.back()->SendFrame("01more-" + std::to_string(waiting.size()));
  }
  ASSERT_TRUE(a.WaitUntil([&] { return a.Hellos() == seen; }));
  RawClient over(a.Port());
  over.SendFrame("01over");
  EXPECT_TRUE(over.ClosedByPeer(kPatienceMs));
  for (auto& client : waiting) EXPECT_FALSE(client->ClosedByPeer(10));
  ticks->Advance(CP2PNetController::kHandshakeTicks + 1);
  for (auto& client : waiting) EXPECT_TRUE(client->ClosedByPeer(kPatienceMs));
  EXPECT_EQ(a.Opens("known") + a.Opens("unknown"), 0);
  EXPECT_EQ(a.MapSize(), 0u);
  a.CloseAllP2PLinks();
  hold.reset();
}

// The server tells both ends to open at about the same time: the end told
// first dials before the other has the channel. Its hello waits there for
// the channel's open and the two ends meet on a peer link, whichever end
// was first.
class P2PLateOpen : public P2PChannel, public ::testing::WithParamInterface<Dialogue> {};

TEST_P(P2PLateOpen, HelloBeforeTheOwnOpenStillMakesThePeerLink) {
  Peer sender, acceptor;
  sender.Listen();
  acceptor.Listen();
  const bool senderFirst = GetParam().holdAcceptor;
  Peer& first = senderFirst ? sender : acceptor;
  Peer& second = senderFirst ? acceptor : sender;
  first.CreateChannel("late", Info(senderFirst ? 1 : 0, second.Port(), RelayPort()));
  ASSERT_TRUE(second.WaitUntil([&] { return second.Hellos() == 1; }));
  EXPECT_EQ(second.Opens("late") + first.Opens("late"), 0);
  second.CreateChannel("late", Info(senderFirst ? 0 : 1, first.Port(), RelayPort()));
  ASSERT_TRUE(sender.WaitUntil([&] { return sender.Opens("late") == 1; }));
  ASSERT_TRUE(acceptor.WaitUntil([&] { return acceptor.Opens("late") == 1; }));
  EXPECT_TRUE(sender.OnPeerLink("late"));
  EXPECT_TRUE(acceptor.OnPeerLink("late"));
  EXPECT_TRUE(m_server.Connections("media").empty());
  sender.Send("late", "to-acceptor");
  acceptor.Send("late", "to-sender");
  EXPECT_TRUE(acceptor.WaitUntil([&] { return acceptor.Received("to-acceptor"); }));
  EXPECT_TRUE(sender.WaitUntil([&] { return sender.Received("to-sender"); }));
  EXPECT_EQ(sender.Opens("late"), 1);
  EXPECT_EQ(acceptor.Opens("late"), 1);
}

INSTANTIATE_TEST_SUITE_P(EitherEndFirst, P2PLateOpen,
                         ::testing::Values(Dialogue{"SenderOpensFirst", true},
                                           Dialogue{"AcceptorOpensFirst", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(P2PChannel, LinkWithoutHandshakeIsClosedAfterTenTicks) {
  auto ticks = std::make_shared<Fundara::ManualTicks>();
  Peer a(ticks);
  a.Listen();
  RawClient client(a.Port());
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(a.WaitUntil([&] { return a.Live() == 1; }));
  ticks->Advance(CP2PNetController::kHandshakeTicks);
  EXPECT_FALSE(client.ClosedByPeer(200));
  ticks->Advance(1);
  // The sweep that closes runs on the watchdog's worker after the tick:
  // wait on the close itself, not on a share of the machine.
  EXPECT_TRUE(client.ClosedByPeer(kPatienceMs));
  EXPECT_TRUE(a.WaitUntil([&] { return a.Live() == 0; }));
}

// The other process of the two-process dialogue: started by the test below
// with its part in PALVO_P2P_CHILD ("role peer-port relay-port id"); tells
// the port it listens on.
TEST(P2PChildPeer, DISABLED_Run) {
  const char* part = std::getenv("PALVO_P2P_CHILD");
  if (!part) GTEST_SKIP();
  int role = 0, peer = 0, relay = 0;
  char id[64] = {};
  ASSERT_EQ(std::sscanf(part, "%d %d %d %63s", &role, &peer, &relay, id), 4);
  Peer p;
  p.Listen();
  std::printf("P2P LISTENING %d\n", p.Port());
  std::fflush(stdout);
  p.CreateChannel(id, Info(role, peer, relay));
  ASSERT_TRUE(p.WaitUntil([&] { return p.Opens(id) == 1; }));
  // On the relay, what is sent before the peer's relay connection has
  // applied the media id is dropped: both sides repeat until heard.
  ASSERT_TRUE(p.WaitUntil([&] {
    p.Send(id, "from-child");
    return p.WaitUntil([&] { return p.Received("from-parent"); }, 100ms);
  }));
  std::this_thread::sleep_for(300ms);
  std::printf("P2P DONE opens=%d peer=%d\n", p.Opens(id), p.OnPeerLink(id) ? 1 : 0);
  std::fflush(stdout);
  // The parent may not have heard this side yet.
  for (int i = 0; i < 20; ++i) {
    p.Send(id, "from-child");
    std::this_thread::sleep_for(100ms);
  }
}

std::string SelfPath() {
  char path[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

bool ReadTagged(standin::ChildProcess& child, const std::string& prefix, std::string& line) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!child.ReadLine(line, 1s)) continue;
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// A connection that never opens, fails or closes by itself: only its
// owner's close ends it.
class SilentHandle : public IOHandle {
 public:
  int Send(const void*, int, int) override { return -1; }
  int Send(const void*, int) override { return -1; }
  std::string GetInfo(int) override { return {}; }
  int GetNetworkType() override { return 0; }
  void Close() override { delete this; }
  void Close(std::function<void()> released) override {
    // As the library does: on a thread of its own, after the call.
    std::thread([this, released = std::move(released)] {
      if (released) released();
      delete this;
    }).detach();
  }
  void Attach(IOEvent*, INetFilter*) override {}
  bool CanSend() override { return false; }
  void SetParam(int) override {}
  void SetRawMode() override {}
  void StartFraming(const void*, int) override {}
};

// A peer whose connects to candidates go nowhere: nothing but its own
// connect wait (an hour here) ends them.
class SilentPeer : public Peer {
 public:
  explicit SilentPeer(std::shared_ptr<Fundara::TickSource> ticks) : Peer(std::move(ticks)) {}
  CMutexProxy* LockListener(IOListener*& listener) override {
    CMutexProxy* hold = CP2PNetController::LockListener(listener);
    if (listener != nullptr) listener = &m_silent;
    return hold;
  }

 private:
  class SilentListener : public IOListener {
   public:
    IOHandle* Connect(const char*, int, IOEvent*) override { return new SilentHandle; }
    void Release() override {}
    std::string GetInfo(int) override { return {}; }
  } m_silent;
};

// The child of the test below: a candidate whose connect waits for good,
// then the end of the process. The wait ends and the channel takes the
// relay (the stand-in's, at the port in PALVO_P2P_END_RELAY).
TEST(P2PChildEnd, DISABLED_Run) {
  const char* relay = std::getenv("PALVO_P2P_END_RELAY");
  if (!relay) GTEST_SKIP();
  auto ticks = std::make_shared<Fundara::ManualTicks>();
  SilentPeer peer(ticks);
  peer.SetConnectWait(std::chrono::hours(1));
  peer.Listen();
  peer.CreateChannel("end-1", Info(1, FreePort(), std::atoi(relay)));
  Fundara::processend::Begin();
  ASSERT_TRUE(TickUntil(peer, *ticks, [&] { return peer.Opens("end-1") == 1; }));
  std::printf("P2P END opens=%d peer=%d\n", peer.Opens("end-1"), peer.OnPeerLink("end-1") ? 1 : 0);
  std::fflush(stdout);
}

// The end of the process ends a connect that waits on a silent candidate
// (in a child process: the end cannot be undone).
TEST_F(P2PChannel, TheEndOfTheProcessEndsAConnectThatWaits) {
  ::setenv("PALVO_P2P_END_RELAY", std::to_string(RelayPort()).c_str(), 1);
  standin::ChildProcess child(
      {SelfPath(), "--gtest_also_run_disabled_tests", "--gtest_filter=P2PChildEnd.DISABLED_Run"});
  ::unsetenv("PALVO_P2P_END_RELAY");
  std::string line;
  ASSERT_TRUE(ReadTagged(child, "P2P END", line));
  EXPECT_EQ(line, "P2P END opens=1 peer=0");
}

class P2PTwoProcesses : public P2PChannel, public ::testing::WithParamInterface<int> {};

// This process plays the Sender (1) or the Acceptor (0), the child the other role.
TEST_P(P2PTwoProcesses, DialogueEndsWithOneOpenPerSide) {
  const int role = GetParam();
  const std::string id = "proc-" + std::to_string(role);
  Peer parent;
  parent.Listen();
  const std::string part = std::to_string(1 - role) + " " + std::to_string(parent.Port()) + " " +
                           std::to_string(RelayPort()) + " " + id;
  ::setenv("PALVO_P2P_CHILD", part.c_str(), 1);
  standin::ChildProcess child(
      {SelfPath(), "--gtest_also_run_disabled_tests", "--gtest_filter=P2PChildPeer.DISABLED_Run"});
  ::unsetenv("PALVO_P2P_CHILD");
  std::string line;
  ASSERT_TRUE(ReadTagged(child, "P2P LISTENING ", line));
  const int childPort = std::atoi(line.c_str() + std::strlen("P2P LISTENING "));
  ASSERT_GT(childPort, 0) << line;
  parent.CreateChannel(id, Info(role, childPort, RelayPort()));
  ASSERT_TRUE(parent.WaitUntil([&] { return parent.Opens(id) == 1; }));
  std::atomic<bool> heard{false};
  std::thread repeat([&] {
    while (!heard) {
      parent.Send(id, "from-parent");
      std::this_thread::sleep_for(100ms);
    }
  });
  const bool done = ReadTagged(child, "P2P DONE", line);
  heard = true;
  repeat.join();
  ASSERT_TRUE(done);
  EXPECT_TRUE(parent.WaitUntil([&] { return parent.Received("from-child"); }));
  EXPECT_EQ(line, "P2P DONE opens=1 peer=" + std::string(parent.OnPeerLink(id) ? "1" : "0"));
  EXPECT_EQ(parent.Opens(id), 1);
  EXPECT_EQ(parent.MapSize(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothRoles, P2PTwoProcesses, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param == 1 ? "HereSender" : "HereAcceptor"; });

TEST(P2PAddress, KeepsBothAddressesAndCutsLongIPs) {
  Peer p;
  const std::string longIP(300, '9');
  p.SetAddress("10.0.0.1", 4000, longIP.c_str(), 5000);
  char first[CP2PAddress::kIPBufferSize], second[CP2PAddress::kIPBufferSize];
  int firstPort = 0, secondPort = 0;
  p.GetAddress(first, &firstPort, second, &secondPort);
  EXPECT_STREQ(first, "10.0.0.1");
  EXPECT_EQ(firstPort, 4000);
  EXPECT_EQ(std::string(second), longIP.substr(0, 255));
  EXPECT_EQ(secondPort, 5000);
  p.StopListen();
  p.GetAddress(first, &firstPort, second, &secondPort);
  EXPECT_STREQ(first, "");
  EXPECT_EQ(secondPort, 0);

  std::unique_ptr<CONNECTIONINFO> relayOnly(CreateConnectInfo("1.2.3.4", 9000, IO_SERVICE_UDX));
  EXPECT_EQ(relayOnly->nRole, 1);
  EXPECT_FALSE(relayOnly->bPeerLocal);
  EXPECT_FALSE(relayOnly->bPeerRouter);
  EXPECT_EQ(relayOnly->sRelayIP, "1.2.3.4");
  EXPECT_EQ(relayOnly->nRelayport, 9000);
  EXPECT_EQ(relayOnly->nIOServiceType, IO_SERVICE_UDX);
}

}  // namespace
