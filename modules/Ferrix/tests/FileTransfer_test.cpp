// Files between two modules, through the stand-in's file relay and
// peer-to-peer on loopback, plain and encrypted.

#include <gtest/gtest.h>

#include "FerrixTestSupport.h"
#include "FileBlocks.h"
#include "FileTrans.h"

namespace ferrix::test {
namespace {

// One row scales with its route: blocks times the route's block size, plus extra. Ten blocks and
// one byte are 655071 bytes over the relay and 10485761 peer to peer.
struct TransferCase {
  const char* name;
  bool peerToPeer;
  bool encrypted;
  int blocks;  // whole blocks of the link
  int extra;   // and bytes more
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TransferCase.
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class Transfer : public FileRelay, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(Transfer, ArrivesWholeWithBeginProgressEndAndFinishOnBothSides) {
  const TransferCase c = GetParam();
  const std::size_t block = c.peerToPeer ? 1048576 : 65507;
  const std::string content =
      Pattern(block * static_cast<std::size_t>(c.blocks) + static_cast<std::size_t>(c.extra));
  const std::string media = std::string("m-") + c.name;
  const std::string file = std::string("f-") + c.name;
  const std::string source = m_dir / "source.bin";
  const std::string save = m_dir / "received.bin";
  WriteFile(source, content);

  Side alice, bob;
  bob.Accept(media, file, save);
  // Held while the sender dials: the receiver's own connector waits, so the
  // sender's reaches a receiver that knows the channel.
  std::unique_ptr<CMutexProxy> hold;
  if (c.peerToPeer) {
    ASSERT_GT(alice.ListenOnFreePort(), 0);
    ASSERT_GT(bob.ListenOnFreePort(), 0);
    IOListener* listener = nullptr;
    hold.reset(bob.ctrl.Net().LockListener(listener));
    bob.CreateChannel(media, PeerInfo(0, alice.ListenPort(), RelayPort()));
    // The sender's channel is created only after the receiver counts one candidate, which shows
    // that it knows the channel. The map's lock lives inside the predicate, so it is released
    // after each poll.
    ASSERT_TRUE(bob.reports.WaitFor([&] {
      CBaseNetController::MediaProxyMap* map = nullptr;
      std::unique_ptr<CMutexProxy> lock(bob.ctrl.Net().LockMediaProxyMap(map));
      return bob.ctrl.Net().CountCandidates(media) == 1;
    }));
    alice.CreateChannel(media, PeerInfo(1, bob.ListenPort(), RelayPort()));
  } else {
    alice.RelayChannel(media, RelayPort());
    bob.RelayChannel(media, RelayPort());
  }
  alice.SendFile(media, file, source, c.encrypted);
  ASSERT_TRUE(bob.reports.WaitEvent(file, msg::kOnFileTransBegin));
  // The lock stays until the receiver has reported the begin, so its own connector can't win the
  // race before that. When an assertion returns early, hold is destroyed before both sides, which
  // frees the listener ahead of their teardown.
  hold.reset();

  ASSERT_TRUE(alice.reports.WaitEvent(file, msg::kEndTransFile));
  ASSERT_TRUE(bob.reports.WaitEvent(file, msg::kEndTransFile));
  // One progress entry stands for a file of any size, ten blocks and a byte included.
  const std::vector<int> expected = {msg::kOnFileTransBegin, msg::kOnFileTransProgress, msg::kOnFileTransEnd,
                                     msg::kEndTransFile};
  EXPECT_EQ(alice.reports.Ids(file), expected);
  // The block that completes a file is answered with the finish, not a progress.
  std::vector<int> received = expected;
  // Up to one block, the first block is also the last, so the receiver has no progress to report.
  // At 65507 relayed bytes the entry goes; at 131014 the first block still earns it.
  if (content.size() <= block) received.erase(received.begin() + 1);
  EXPECT_EQ(bob.reports.Ids(file), received);
  EXPECT_TRUE(ReadFile(save) == content) << "received file differs";
  EXPECT_FALSE(fs::exists(save + ".bk"));
  const std::vector<Event> sent = alice.reports.Of(file);
  const std::vector<Event> got = bob.reports.Of(file);
  // The begin carries the whole size, and its code gives the direction: 1 on the sending side, 2
  // on the receiving one.
  EXPECT_EQ(sent.front().number, static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(sent.front().code, 1);
  EXPECT_EQ(got.front().code, 2);
  EXPECT_EQ(got.back().path, save);
  EXPECT_EQ(got.back().number, static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(sent.back().path, source);
  // A channel whose peer link came up never touches the relay.
  if (c.peerToPeer) {
    // Without this check a fallback to the relay would go unnoticed, since the file would arrive
    // whole that way too.
    EXPECT_TRUE(m_server.Connections("file").empty());
  }
}

// The sizes sit on and just past block boundaries. Each name becomes part of a test's name, so it
// must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, Transfer,
                         ::testing::Values(TransferCase{"RelayOneByte", false, false, 0, 1},
                                           TransferCase{"RelayOneBlock", false, false, 1, 0},
                                           TransferCase{"RelayTwoBlocks", false, false, 2, 0},
                                           TransferCase{"RelayTenBlocksAndOne", false, false, 10, 1},
                                           TransferCase{"RelayEncryptedOneByte", false, true, 0, 1},
                                           TransferCase{"RelayEncryptedTwoBlocks", false, true, 2, 0},
                                           TransferCase{"RelayEncryptedTenBlocksAndOne", false, true, 10, 1},
                                           TransferCase{"PeerOneByte", true, false, 0, 1},
                                           TransferCase{"PeerTwoBlocks", true, false, 2, 0},
                                           TransferCase{"PeerTenBlocksAndOne", true, false, 10, 1},
                                           TransferCase{"PeerEncryptedOneBlock", true, true, 1, 0},
                                           TransferCase{"PeerEncryptedTwoBlocksAndOne", true, true, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A one-block file: the peer's finish can be taken on an I/O thread before
// the thread that sent the block reports its progress. The seam holds that
// progress until the finish is taken; the GUI still sees the progress, with
// the whole size, before the end.
TEST_F(FileRelay, LastProgressComesBeforeTheEndWhicheverThreadRunsFirst) {
  std::mutex mutex;
  std::condition_variable changed;
  bool finishTaken = false;
  bool held = false;
  WriteFile(m_dir / "one.bin", "x");
  Side alice, bob;
  CFileTrans::SetSeamForTest([&](CFileTrans::SeamPoint point, int transType) {
    // The seam is static and both sides run in this process. Without this filter the receiver's
    // calls could set the flags meant for the sender.
    if (transType != kTransSend) return;
    std::unique_lock<std::mutex> lock(mutex);
    if (point == CFileTrans::SeamPoint::kFinishTaken) {
      finishTaken = true;
      changed.notify_all();
    } else if (!held) {
      held = true;
      // Waiting releases the mutex, so the thread that takes the finish can enter the seam and set
      // the flag. If the finish came first, the predicate holds at once; kPatience bounds the wait
      // if it never comes.
      changed.wait_for(lock, kPatience, [&] { return finishTaken; });
    }
  });
  // Declared after the sides and the locals the seam captures by reference, so it is destroyed
  // first and the seam is off before any of them goes, on an early return too.
  struct SeamOff {
    ~SeamOff() { CFileTrans::SetSeamForTest(nullptr); }
  } seamOff;

  bob.Accept("m-race", "f-race", m_dir / "one-in.bin");
  alice.RelayChannel("m-race", RelayPort());
  bob.RelayChannel("m-race", RelayPort());
  alice.SendFile("m-race", "f-race", m_dir / "one.bin", false);
  ASSERT_TRUE(alice.reports.WaitEvent("f-race", msg::kEndTransFile));
  ASSERT_TRUE(bob.reports.WaitEvent("f-race", msg::kEndTransFile));
  {
    std::lock_guard<std::mutex> lock(mutex);
    // If either flag is unset, the race was never staged and the order checked below would prove
    // nothing.
    EXPECT_TRUE(held && finishTaken);
  }
  const std::vector<int> expected = {msg::kOnFileTransBegin, msg::kOnFileTransProgress, msg::kOnFileTransEnd,
                                     msg::kEndTransFile};
  EXPECT_EQ(alice.reports.Ids("f-race"), expected);
  EXPECT_EQ(alice.reports.First("f-race", msg::kOnFileTransProgress).number, 1);
  EXPECT_EQ(ReadFile(m_dir / "one-in.bin"), "x");
}

TEST_F(FileRelay, ASecondQueuedFileFollowsOnTheSameChannel) {
  Side alice, bob;
  // 131019 bytes, two blocks and 5, then 70000, one block and 4493. Both end in a short block, so
  // bytes carried over from one file to the next would show.
  const std::string first = Pattern(65507 * 2 + 5, 1);
  const std::string second = Pattern(70000, 2);
  QueueTwoFiles(alice, bob, "queue", "fa", first, "fb", second);
  ASSERT_TRUE(bob.reports.WaitEvent("fb", msg::kEndTransFile));
  ASSERT_TRUE(alice.reports.WaitEvent("fb", msg::kEndTransFile));
  EXPECT_TRUE(ReadFile(m_dir / "fa-in.bin") == first);
  EXPECT_TRUE(ReadFile(m_dir / "fb-in.bin") == second);
}

// The server keeps an encrypted upload as its frames, each an independent
// message that openssl decrypts to the block that was read.
TEST_F(FileRelay, StoredEncryptedUploadIsTheConcatenationOfFrames) {
  Side alice;
  const std::string content = Pattern(65507 * 2 + 100, 3);
  WriteFile(m_dir / "report.pdf", content);
  alice.RelayChannel("up-1", RelayPort());
  alice.SendFile("up-1", "upload-1", m_dir / "report.pdf", true, 0, 2);
  ASSERT_TRUE(alice.reports.WaitEvent("upload-1", msg::kEndTransFile));
  const Event end = alice.reports.Of("upload-1").back();
  EXPECT_EQ(end.url, "http://127.0.0.1:8/files/upload-1.pdf");
  const std::string stored = ReadFile(m_dir / "upload-1.pdf");
  std::size_t offset = 0;
  int index = 0;
  // Each frame is a header and its padded ciphertext: 65507 bytes pad to 65520 and take 65528 with
  // the header, the last 100 pad to 112 and take 120. The frames thus start at 0, 65528 and
  // 131056.
  while (offset < stored.size()) {
    ASSERT_GE(stored.size() - offset, fileblocks::kFrameHeaderSize);
    const auto length =
        fileblocks::ReadFrameHeader(reinterpret_cast<const unsigned char*>(stored.data() + offset));
    ASSERT_TRUE(length.has_value()) << "frame " << index;
    const std::string ciphertext = stored.substr(offset + fileblocks::kFrameHeaderSize, *length);
    WriteFile(m_dir / "frame.bin", ciphertext);
    // Every frame starts from the same key and IV. Were it chained to the frame before, its first
    // 16 bytes would come out garbled and the comparison would fail.
    const std::string command = "openssl enc -d -aes-256-cbc -K " + kKeyHex + " -iv " + kIVHex + " -in " +
                                (m_dir / "frame.bin") + " -out " + (m_dir / "plain.bin") + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "frame " << index;
    // The last substr is cut at the end of the content: index 2 starts at 131014 and gives 100
    // bytes.
    EXPECT_TRUE(ReadFile(m_dir / "plain.bin") ==
                content.substr(static_cast<std::size_t>(index) * 65507, 65507))
        << "frame " << index;
    offset += fileblocks::kFrameHeaderSize + *length;
    ++index;
  }
  // The count also catches an empty stored file, for which the loop would check nothing.
  EXPECT_EQ(index, 3);
}

}  // namespace
}  // namespace ferrix::test
