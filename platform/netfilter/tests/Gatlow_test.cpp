/*
 * Feeds byte streams to the filters made by CreateGatlow and compares the recorded output events
 * with what went in. The frame tests build their streams with fileblocks::WriteFrame, then vary
 * how the stream is cut or damage single header bytes.
 */
#include "netfilter/Gatlow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FileBlocks.h"

namespace {

// Copies the bytes of each event, since the filter may reuse or erase its buffer after the call.
struct Collect : INetFilter::Output {
  std::vector<std::pair<int, std::string>> events;
  void Deliver(int event, const char* data, int length) override {
    events.emplace_back(event, std::string(data, static_cast<std::size_t>(length)));
  }
};

TEST(Gatlow, PassThroughHandsEveryEventOnUnchanged) {
  std::unique_ptr<INetFilter> filter(CreateGatlow(kGatlowPassThrough));
  ASSERT_NE(filter, nullptr);
  Collect out;
  // The explicit length keeps the zero byte in the middle, which a plain C string would end at.
  const std::string binary("a\0b\xff", 4);
  filter->OnReceive(IO_EVENT_READ_OK, binary.data(), 4, out);
  filter->OnReceive(IO_EVENT_READ2_OK, "", 0, out);
  filter->OnReceive(IO_EVENT_READ_OK, "z", 1, out);
  ASSERT_EQ(out.events.size(), 3u);
  EXPECT_EQ(out.events[0], std::make_pair(int(IO_EVENT_READ_OK), binary));
  EXPECT_EQ(out.events[1], std::make_pair(int(IO_EVENT_READ2_OK), std::string()));
  EXPECT_EQ(out.events[2], std::make_pair(int(IO_EVENT_READ_OK), std::string("z")));
}

TEST(Gatlow, UnknownModeGivesNoFilter) { EXPECT_EQ(CreateGatlow(7), nullptr); }

// The stored stream of three frames, fed cut at every step size: each frame's
// ciphertext comes out whole and once, in order.
TEST(Gatlow, FileBlocksRecutsTheStreamIntoFrames) {
  const std::string a(16, 'a'), b(1040, 'b'), c(32, 'c');
  const std::string stream =
      fileblocks::WriteFrame(a) + fileblocks::WriteFrame(b) + fileblocks::WriteFrame(c);
  // A step of 1 splits every header and body; the full size puts all three frames into a single
  // call.
  for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{24}, stream.size()}) {
    SCOPED_TRACE(step);
    std::unique_ptr<INetFilter> filter(CreateGatlow(kGatlowFileBlocks));
    ASSERT_NE(filter, nullptr);
    Collect out;
    for (std::size_t at = 0; at < stream.size(); at += step)
      filter->OnReceive(IO_EVENT_READ_OK, stream.data() + at,
                        static_cast<int>(std::min(step, stream.size() - at)), out);
    ASSERT_EQ(out.events.size(), 3u);
    EXPECT_EQ(out.events[0].second, a);
    EXPECT_EQ(out.events[1].second, b);
    EXPECT_EQ(out.events[2].second, c);
  }
}

// A refused header ends the stream with one empty event; what follows is dropped.
TEST(Gatlow, FileBlocksEndsAtARefusedHeader) {
  const std::string good = fileblocks::WriteFrame(std::string(16, 'g'));
  std::string wrongType = fileblocks::WriteFrame(std::string(16, 'x'));
  // Overwrites the first header byte, the frame type.
  wrongType[0] = 4;
  std::string tooLong = fileblocks::WriteFrame(std::string(16, 'x'));
  // 16 above the limit: given a limit that is itself a multiple of 16, only the size check can
  // refuse it.
  const std::uint32_t huge = fileblocks::kMaxCipherText + 16;
  // Writes the length into header bytes 4 to 7, lowest byte first.
  for (int i = 0; i < 4; ++i) tooLong[4 + i] = static_cast<char>((huge >> (8 * i)) & 0xff);
  std::string odd = fileblocks::WriteFrame(std::string(16, 'x'));
  // Changes the length from 16 to 17, which is not a multiple of 16.
  odd[4] = 17;
  for (const std::string& bad : {wrongType, tooLong, odd}) {
    std::unique_ptr<INetFilter> filter(CreateGatlow(kGatlowFileBlocks));
    Collect out;
    // One good frame follows the bad one in the same call and another comes in a second call. Both
    // must vanish, leaving two events: the first frame and the empty one.
    const std::string stream = good + bad + good;
    filter->OnReceive(IO_EVENT_READ_OK, stream.data(), static_cast<int>(stream.size()), out);
    filter->OnReceive(IO_EVENT_READ_OK, good.data(), static_cast<int>(good.size()), out);
    ASSERT_EQ(out.events.size(), 2u);
    EXPECT_EQ(out.events[0].second, std::string(16, 'g'));
    EXPECT_EQ(out.events[1].second, std::string());
  }
}

}  // namespace
