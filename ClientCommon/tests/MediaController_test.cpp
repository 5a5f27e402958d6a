#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "FakeCore.h"
#include "GlobalController.h"
#include "MediaTestSupport.h"
#include "StandinClient.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

using media_test::TestController;
using standin::StandinProcess;

// Frames as the stand-in reports them: (kind, payload).
std::vector<std::pair<int, std::string>> FramesOf(StandinProcess& server, int id) {
  // The pairs have the same shape as TestController::ReceivedData, so one expected list can be
  // checked against both ends of the connection.
  std::vector<std::pair<int, std::string>> frames;
  for (const standin::ReceivedFrame& f : server.Received(id)) frames.emplace_back(f.kind, f.data);
  return frames;
}

// Repeatable filler from a linear congruential generator: the same size and seed give the same
// bytes. The top byte of each state is used because the low bits of such a generator repeat after
// short periods. Size 0 gives an empty string.
std::string Payload(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed * 2654435761u + static_cast<std::uint32_t>(size);
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// Sends on the media id's proxy under the map lock, as modules do.
void SendOn(TestController& c, const std::string& id, int path, const std::string& bytes) {
  CMediaProxy* proxy = nullptr;
  // The returned lock is kept until the function ends, so the proxy found under it stays valid
  // during the send. A failed ASSERT leaves only this helper; the calling test goes on.
  std::unique_ptr<CMutexProxy> lock(c.LockMediaProxy(id, proxy));
  ASSERT_NE(proxy, nullptr) << id;
  if (path == 1) proxy->vSendData(bytes.data(), static_cast<int>(bytes.size()));
  if (path == 2) proxy->vSendData2(bytes.data(), static_cast<int>(bytes.size()));
}

// GoogleTest builds a new fixture for each test, so each one starts its own server process and its
// connection numbers begin again at 1.
class MediaDirect : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running against a server that did not start.
  void SetUp() override { ASSERT_TRUE(m_server.Ready()); }

  int Port() { return m_server.Port("media"); }
  std::string Recreate(const std::string& id, int port) {
    return "recreate:" + id + "@127.0.0.1:" + std::to_string(port);
  }
  // Waits until the stand-in has seen count media connections.
  bool WaitConnections(std::size_t count) {
    return m_server.WaitConnections("media", [&](const auto& list) { return list.size() >= count; });
  }
  // The id of the count-th media connection (in accept order), once the
  // stand-in has accepted it: a client's open can come before the server's accept.
  int ConnectionNo(std::size_t count) {
    EXPECT_TRUE(WaitConnections(count));
    const auto list = m_server.Connections("media");
    // The wait above only records a failure, so a short list must not be indexed; -1 is returned
    // instead.
    return list.size() >= count ? list[count - 1].id : -1;
  }

  StandinProcess m_server{{"media", "raw"}};
};

TEST_F(MediaDirect, MessagesOfEverySizeArriveWholeAndInOrderOnBothPaths) {
  TestController c;
  ASSERT_TRUE(c.createMediaChannelLocked("m1", "127.0.0.1", Port()));
  ASSERT_TRUE(c.WaitLog("open:m1"));
  // The connect data goes out on the first path as soon as the channel opens, so it comes before
  // the test's own messages. With six sizes on two paths the list ends up with 1 + 6 * 2 = 13
  // entries.
  std::vector<std::pair<int, std::string>> sent{{1, "apply:m1"}};
  unsigned seed = 0;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{65536},
                           std::size_t{300000}, std::size_t{1} << 20}) {
    for (int path : {1, 2}) {
      sent.emplace_back(path, Payload(size, ++seed));
      SendOn(c, "m1", path, sent.back().second);
    }
  }
  // The stand-in echoes each frame on its own path.
  ASSERT_TRUE(c.WaitReceived(sent.size()));
  const auto received = c.ReceivedData();
  ASSERT_EQ(received.size(), sent.size());
  // One index runs over both paths, so this also checks the order between the paths and not just
  // within each. EXPECT_TRUE with == keeps a mismatch from printing up to 1 MiB of payload.
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(received[i].first, sent[i].first) << i;
    EXPECT_TRUE(received[i].second == sent[i].second) << i << ": " << received[i].second.size() << " bytes";
  }
  const auto recorded = m_server.Received(ConnectionNo(1));
  ASSERT_EQ(recorded.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(recorded[i].kind, sent[i].first);
    EXPECT_EQ(recorded[i].fingerprint, standin::json::Fingerprint(sent[i].second));
  }
  // Thirteen messages came in, yet the first-data hook ran once for the connection.
  EXPECT_EQ(c.FirstDataCalls(), 1);
  // A write event for every message of the first path, the connect data included.
  ASSERT_TRUE(c.WaitUntil([&] { return c.Written().size() == 7; }));
  EXPECT_EQ(c.Written().back(), 1 << 20);
}

TEST_F(MediaDirect, SendsQueuedBeforeTheOpenKeepTheirOrderFirstPathFirst) {
  TestController c;
  {
    // The lock covers the creation and all four sends, so the open cannot be handled in between
    // and the messages have to wait in the queues.
    CMutexProxy hold(c.MapMutex());
    ASSERT_TRUE(c.createMediaChannel("q", "127.0.0.1", Port()));
    CMediaProxy* proxy = c.FindProxyOfMediaID("q");
    ASSERT_NE(proxy, nullptr);
    proxy->vSendData2("b1", 2);
    proxy->vSendData("a1", 2);
    proxy->vSendData2("b2", 2);
    proxy->vSendData("a2", 2);
  }
  ASSERT_TRUE(c.WaitLog("open:q"));
  // Sent after the open, so it follows b2 although it uses the first path: the first path goes
  // ahead only among the messages that were queued before the open.
  SendOn(c, "q", 1, "a3");
  ASSERT_TRUE(c.WaitReceived(6));
  const std::vector<std::pair<int, std::string>> expected{{1, "apply:q"}, {1, "a1"}, {1, "a2"},
                                                          {2, "b1"},      {2, "b2"}, {1, "a3"}};
  EXPECT_EQ(FramesOf(m_server, ConnectionNo(1)), expected);
  EXPECT_EQ(c.ReceivedData(), expected);
}

TEST_F(MediaDirect, FailedOpenIsRetriedAfterFiveTicksInMediaIdOrder) {
  TestController c;
  // Reconnects are then only logged and not carried out, so the retry cannot fail again and add
  // further entries.
  c.reopen = false;
  const int closed = standin::FreeLoopbackPort();
  {
    CMutexProxy hold(c.MapMutex());
    ASSERT_TRUE(c.createMediaChannel("b", "127.0.0.1", closed));
    ASSERT_TRUE(c.createMediaChannel("a", "127.0.0.1", closed));  // shares the connection
  }
  // The release comes after the failure has been handled, so both retries are already scheduled
  // when the ticks are counted.
  ASSERT_TRUE(c.WaitLog("release"));
  // Two ids share the failed connection, but the failure is reported once and one proxy is
  // released.
  EXPECT_EQ(c.LogEntries(), (std::vector<std::string>{"fail:-1", "release"}));
  EXPECT_EQ(c.MapSize(), 0u);
  EXPECT_EQ(c.GetProxyStatus(), -1);
  c.Tick(4);
  EXPECT_EQ(c.CountLog(Recreate("a", closed)), 0);
  // The fifth tick starts both retries. "a" comes before "b" although "b" was created first,
  // because they run in media id order.
  c.Tick(1);
  EXPECT_EQ(c.LogEntries(),
            (std::vector<std::string>{"fail:-1", "release", Recreate("a", closed), Recreate("b", closed)}));
  // Only once.
  c.Tick(6);
  EXPECT_EQ(c.LogEntries().size(), 4u);
}

TEST_F(MediaDirect, ServerCloseGivesOneCloseAndAnImmediateReopen) {
  TestController c;
  ASSERT_TRUE(c.createMediaChannelLocked("m", "127.0.0.1", Port()));
  ASSERT_TRUE(c.WaitLog("open:m"));
  ASSERT_TRUE(m_server.Command({{"cmd", "close"}, {"id", ConnectionNo(1)}})["ok"].Bool());
  // The second argument is the number of matching entries to wait for, here the first open and the
  // one after the reconnect. No Tick is called, so the reopen does not depend on one.
  ASSERT_TRUE(c.WaitLog("open:m", 2));
  ASSERT_TRUE(c.WaitLog("release"));
  auto log = c.LogEntries();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
            (std::vector<std::string>{"open:m", "close", Recreate("m", Port())}));
  // The old proxy's release and the new connection's open run on different threads.
  std::sort(log.begin() + 3, log.end());
  EXPECT_EQ(std::vector<std::string>(log.begin() + 3, log.end()),
            (std::vector<std::string>{"open:m", "release"}));
  ASSERT_TRUE(WaitConnections(2));
  ASSERT_TRUE(m_server.WaitConnections("media", [](const auto& list) { return list[1].frames == 1; }));
  // The new connection announces the id again, so the server needs no memory of the old one.
  EXPECT_EQ(FramesOf(m_server, ConnectionNo(2)), (std::vector<std::pair<int, std::string>>{{1, "apply:m"}}));
}

TEST_F(MediaDirect, MediaIdsShareAConnectionByAddressUnlessANewOneIsAsked) {
  TestController c;
  {
    CMutexProxy hold(c.MapMutex());
    ASSERT_TRUE(c.createMediaChannel("a", "127.0.0.1", Port()));
    ASSERT_TRUE(c.createMediaChannel("b", "127.0.0.1", Port()));
    // An id that is already in the map is refused, even when a connection of its own is asked for.
    EXPECT_FALSE(c.createMediaChannel("a", "127.0.0.1", Port()));
    EXPECT_FALSE(c.createMediaChannel("a", "127.0.0.1", Port(), true, true));
    EXPECT_EQ(c.FindProxyOfMediaID("a"), c.FindProxyOfMediaID("b"));
    EXPECT_EQ(c.GetMediaIDOfProxy(c.FindProxyOfMediaID("a")), "b");
  }
  // One open for the shared connection, named by the last id in map order.
  ASSERT_TRUE(c.WaitLog("open:b"));
  ASSERT_TRUE(m_server.WaitConnections(
      "media", [](const auto& list) { return list.size() == 1 && list[0].frames == 2; }));
  const int shared = ConnectionNo(1);
  EXPECT_EQ(FramesOf(m_server, shared),
            (std::vector<std::pair<int, std::string>>{{1, "apply:a"}, {1, "apply:b"}}));

  // The result tells whether the connection itself was closed. It is false for "a" because "b"
  // still uses the connection, true for "b" as the last user, and false again once "b" is no
  // longer in the map.
  EXPECT_FALSE(c.closeMediaChannel("a"));
  ASSERT_TRUE(m_server.WaitConnections("media", [](const auto& list) { return list[0].frames == 3; }));
  EXPECT_EQ(FramesOf(m_server, shared).back(), (std::pair<int, std::string>{1, "release:a"}));
  EXPECT_TRUE(m_server.Connections("media")[0].open);
  EXPECT_TRUE(c.closeMediaChannel("b"));
  EXPECT_FALSE(c.closeMediaChannel("b"));
  ASSERT_TRUE(m_server.WaitConnections("media", [](const auto& list) { return !list[0].open; }));
  ASSERT_TRUE(c.WaitLog("release"));
  // A close made on this side gives a release but no close callback; that one is left for closes
  // that come from the server.
  EXPECT_EQ(c.CountLog("close"), 0);
  EXPECT_EQ(c.CountLog("open:a"), 0);

  // With the new-connection flag the same address gets a connection each.
  ASSERT_TRUE(c.createMediaChannelLocked("c", "127.0.0.1", Port(), true, true));
  ASSERT_TRUE(c.createMediaChannelLocked("d", "127.0.0.1", Port(), true, true));
  ASSERT_TRUE(c.WaitLog("open:c") && c.WaitLog("open:d"));
  EXPECT_TRUE(c.closeMediaChannel("c"));
  // The closed shared connection is still in the list at index 0. The server may accept "c" and
  // "d" in either order, so the check is that exactly one of the two is open.
  ASSERT_TRUE(m_server.WaitConnections(
      "media", [](const auto& list) { return list.size() == 3 && list[1].open != list[2].open; }));
}

TEST_F(MediaDirect, EmptyConnectDataSendsNothingAndEmptyReleaseDataAnEmptyFrame) {
  TestController c;
  c.connectPrefix.clear();
  c.releasePrefix.clear();
  {
    CMutexProxy hold(c.MapMutex());
    c.createMediaChannel("a", "127.0.0.1", Port());
    c.createMediaChannel("b", "127.0.0.1", Port());
  }
  ASSERT_TRUE(c.WaitLog("open:b"));
  EXPECT_FALSE(c.closeMediaChannel("a"));
  // Neither id sent connect data, so the only frame is the empty release of "a". An empty release
  // is still sent as a frame, unlike empty connect data.
  ASSERT_TRUE(m_server.WaitConnections(
      "media", [](const auto& list) { return list.size() == 1 && list[0].frames == 1; }));
  const auto frames = m_server.Received(ConnectionNo(1));
  EXPECT_EQ(frames[0].size, 0u);
  EXPECT_EQ(frames[0].kind, 1);
  // Echoed back and delivered as an empty message.
  ASSERT_TRUE(c.WaitReceived(1));
  EXPECT_EQ(c.ReceivedData()[0], (std::pair<int, std::string>{1, ""}));
}

TEST_F(MediaDirect, ChannelClosedBeforeItOpensIsClosedWhenTheOpenIsReported) {
  TestController c;
  {
    CMutexProxy hold(c.MapMutex());
    ASSERT_TRUE(c.createMediaChannel("early", "127.0.0.1", Port()));
    // Counts as a real close although the connection is not open yet. The id leaves the map at
    // once, while the proxy lives on until its open is reported and is closed then.
    EXPECT_TRUE(c.closeMediaChannel("early"));
    CMediaProxy* gone = c.FindProxyOfMediaID("early");
    EXPECT_EQ(gone, nullptr);
  }
  ASSERT_TRUE(c.WaitLog("release"));
  ASSERT_TRUE(
      m_server.WaitConnections("media", [](const auto& list) { return list.size() == 1 && !list[0].open; }));
  // Neither an open nor a close is reported for a channel that was given up this early.
  EXPECT_EQ(c.LogEntries(), std::vector<std::string>{"release"});
}

TEST_F(MediaDirect, SendDataToAllProxiesSendsOncePerConnection) {
  TestController c;
  {
    CMutexProxy hold(c.MapMutex());
    c.createMediaChannel("a", "127.0.0.1", Port());
    c.createMediaChannel("b", "127.0.0.1", Port());
    c.createMediaChannel("c", "127.0.0.1", Port(), true, true);
  }
  ASSERT_TRUE(c.WaitLog("open:b") && c.WaitLog("open:c"));
  c.SendDataToAllProxies("hb", 2);
  // The shared connection carries apply:a, apply:b and hb; the other apply:c and hb.
  ASSERT_TRUE(m_server.WaitConnections("media", [](const auto& list) {
    // The server may accept the two connections in either order, so the split of 3 and 2 frames is
    // checked by sum and inequality and not by index.
    return list.size() == 2 && list[0].frames + list[1].frames == 5 && list[0].frames != list[1].frames;
  }));
  for (const auto& connection : m_server.Connections("media")) {
    EXPECT_EQ(FramesOf(m_server, connection.id).back(), (std::pair<int, std::string>{1, "hb"}));
  }
}

TEST_F(MediaDirect, CloseAllEndsEveryChannelAndStopsReconnectsUntilLogin) {
  TestController c;
  const int closed = standin::FreeLoopbackPort();
  {
    CMutexProxy hold(c.MapMutex());
    c.createMediaChannel("a", "127.0.0.1", Port());
    c.createMediaChannel("b", "127.0.0.1", Port());
    c.createMediaChannel("c", "127.0.0.1", Port(), true, true);
    c.createMediaChannel("late", "127.0.0.1", closed);  // will wait 5 ticks for its retry
  }
  ASSERT_TRUE(c.WaitLog("open:b") && c.WaitLog("open:c") && c.WaitLog("fail:-1"));
  c.CloseAllMediaChannels();
  EXPECT_EQ(c.MapSize(), 0u);
  EXPECT_FALSE(c.IsReconnectOn());
  ASSERT_TRUE(m_server.WaitConnections(
      "media", [](const auto& list) { return list.size() == 2 && !list[0].open && !list[1].open; }));
  // Four ids make three proxies: the one shared by "a" and "b", the one for "c", and the failed
  // one for "late".
  ASSERT_TRUE(c.WaitUntil([&] { return c.Releases() == 3; }));
  EXPECT_EQ(c.CountLog("close"), 0);

  // Nothing reconnects now: not a failure, not the retry that was waiting.
  ASSERT_TRUE(c.createMediaChannelLocked("d", "127.0.0.1", closed));
  ASSERT_TRUE(c.WaitLog("fail:-1", 2));
  // Six ticks are more than the five that a failed open waits for, so a retry still pending would
  // show up here.
  c.Tick(6);
  EXPECT_EQ(c.CountLog(Recreate("d", closed)) + c.CountLog(Recreate("late", closed)), 0);

  // Logged in again: a server close reopens at once; the old retry stays dropped.
  c.onLoginSuccess();
  ASSERT_TRUE(c.createMediaChannelLocked("e", "127.0.0.1", Port()));
  ASSERT_TRUE(c.WaitLog("open:e"));
  // "e" is the third connection the server sees, because "late" and "d" went to a port where
  // nothing listens.
  ASSERT_TRUE(m_server.Command({{"cmd", "close"}, {"id", ConnectionNo(3)}})["ok"].Bool());
  ASSERT_TRUE(c.WaitLog("open:e", 2));
  c.Tick(6);
  EXPECT_EQ(c.CountLog(Recreate("late", closed)), 0);
  EXPECT_EQ(c.BadReleases(), 0);
}

// A module object that keeps the login data too: its applies and releases
// name the login's user, as every module's do, and its disconnect hook can
// run a step first, where a reconnect on an I/O thread can land.
class LoginController : public CGlobalController, public TestController {
 public:
  // Connections are closed while the overrides of this class still apply. Once this destructor has
  // finished, virtual calls no longer reach them.
  ~LoginController() override { CloseAllConnections(); }
  void vGetConnectData(const std::string& id, std::string& out) override {
    out = "apply:" + std::to_string(GetUserID()) + ":" + id;
  }
  void vGetReleaseData(const std::string& id, std::string& out) override {
    out = "release:" + std::to_string(GetUserID()) + ":" + id;
  }
  // Passes the login on to the media side, which allows reconnects again after
  // CloseAllMediaChannels has turned them off.
  void onLoginSuccess() override { CMediaController::onLoginSuccess(); }
  void onSignalDisConnect() override {
    // Runs before the channels are closed, when the user id is already 0 but the map still holds
    // the old ids.
    if (atDrop) atDrop();
    CloseAllMediaChannels();
  }
  void LogIn(std::int64_t user) {
    QuarvMessage login;
    login.set_etype(EMESSAGETYPE_LOGIN);
    login.set_ebusinesstype(BT_IM);
    login.set_eresult(QUARV_SUCCESS);
    login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
    login.mutable_mloginmsg()->mutable_muserbasemsg()->set_nuserid(user);
    // The reply is handed straight to the handler, so a login needs no signalling connection. It
    // carries the success result and the user id that later connect and release data will name.
    OnRecvMessageLogin(&login);
  }
  std::function<void()> atDrop;
};

// Between the signalling drop and the next login no channel opens and no
// release goes out: a reconnect, a new channel or a close at the drop (the
// login data already cleared) or after it never names user 0.
TEST_F(MediaDirect, NothingAnnouncesAClearedUserFromTheDropToTheNextLogin) {
  LoginController c;
  c.LogIn(42);
  {
    CMutexProxy hold(c.MapMutex());
    ASSERT_TRUE(c.createMediaChannel("a", "127.0.0.1", Port()));
    ASSERT_TRUE(c.createMediaChannel("b", "127.0.0.1", Port()));
  }
  ASSERT_TRUE(c.WaitLog("open:b"));
  const int first = ConnectionNo(1);

  // Tries a reconnect, a new channel and a close. At the drop the map holds "a" and "b": the first
  // two add nothing and the close removes "b", which leaves 1. Afterwards the map is already empty
  // and stays at 0.
  auto tryAll = [&](const std::string& when) {
    EXPECT_EQ(c.GetUserID(), 0) << when;
    c.reCreateMediaChannel("r-" + when, "127.0.0.1", Port());
    EXPECT_FALSE(c.createMediaChannelLocked("n-" + when, "127.0.0.1", Port(), true, true)) << when;
    c.closeMediaChannel("b");
    EXPECT_EQ(c.MapSize(), when == "drop" ? 1u : 0u) << when;
  };
  c.atDrop = [&] { tryAll("drop"); };
  c.SignalDisConnect();
  tryAll("after");

  // The next login opens channels again, under its own user.
  c.LogIn(43);
  ASSERT_TRUE(c.createMediaChannelLocked("f", "127.0.0.1", Port()));
  ASSERT_TRUE(c.WaitLog("open:f"));
  const int second = ConnectionNo(2);
  // Every frame is in: the first connection has closed, the second has its apply.
  ASSERT_TRUE(m_server.WaitConnections("media", [&](const auto& list) {
    return std::any_of(list.begin(), list.end(), [&](const auto& x) { return x.id == first && !x.open; }) &&
           std::any_of(list.begin(), list.end(),
                       [&](const auto& x) { return x.id == second && x.frames == 1; });
  }));
  // Only the two connect frames of user 42 may be there. Closing "b" at the drop must not send a
  // release, since it would carry user 0.
  EXPECT_EQ(FramesOf(m_server, first),
            (std::vector<std::pair<int, std::string>>{{1, "apply:42:a"}, {1, "apply:42:b"}}));
  EXPECT_EQ(FramesOf(m_server, second), (std::vector<std::pair<int, std::string>>{{1, "apply:43:f"}}));
  // One connection for each login, so none of the refused attempts got as far as the server.
  EXPECT_EQ(m_server.Connections("media").size(), 2u);
}

TEST(MediaBackoff, DoublesFromOneSecondUpToThirty) {
  // From the second quick close on, the delay is 2 to the power of (flaps - 2): 6 gives 16, and 7
  // would give 32 but is held at 30. The entry for 1000 checks that the limit also holds where a
  // plain shift would overflow.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 0},  {2, 1},  {3, 2},  {4, 4},
                                       {5, 8}, {6, 16}, {7, 30}, {8, 30}, {1000, 30}};
  for (auto [flaps, seconds] : cases) EXPECT_EQ(media::ReconnectBackoffSeconds(flaps), seconds) << flaps;
}

TEST_F(MediaDirect, LinkThatKeepsClosingRightAfterOpeningIsReopenedWithBackoff) {
  ASSERT_TRUE(m_server.Command({{"cmd", "set"}, {"role", "media"}, {"on_accept", "close"}})["ok"].Bool());
  TestController c;
  ASSERT_TRUE(c.createMediaChannelLocked("m", "127.0.0.1", Port()));
  // First close: reopened at once; second: after one tick. (A proxy is
  // released once its close handling, the scheduling included, is done.)
  ASSERT_TRUE(c.WaitLog("release", 2));
  ASSERT_TRUE(WaitConnections(2));
  // Shows that nothing happens, so there is no event to wait for; the pause gives a reopen that
  // came too early time to reach the server.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(m_server.Connections("media").size(), 2u);
  c.Tick(1);
  // Waits until the third close is fully handled; a tick before that would not count toward its
  // delay.
  ASSERT_TRUE(c.WaitLog("release", 3));
  // Third: after two ticks.
  c.Tick(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(m_server.Connections("media").size(), 3u);
  c.Tick(1);
  ASSERT_TRUE(WaitConnections(4));
}

TEST_F(MediaDirect, LinkThatStayedUpIsReopenedAtOnce) {
  TestController c;
  // The clock set below reads this value, possibly on an I/O thread while the test changes it, so
  // it is atomic. Time stands still until the test moves it.
  std::atomic<int> seconds{0};
  const auto base = std::chrono::steady_clock::now();
  c.SetClock([&] { return base + std::chrono::seconds(seconds.load()); });
  ASSERT_TRUE(c.createMediaChannelLocked("m", "127.0.0.1", Port()));
  ASSERT_TRUE(c.WaitLog("open:m"));
  for (int opened = 1; opened <= 2; ++opened) {
    ASSERT_TRUE(
        m_server.Command({{"cmd", "close"}, {"id", ConnectionNo(static_cast<std::size_t>(opened))}})["ok"]
            .Bool());
    if (opened == 2) {
      // Second quick close in a row: waits a tick.
      ASSERT_TRUE(c.WaitLog("release", 2));
      c.Tick(1);
    }
    ASSERT_TRUE(c.WaitLog("open:m", opened + 1));
    ASSERT_TRUE(WaitConnections(static_cast<std::size_t>(opened + 1)));
  }
  // Up for longer than a flap: the next close reopens at once again.
  seconds = 10;
  ASSERT_TRUE(m_server.Command({{"cmd", "close"}, {"id", ConnectionNo(3)}})["ok"].Bool());
  // No tick is given here. If the earlier quick closes still counted, this would be the third in a
  // row and would wait two ticks, so the open would not come.
  ASSERT_TRUE(c.WaitLog("open:m", 4));
}

TEST(MediaProxySettings, MessageOneZeroSevenSwitchesTheProxyForNewConnections) {
  TestController c;
  fundara_test::FakeCore core;
  c.Initialize(&core);
  const auto registrations = core.Registrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].msgId, hubrix::msg::kUseProxy);
  EXPECT_EQ(registrations[0].name, "CMediaController::OnUseProxy");
  EXPECT_EQ(registrations[0].poolIndex, 0);
  // Builds the parameter list as XML text, parses it back and calls the registered thunk with its
  // own context, so the message takes the path from text to handler without a running core.
  // Accepts is checked first, because the thunk expects arguments that fit the handler.
  auto deliver = [&](int type, const char* user) {
    ParamXml list;
    list.AddInt(type)
        .AddString("127.0.0.1")
        .AddInt(3128)
        .AddString(user)
        .AddString("secret")
        .AddString("dom");
    const auto parsed = palvo::ParseParamXml(list.ToString().c_str(), true);
    ASSERT_TRUE(parsed.ok());
    ASSERT_TRUE(registrations[0].handler.Accepts(parsed.args));
    registrations[0].handler.thunk(registrations[0].context, parsed.args);
  };
  deliver(1, "alice");
  EXPECT_TRUE(c.IsProxyOn());
  EXPECT_EQ(c.ProxyUser(), "alice");
  {
    CMutexProxy hold(c.MapMutex());
    // The qualified name calls the base version directly, past any override in TestController. The
    // proxy is declared after the lock and is therefore destroyed before the lock is let go.
    std::unique_ptr<CMediaProxy> proxy(c.CMediaController::CreateMediaProxy(true));
    EXPECT_NE(dynamic_cast<CHttpTunnelMediaProxy*>(proxy.get()), nullptr);
  }
  deliver(0, "bob");
  EXPECT_FALSE(c.IsProxyOn());
  // Switching off leaves the stored proxy data as it was, so "bob" from the second message is not
  // taken over.
  EXPECT_EQ(c.ProxyUser(), "alice");  // kept
  CMutexProxy hold(c.MapMutex());
  std::unique_ptr<CMediaProxy> proxy(c.CMediaController::CreateMediaProxy(true));
  EXPECT_EQ(dynamic_cast<CHttpTunnelMediaProxy*>(proxy.get()), nullptr);
}

}  // namespace
