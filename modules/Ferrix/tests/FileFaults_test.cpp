// Failures, cancels, pause and resume, and lost signalling of the file
// channels, against the stand-in's file role and hand-written peers.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <vector>

#include "FerrixTestSupport.h"
#include "FileChannelMessage.h"
#include "FileTrans.h"
#include "StandinSocket.h"

namespace ferrix::test {
namespace {

using FileFaults = FileRelay;

// A peer written by hand: a framed connection to the relay that applied the media id.
class HandPeer {
 public:
  HandPeer(int relayPort, const std::string& mediaId) : m_socket(relayPort) {
    m_socket.Send(MakeConnectData(99, mediaId));
  }
  void Begin(const std::string& mediaId, const std::string& fileId, std::int64_t size) {
    BeginFields begin;
    begin.mediaId = mediaId;
    begin.fileType = 1;
    begin.srcUserId = 99;
    begin.dstUserId = 7;
    begin.fileName = "hand.txt";
    begin.fileId = fileId;
    begin.size = size;
    m_socket.Send(MakeBegin(begin));
  }
  void Block(const std::string& bytes) { m_socket.Send(MakeSend(1, bytes)); }
  // The kind of the next message the relay brings; 0 when none came.
  int NextKind() {
    const std::string payload = standin::ReadFrame(m_socket);
    if (payload.empty()) return 0;
    return ReadChannelMessage(payload).message.efiledatatype();
  }
  bool Quiet(int waitMs) { return m_socket.Read(1, waitMs).empty(); }

 private:
  standin::FramedSocket m_socket;
};

// Each error of a sent file: one 21108, then the channel's cancel: 21107 and one 152.
struct SendFault {
  const char* name;
  std::size_t size;  // written to the file unless missing
  bool missing;
  bool encrypted;
  bool keyed;
  int code;
};

void PrintTo(const SendFault& f, std::ostream* os) { *os << f.name; }

class SendFaults : public FileRelay, public ::testing::WithParamInterface<SendFault> {};

TEST_P(SendFaults, ReportOnceAndCancelTheChannel) {
  const SendFault f = GetParam();
  Side alice(f.keyed);
  const std::string path = m_dir / "out.bin";
  if (!f.missing) WriteFile(path, Pattern(f.size));
  alice.RelayChannel("fault", RelayPort());
  alice.SendFile("fault", "file", path, f.encrypted, 0);
  ASSERT_TRUE(alice.reports.WaitEvent("file", msg::kSendCancelNotifyMsg));
  ASSERT_TRUE(alice.reports.WaitEvent("file", msg::kOnFileTransCanceled));
  EXPECT_EQ(alice.reports.Ids("file"),
            (std::vector<int>{msg::kOnFileTransFailure, msg::kOnFileTransCanceled}));
  EXPECT_EQ(alice.reports.Count("file", msg::kSendCancelNotifyMsg), 1);
  EXPECT_EQ(alice.reports.First("file", msg::kOnFileTransFailure).code, f.code);
  EXPECT_EQ(alice.reports.First("file", msg::kOnFileTransFailure).trans, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, SendFaults,
                         ::testing::Values(SendFault{"Empty", 0, false, false, true, 415},
                                           SendFault{"Missing", 0, true, false, true, 406},
                                           SendFault{"EncryptedWithoutKey", 10, false, true, false, 406}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileFaults, EncryptedFileWithoutKeyFailsAtBeginOfTheReceiver) {
  Side alice, bob(false);
  WriteFile(m_dir / "secret.bin", Pattern(1000));
  bob.Accept("nokey", "secret", m_dir / "secret-in.bin");
  alice.RelayChannel("nokey", RelayPort());
  bob.RelayChannel("nokey", RelayPort());
  alice.SendFile("nokey", "secret", m_dir / "secret.bin", true);
  ASSERT_TRUE(bob.reports.WaitEvent("secret", msg::kOnFileTransCanceled));
  EXPECT_EQ(bob.reports.Ids("secret"),
            (std::vector<int>{msg::kOnFileTransFailure, msg::kOnFileTransCanceled}));
  EXPECT_EQ(bob.reports.First("secret", msg::kOnFileTransFailure).code, 400);
  EXPECT_EQ(bob.reports.Count("secret", msg::kSendCancelNotifyMsg), 1);
  EXPECT_EQ(bob.reports.Count("secret", msg::kOnFileTransBegin), 0);
  EXPECT_FALSE(fs::exists(m_dir / "secret-in.bin.bk"));
}

TEST_F(FileFaults, MoreBytesThanAnnouncedFailOnceAndLeaveNothing) {
  Side bob;
  const std::string save = m_dir / "short.bin";
  bob.Accept("over", "short", save);
  bob.RelayChannel("over", RelayPort());
  HandPeer peer(RelayPort(), "over");
  peer.Begin("over", "short", 10);
  peer.Block(std::string(20, 'x'));
  ASSERT_TRUE(bob.reports.WaitEvent("short", msg::kOnFileTransCanceled));
  const std::vector<int> expected = {msg::kOnFileTransBegin, msg::kOnFileTransFailure,
                                     msg::kOnFileTransCanceled};
  EXPECT_EQ(bob.reports.Ids("short"), expected);
  EXPECT_EQ(bob.reports.Count("short", msg::kSendCancelNotifyMsg), 1);
  EXPECT_EQ(bob.reports.First("short", msg::kOnFileTransFailure).code, 408);
  EXPECT_FALSE(fs::exists(save + ".bk"));
  EXPECT_FALSE(fs::exists(save));
  EXPECT_TRUE(peer.Quiet(300)) << "the block was acknowledged";
}

// A BEGIN with a negative size is refused like the other bad BEGINs: 400,
// the channel's cancel, no begin and nothing written; its blocks are not
// acknowledged.
TEST_F(FileFaults, BeginWithANegativeSizeIsRefusedWith400) {
  for (const std::int64_t size : {std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
    SCOPED_TRACE(size);
    Side bob;
    const std::string media = "neg" + std::to_string(size);
    const std::string save = m_dir / (media + ".bin");
    bob.Accept(media, "negative", save);
    bob.RelayChannel(media, RelayPort());
    HandPeer peer(RelayPort(), media);
    peer.Begin(media, "negative", size);
    peer.Block("hello");
    ASSERT_TRUE(bob.reports.WaitEvent("negative", msg::kOnFileTransCanceled));
    EXPECT_EQ(bob.reports.Ids("negative"),
              (std::vector<int>{msg::kOnFileTransFailure, msg::kOnFileTransCanceled}));
    EXPECT_EQ(bob.reports.First("negative", msg::kOnFileTransFailure).code, 400);
    EXPECT_FALSE(fs::exists(save + ".bk"));
    EXPECT_FALSE(fs::exists(save));
    EXPECT_TRUE(peer.Quiet(300)) << "the block was acknowledged";
  }
}

// A BEGIN naming another media id attaches nothing; the channel of that
// media id then receives its own file as usual.
TEST_F(FileFaults, BeginNamingAnotherChannelsMediaIdIsIgnored) {
  Side alice, bob;
  bob.Accept("m-b", "real", m_dir / "real.bin");
  bob.Accept("m-a", "bogus", m_dir / "bogus.bin");
  bob.RelayChannel("m-a", RelayPort());
  bob.RelayChannel("m-b", RelayPort());
  HandPeer peer(RelayPort(), "m-a");
  peer.Begin("m-b", "real", 5);
  peer.Begin("m-b", "bogus", 5);
  peer.Block("hello");
  EXPECT_TRUE(peer.Quiet(300));
  const std::string content = Pattern(70000, 9);
  WriteFile(m_dir / "real-src.bin", content);
  alice.RelayChannel("m-b", RelayPort());
  alice.SendFile("m-b", "real", m_dir / "real-src.bin", false);
  ASSERT_TRUE(bob.reports.WaitEvent("real", msg::kEndTransFile));
  EXPECT_TRUE(ReadFile(m_dir / "real.bin") == content);
  EXPECT_EQ(bob.reports.Of("real").front().number, 70000);
  EXPECT_TRUE(bob.reports.Of("bogus").empty());
}

TEST_F(FileFaults, ReceiverCancelGivesOneCancelAndRemovesThePartialFile) {
  Side bob;
  const std::string save = m_dir / "half.bin";
  bob.Accept("half", "half", save);
  bob.RelayChannel("half", RelayPort());
  HandPeer peer(RelayPort(), "half");
  peer.Begin("half", "half", 100);
  peer.Block(std::string(10, 'y'));
  ASSERT_EQ(peer.NextKind(), FILEDATATYPE_RECVOK);
  ASSERT_TRUE(fs::exists(save + ".bk"));
  bob.PostText(msg::kFileTransCloseRecvFile, "half");
  ASSERT_TRUE(bob.reports.WaitEvent("half", msg::kOnFileTransCanceled));
  EXPECT_EQ(bob.reports.Count("half", msg::kSendCancelNotifyMsg), 1);
  EXPECT_EQ(bob.reports.Count("half", msg::kOnFileTransFailure), 0);
  EXPECT_FALSE(fs::exists(save + ".bk"));
  // A second cancel finds nothing.
  bob.PostText(msg::kFileTransCloseRecvFile, "half");
  bob.PostText(msg::kFileTransCloseSendFile, "unknown");
  testbus::Drain(bob.bus, hubrix::pool::kCore);
  testbus::Drain(bob.bus, hubrix::pool::kGui);
  EXPECT_EQ(bob.reports.Count("half", msg::kOnFileTransCanceled), 1);
  EXPECT_TRUE(bob.reports.Of("unknown").empty());
}

// The relay takes the file and then says nothing more.
class SilentRelay : public FileRelay {
 protected:
  void StartSilentUpload(Side& alice) {
    ASSERT_TRUE(m_server.Command({{"cmd", "set"}, {"role", "file"}, {"answer", false}})["ok"].Bool());
    WriteFile(m_dir / "big.bin", Pattern(65507 * 3));
    alice.RelayChannel("quiet", RelayPort());
    alice.SendFile("quiet", "big", m_dir / "big.bin", false, 0);
    ASSERT_TRUE(alice.reports.WaitEvent("big", msg::kOnFileTransProgress));
    // The sender's connect ends in the kernel's backlog; the relay may not
    // have accepted yet, and a close_all before that closes nothing.
    ASSERT_TRUE(
        m_server.WaitConnections("file", [](const auto& list) { return list.size() == 1 && list[0].open; }));
  }
};

TEST_F(SilentRelay, SenderCancelGivesOneCancelAndNoFailure) {
  Side alice;
  StartSilentUpload(alice);
  alice.PostText(msg::kFileTransCloseSendFile, "big");
  ASSERT_TRUE(alice.reports.WaitEvent("big", msg::kOnFileTransCanceled));
  EXPECT_EQ(alice.reports.Count("big", msg::kSendCancelNotifyMsg), 1);
  EXPECT_EQ(alice.reports.Count("big", msg::kOnFileTransFailure), 0);
  EXPECT_TRUE(
      m_server.WaitConnections("file", [](const auto& list) { return list.size() == 1 && !list[0].open; }));
}

TEST_F(SilentRelay, NoAnswerToABlockFailsWith409AfterTheBlockTimeOut) {
  Side alice;
  StartSilentUpload(alice);
  alice.ticks->Advance(CFileTrans::kBlockAnswerTicks);
  ASSERT_TRUE(alice.reports.WaitEvent("big", msg::kOnFileTransCanceled));
  const std::vector<int> expected = {msg::kOnFileTransBegin, msg::kOnFileTransProgress,
                                     msg::kOnFileTransFailure, msg::kOnFileTransCanceled};
  EXPECT_EQ(alice.reports.Ids("big"), expected);
  EXPECT_EQ(alice.reports.Count("big", msg::kSendCancelNotifyMsg), 1);
  EXPECT_EQ(alice.reports.First("big", msg::kOnFileTransFailure).code, 409);
  EXPECT_EQ(alice.reports.First("big", msg::kOnFileTransFailure).trans, 1);
}

TEST_F(SilentRelay, ConnectionClosedByTheFarEndFailsWith409) {
  Side alice;
  StartSilentUpload(alice);
  ASSERT_TRUE(m_server.Command({{"cmd", "close_all"}, {"role", "file"}})["ok"].Bool());
  ASSERT_TRUE(alice.reports.WaitEvent("big", msg::kOnFileTransFailure));
  const Event failure = alice.reports.Of("big").back();
  EXPECT_EQ(failure.code, 409);
  EXPECT_EQ(failure.trans, 0);
  EXPECT_TRUE(alice.reports.WaitFor([&] { return alice.ctrl.ChannelCount() == 0; }));
}

TEST_F(FileFaults, FourFailedOpensFailEveryQueuedFileWith301) {
  ASSERT_TRUE(m_server.Command({{"cmd", "stop_listening"}, {"role", "file"}})["ok"].Bool());
  Side alice;
  WriteFile(m_dir / "one.bin", Pattern(10));
  WriteFile(m_dir / "two.bin", Pattern(20));
  alice.RelayChannel("down", RelayPort());
  alice.SendFile("down", "one", m_dir / "one.bin", false, 0);
  alice.SendFile("down", "two", m_dir / "two.bin", false, 0);
  int ticks = 0;
  ASSERT_TRUE(alice.reports.WaitFor([&] {
    if (alice.reports.Count("two", msg::kOnFileTransFailure) > 0) return true;
    alice.ticks->Advance(1);
    ++ticks;
    return false;
  }));
  ASSERT_TRUE(alice.reports.WaitEvent("one", msg::kOnFileTransFailure));
  // Three re-creations, each three ticks after its failure.
  EXPECT_GE(ticks, 3 * CFileTrans::kRecreateTicks);
  for (const char* file : {"one", "two"}) {
    EXPECT_EQ(alice.reports.Ids(file).front(), msg::kOnFileTransFailure) << file;
    const Event failure = alice.reports.First(file, msg::kOnFileTransFailure);
    EXPECT_EQ(failure.code, 301) << file;
    EXPECT_EQ(failure.trans, 1) << file;
  }
  EXPECT_TRUE(m_server.Connections("file").empty());
}

// Paused before its channel opened: the paused file waits, its heartbeat is
// answered by the receiving client, and the resume sends it.
TEST_F(FileFaults, PausedFileIsKeptAliveByTheReceiversHeartBeatAndResumes) {
  Side alice, bob;
  const std::string content = Pattern(65507 * 2 + 3, 4);
  WriteFile(m_dir / "paused.bin", content);
  bob.Accept("pause", "paused", m_dir / "paused-in.bin");
  alice.SendFile("pause", "paused", m_dir / "paused.bin", false);
  alice.PostText(msg::kFileTransPauseUploadFile, "paused");
  alice.RelayChannel("pause", RelayPort());
  bob.RelayChannel("pause", RelayPort());
  auto has = [&](const std::string& beat) {
    const auto beats = alice.Beats();
    return std::find(beats.begin(), beats.end(), beat) != beats.end();
  };
  ASSERT_TRUE(alice.reports.WaitFor([&] { return has("184 3 10 5 paused"); }));
  // Tickora's 185 until the channel is up and the answer came back (188).
  ASSERT_TRUE(alice.reports.WaitFor([&] {
    alice.PostText(msg::kHeartBeatSend, "paused", 3);
    return alice.reports.WaitFor([&] { return has("188 paused"); }, 100ms);
  }));
  EXPECT_TRUE(alice.reports.Of("paused").empty()) << "a paused file started";
  alice.PostText(msg::kFileTransResumeUploadFile, "paused");
  ASSERT_TRUE(bob.reports.WaitEvent("paused", msg::kEndTransFile));
  EXPECT_TRUE(has("182 paused"));
  EXPECT_TRUE(ReadFile(m_dir / "paused-in.bin") == content);
  EXPECT_EQ(alice.reports.Count("paused", msg::kOnFileTransFailure), 0);
  EXPECT_EQ(bob.reports.Count("paused", msg::kOnFileTransFailure), 0);
}

// Paused in the middle: the waiting file starts and arrives whole while the
// first waits, and the resume continues the first where it stopped. The
// relay holds every frame back a little, so the pause comes mid-file.
TEST_F(FileFaults, PausingTheCurrentFileStartsTheWaitingOneAndResumeContinuesIt) {
  ASSERT_TRUE(m_server.Command({{"cmd", "set"}, {"role", "file"}, {"hold_ms", 30}})["ok"].Bool());
  Side alice, bob;
  const std::string first = Pattern(65507 * 40 + 7, 5);
  const std::string second = Pattern(65507 * 2 + 9, 6);
  QueueTwoFiles(alice, bob, "switch", "first", first, "second", second);
  ASSERT_TRUE(bob.reports.WaitEvent("first", msg::kOnFileTransProgress));
  alice.PostText(msg::kFileTransPauseUploadFile, "first");

  ASSERT_TRUE(bob.reports.WaitEvent("second", msg::kEndTransFile));
  ASSERT_TRUE(alice.reports.WaitEvent("second", msg::kEndTransFile));
  EXPECT_TRUE(ReadFile(m_dir / "second-in.bin") == second) << "second file differs";
  ASSERT_EQ(bob.reports.Count("first", msg::kEndTransFile), 0) << "the pause came too late";

  alice.PostText(msg::kFileTransResumeUploadFile, "first");
  ASSERT_TRUE(bob.reports.WaitEvent("first", msg::kEndTransFile));
  ASSERT_TRUE(alice.reports.WaitEvent("first", msg::kEndTransFile));
  EXPECT_TRUE(ReadFile(m_dir / "first-in.bin") == first) << "first file differs";
  for (const char* file : {"first", "second"}) {
    EXPECT_EQ(bob.reports.Count(file, msg::kOnFileTransBegin), 1) << file;
    EXPECT_EQ(alice.reports.Count(file, msg::kOnFileTransFailure), 0) << file;
    EXPECT_EQ(bob.reports.Count(file, msg::kOnFileTransFailure), 0) << file;
  }
  EXPECT_FALSE(fs::exists(m_dir / "first-in.bin.bk"));
}

TEST_F(FileFaults, LostSignallingClosesEveryChannelAndStopsTheListener) {
  Side alice;
  const int port = alice.ListenOnFreePort();
  ASSERT_GT(port, 0);
  alice.Listen(standin::FreeLoopbackPort());  // a second 192 changes nothing
  testbus::Drain(alice.bus, hubrix::pool::kNat);
  EXPECT_EQ(alice.ListenPort(), port);
  alice.RelayChannel("c-1", RelayPort());
  alice.RelayChannel("c-2", RelayPort());
  ASSERT_TRUE(alice.reports.WaitFor([&] { return alice.ctrl.ChannelCount() == 2; }));
  ASSERT_TRUE(m_server.WaitConnections("file", [](const auto& list) { return list.size() == 2; }));

  alice.bus.Post(msg::kOnImDisconnected, "", false, 0);
  for (const char* media : {"c-1", "c-2"}) {
    ASSERT_TRUE(alice.reports.WaitEvent(media, msg::kOnFileTransFailure)) << media;
    EXPECT_EQ(alice.reports.Ids(media), std::vector<int>{msg::kOnFileTransFailure}) << media;
    EXPECT_EQ(alice.reports.Count(media, msg::kSendCancelNotifyMsg), 1) << media;
    EXPECT_EQ(alice.reports.Of(media).back().code, 409);
    EXPECT_EQ(alice.reports.Of(media).back().trans, 0);
  }
  EXPECT_EQ(alice.ctrl.ChannelCount(), 0u);
  EXPECT_TRUE(alice.reports.WaitFor([&] { return alice.ListenPort() == 0; }));
  EXPECT_TRUE(m_server.WaitConnections("file", [](const auto& list) {
    return std::none_of(list.begin(), list.end(), [](const auto& c) { return c.open; });
  }));
}

// A handshake for a media id that has no channel here is closed, never taken
// as a channel (a hello waits for the channel's open until the link's
// handshake time runs out).
TEST_F(FileFaults, UnsolicitedHandshakeIsClosed) {
  Side alice;
  // The handshake watchdog's passes are the test's: a link tracked late
  // only needs more of them.
  auto watchdog = std::make_shared<Fundara::ManualTicks>();
  alice.ctrl.Net().SetHandshakeTickSource(watchdog);
  ASSERT_GT(alice.ListenOnFreePort(), 0);
  const char* const packets[] = {"01stranger", "03stranger", "04stranger"};
  std::vector<std::unique_ptr<standin::FramedSocket>> intruders;
  for (const char* packet : packets) {
    intruders.push_back(std::make_unique<standin::FramedSocket>(alice.ListenPort()));
    ASSERT_TRUE(intruders.back()->connected());
    intruders.back()->Send(packet);
  }
  // One pass at a time until every intruder is closed; the close runs on the
  // watchdog's worker after its pass.
  std::vector<bool> closed(intruders.size(), false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::find(closed.begin(), closed.end(), false) != closed.end() &&
         std::chrono::steady_clock::now() < deadline) {
    watchdog->Advance(1);
    for (std::size_t i = 0; i < intruders.size(); ++i)
      if (!closed[i]) closed[i] = intruders[i]->ClosedByPeer(20);
  }
  for (std::size_t i = 0; i < intruders.size(); ++i) EXPECT_TRUE(closed[i]) << packets[i];
  EXPECT_GT(watchdog->Finished(), static_cast<std::uint64_t>(CP2PNetController::kHandshakeTicks));
  EXPECT_EQ(alice.ctrl.ChannelCount(), 0u);
}

}  // namespace
}  // namespace ferrix::test

namespace ferrix::test {
namespace {

// Channels made, fed, cancelled and closed from several threads while the
// relay drops its connections: nothing crashes, leaks or stays behind.
TEST_F(FileFaults, ChurnFromManyThreadsWhileTheRelayDropsConnections) {
  Side alice, bob;
  WriteFile(m_dir / "churn.bin", Pattern(65507 * 3 + 1));
  constexpr int kThreads = 4;
  constexpr int kRounds = 6;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const std::string media = "churn-" + std::to_string(t) + "-" + std::to_string(r);
        const std::string file = "cf-" + std::to_string(t) + "-" + std::to_string(r);
        bob.Accept(media, file, m_dir / (file + ".in"));
        bob.RelayChannel(media, RelayPort());
        alice.RelayChannel(media, RelayPort());
        alice.SendFile(media, file, m_dir / "churn.bin", r % 2 == 1);
        if (r % 3 == 0) alice.PostText(msg::kFileTransCloseSendFile, file);
        if (r % 3 == 1) bob.PostText(msg::kCloseFileChannel, media);
      }
    });
  }
  for (int drop = 0; drop < 3; ++drop) {
    ASSERT_TRUE(
        m_server.WaitConnections("file", [&](const auto& list) { return list.size() >= 4u * (drop + 1); }));
    m_server.Command({{"cmd", "close_all"}, {"role", "file"}});
  }
  for (std::thread& thread : threads) thread.join();
  testbus::Drain(alice.bus, hubrix::pool::kCore);
  testbus::Drain(bob.bus, hubrix::pool::kCore);
  // Lost signalling closes what is left, while late channels may still be
  // made; the sides then go down cleanly (every link ended, nothing leaked).
  alice.bus.Post(msg::kOnImDisconnected, "", false, 0);
  bob.bus.Post(msg::kOnImDisconnected, "", false, 0);
  testbus::Drain(alice.bus, hubrix::pool::kCore);
  testbus::Drain(bob.bus, hubrix::pool::kCore);
}

// The setting of how long a peer-to-peer dial may take: a whole number of
// milliseconds from 1 to 600000 sets it, with the wait for the peer's dial at
// least as long; anything else keeps the controller's own.
TEST(FileLinkPatience, TheConnectWaitSettingIsTakenOnlyWhenItIsAWaitInRange) {
  using namespace std::chrono_literals;
  const auto own = CP2PNetController::kConnectWait;
  const int grace = CP2PNetController::kPeerDialGraceTicks;
  struct Case {
    const char* text;
    std::chrono::milliseconds wait;
    int graceTicks;
  };
  const Case cases[] = {
      {"", own, grace},          {"60000", 60000ms, 60}, {"1500", 1500ms, grace}, {"2001", 2001ms, 3},
      {"600000", 600000ms, 600}, {"600001", own, grace}, {"0", own, grace},       {"-5", own, grace},
      {"5s", own, grace},        {" 100", own, grace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Side side(true, c.text);
    EXPECT_EQ(side.ctrl.Net().GetConnectWait(), c.wait);
    EXPECT_EQ(side.ctrl.Net().GetPeerDialGrace(), c.graceTicks);
  }
}

}  // namespace
}  // namespace ferrix::test
