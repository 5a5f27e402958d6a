/*
 * Checks how PcmPacker cuts a stream of pushed PCM bytes into packets of one size. A table of push
 * sequences gives the packet count after each push, the bytes left over and the packet times, and
 * a running byte counter shows that no byte is lost or reordered. A second test takes out the
 * unfinished rest, as at the end of a stream.
 */
#include "PcmPacker.h"

#include <gtest/gtest.h>

#include <vector>

namespace mediolo {
namespace {

struct PushStep {
  std::size_t bytes;
  int64_t timeMs;
};

// packetsAfter has one running total per push, not the packets that push added; packetTimes has
// one entry per finished packet.
struct PackerCase {
  const char* name;
  std::size_t frameBytes;
  std::vector<PushStep> pushes;
  // Full packets after each push, the fill left at the end, and the time of
  // each full packet.
  std::vector<std::size_t> packetsAfter;
  std::size_t fillLeft;
  std::vector<int64_t> packetTimes;
};

TEST(MedioloPcmPacker, GathersPushesIntoWholePackets) {
  // In the large push, 100 + 5000 bytes make two packets and leave 1004. The second packet starts
  // 1948 bytes into the push of time 9 and is still stamped 9: the offset within a push adds
  // nothing.
  const std::vector<PackerCase> cases = {
      {"three pushes of 1000 bytes fill one packet and keep 952",
       2,
       {{1000, 0}, {1000, 10}, {1000, 20}},
       {0, 0, 1},
       952,
       {0}},
      {"an exact packet completes at once", 2, {{2048, 5}}, {1}, 0, {5}},
      {"one large push yields several packets, each stamped with its first byte",
       2,
       {{100, 7}, {5000, 9}},
       {0, 2},
       5100 - 4096,
       {7, 9}},
      {"an empty push changes nothing", 2, {{0, 3}, {10, 4}}, {0, 0}, 10, {}},
      // Six channels of 16 bits: 2048 is cut to 2040, a whole number of sample frames.
      {"packets hold whole sample frames", 12, {{2040, 1}, {12, 2}}, {1, 1}, 12, {1}},
  };
  for (const PackerCase& c : cases) {
    SCOPED_TRACE(c.name);
    PcmPacker packer(2048, c.frameBytes);
    std::vector<PcmPacket> out;
    // Runs on across the pushes of a case and wraps after 255, just as expected does below.
    uint8_t next = 0;
    for (std::size_t i = 0; i < c.pushes.size(); ++i) {
      std::vector<uint8_t> bytes(c.pushes[i].bytes);
      for (uint8_t& b : bytes) b = next++;
      // Must be asked before Append, since the answer depends on the fill: with 2000 bytes
      // waiting, 1000 more complete one packet.
      const std::size_t predicted = packer.PacketsFor(bytes.size());
      const std::size_t before = out.size();
      packer.Append(bytes.data(), bytes.size(), c.pushes[i].timeMs, out);
      EXPECT_EQ(out.size() - before, predicted) << "after push " << i;
      EXPECT_EQ(out.size(), c.packetsAfter[i]) << "after push " << i;
    }
    EXPECT_EQ(packer.Fill(), c.fillLeft);
    // Stops here on a wrong count, because the loop below indexes packetTimes by packet.
    ASSERT_EQ(out.size(), c.packetTimes.size());
    uint8_t expected = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].timeMs, c.packetTimes[i]);
      ASSERT_EQ(out[i].bytes.size(), packer.PacketBytes());
      // Bytes keep their order across packet boundaries.
      for (uint8_t b : out[i].bytes) ASSERT_EQ(b, expected++);
    }
  }
}

TEST(MedioloPcmPacker, TailIsHandedOverOnce) {
  PcmPacker packer(2048, 2);
  std::vector<PcmPacket> out;
  const std::vector<uint8_t> bytes(3000, 1);
  // 3000 bytes give one packet of 2048 and a rest of 952, which keeps the time of this push, 40.
  packer.Append(bytes.data(), bytes.size(), 40, out);
  ASSERT_EQ(out.size(), 1u);
  std::optional<PcmPacket> tail = packer.TakePartial();
  ASSERT_TRUE(tail.has_value());
  EXPECT_EQ(tail->bytes.size(), 952u);
  EXPECT_EQ(tail->timeMs, 40);
  EXPECT_EQ(packer.Fill(), 0u);
  // The first call emptied the packer, so a second has nothing to give.
  EXPECT_FALSE(packer.TakePartial().has_value());
}

}  // namespace
}  // namespace mediolo
