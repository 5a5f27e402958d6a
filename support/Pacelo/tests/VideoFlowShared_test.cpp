// Linked with the shipped library: the video module's calls through the exports only.
#include <gtest/gtest.h>

#include "VideoFlow.h"

namespace {

TEST(VideoFlowShared, VideoModuleCallOrderThroughExports) {
  VideoFlow flow;
  EXPECT_TRUE(flow.IsEmpty());
  for (std::uint16_t frame = 0; frame < 3; ++frame) {
    VideoPacket* packet = AllocVideoPacket(100);
    ASSERT_NE(packet, nullptr);
    packet->typ = frame == 0 ? 0 : 1;
    packet->gop = frame;
    VideoPacketPayload(packet)[99] = static_cast<unsigned char>(frame);
    ASSERT_TRUE(flow.Push(packet));
  }
  VideoPacket* refused = AllocVideoPacket(1);
  refused->typ = 7;
  EXPECT_FALSE(flow.Push(refused));
  FreeVideoPacket(refused);

  VideoPacket* first = flow.Pop();
  ASSERT_NE(first, nullptr);
  // A copy: EXPECT_EQ takes references, and the packed field may be misaligned.
  EXPECT_EQ(static_cast<int>(first->gop), 0);
  EXPECT_EQ(VideoPacketPayload(first)[99], 0);
  flow.OnSendStart();
  flow.OnSendDone(kVideoPacketHeaderSize + first->dl);
  FreeVideoPacket(first);
  EXPECT_FALSE(flow.IsEmpty());
  // The flow frees the two packets still queued.
}

}  // namespace
