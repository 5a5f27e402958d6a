// The viewer channel: records and the placement block on the wire, and what
// a channel does with packets that are neither.
#include "ViewerProtocol.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

using namespace palvo::viewer;

namespace {

// Each value must come back equal after encoding and decoding, among them a wParam with all bits
// set and a negative lParam, so neither loses its width or its sign on the wire.
TEST(SlidoraProtocol, RecordsAndBlocksRoundTripLittleEndian) {
  const Record cases[] = {
      {WM_DO_PAGE, 1, gpNext},
      {WM_RET_PAGE_NUM, (3u << 16) | 2u, 0x10000 | gpPrev},
      {WM_PAGE_VIEW_SIZE, 0xffffffffffffffffull, -1},
      {kKeyDown, '7', 0},
  };
  for (const auto& r : cases) {
    const auto bytes = EncodeRecord(r);
    EXPECT_EQ(DecodeRecord(bytes.data(), bytes.size()), r);
  }
  // The three fields are chosen so that byte i on the wire must hold i + 1: four bytes of message,
  // eight of wParam, eight of lParam, lowest byte first and no padding between them.
  const auto bytes = EncodeRecord({0x04030201, 0x0c0b0a0908070605ull, 0x14131211100f0e0dll});
  for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], i + 1) << i;
  EXPECT_FALSE(DecodeRecord(bytes.data(), bytes.size() - 1));
  EXPECT_FALSE(DecodeRecord(nullptr, kRecordSize));

  ShareBlock block;
  block.hostWindow = 0x2a00007;
  block.x = 10;
  block.y = -4;
  block.width = 800;
  block.height = 600;
  block.messageWindow = 12;
  block.hostPid = 4242;
  const auto b = EncodeBlock(block);
  // 800 is 0x0320, so the low byte 0x20 comes first.
  EXPECT_EQ(b[12], 0x20);  // 800 at offset 12
  EXPECT_EQ(b[13], 0x03);
  for (std::size_t i = 36; i < kBlockSize; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(DecodeBlock(b.data(), b.size()), block);
}

TEST(SlidoraProtocol, BlocksWithoutAUsableAreaAreRefused) {
  struct Case {
    std::int32_t x, y, width, height;
    bool ok;
  } cases[] = {
      {0, 0, 1, 1, true},
      {0, 0, 0, 600, false},
      {0, 0, 800, -1, false},
      {0, 0, kMaxAreaSide + 1, 600, false},
      {-kMaxAreaSide - 1, 0, 800, 600, false},
  };
  for (const auto& c : cases) {
    ShareBlock block;
    block.x = c.x;
    block.y = c.y;
    block.width = c.width;
    block.height = c.height;
    const auto b = EncodeBlock(block);
    EXPECT_EQ(DecodeBlock(b.data(), b.size()).has_value(), c.ok) << c.width << "x" << c.height;
  }
  // The block is whole but offered with only a record's length, which DecodeBlock must refuse.
  const auto b = EncodeBlock(ShareBlock{0, 0, 0, 8, 8});
  EXPECT_FALSE(DecodeBlock(b.data(), kRecordSize));
}

TEST(SlidoraProtocol, ChannelDropsStrayPacketsAndEndsWithItsPeer) {
  Channel host, viewer;
  ASSERT_TRUE(Channel::MakePair(host, viewer));
  // Neither end leaks into programs started meanwhile.
  EXPECT_NE(fcntl(host.Fd(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(fcntl(viewer.Fd(), F_GETFD) & FD_CLOEXEC, 0);

  ShareBlock block;
  block.width = 640;
  block.height = 480;
  ASSERT_TRUE(host.SendBlock(block));
  EXPECT_EQ(viewer.ReadBlock(), block);

  const std::uint8_t junk[300] = {};
  // Neither 7 nor 300 bytes is the size of a record. Next has to pass over both packets and hand
  // out the real record sent after them.
  ASSERT_EQ(send(host.Fd(), junk, 7, 0), 7);
  ASSERT_EQ(send(host.Fd(), junk, sizeof junk, 0), static_cast<ssize_t>(sizeof junk));
  ASSERT_TRUE(host.Send({WM_DO_PAGE, 1, gpTo}));
  Record r;
  ASSERT_EQ(viewer.Next(r), Channel::Read::Record);
  EXPECT_EQ(r, (Record{WM_DO_PAGE, 1, gpTo}));

  // A reader blocked on its end wakes when that end is shut down.
  std::thread reader([&] { EXPECT_EQ(viewer.Next(r), Channel::Read::Closed); });
  // The result is Closed whether the reader is already blocked or only about to read. The join
  // comes before r is used again, since the thread writes to it by reference.
  viewer.Shutdown();
  reader.join();
  host.Close();
  EXPECT_FALSE(host.Send({WM_DO_PAGE, 0, 0}));
  EXPECT_EQ(viewer.Next(r), Channel::Read::Closed);
}

TEST(SlidoraProtocol, FirstPacketMustBeABlock) {
  Channel host, viewer;
  ASSERT_TRUE(Channel::MakePair(host, viewer));
  ASSERT_TRUE(host.Send({WM_DO_PAGE, 1, gpNext}));
  // A well-formed record in first place yields no block, and neither does a closed peer below.
  EXPECT_FALSE(viewer.ReadBlock());
  host.Close();
  EXPECT_FALSE(viewer.ReadBlock());
}

TEST(SlidoraProtocol, DescriptorArguments) {
  // The whole text has to be a plausible number: an empty text, a sign, a trailing letter or a far
  // too large value all give -1.
  const std::pair<const char*, int> cases[] = {{"5", 5},   {"0", 0},   {"", -1},
                                               {"-3", -1}, {"7x", -1}, {"99999999", -1}};
  for (const auto& [text, fd] : cases) EXPECT_EQ(ParseFdArgument(text), fd) << text;
  EXPECT_EQ(ParseFdArgument(FdArgument(12)), 12);
}

}  // namespace
