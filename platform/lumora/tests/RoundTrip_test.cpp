// The packets a camera sent, fed back to a remote channel as the video
// module's receive path hands them over: the pictures in the surface carry
// the stamps that were sent, a lost packet costs the frames up to the next
// key frame, and malformed samples go without harm to the good ones.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "LumoraTestSupport.h"
#include "MediaSettings.h"
#include "palvo/FfmpegPtr.h"

namespace {

using namespace lumora::test;

// A remote channel that plays into a surface of its own for as long as the object lives. It keeps
// a reference to the engine, so the engine must be declared before it and outlive it. The checks
// are EXPECT because gtest's ASSERT returns from the function, which a constructor cannot do.
struct RemotePlayout {
  explicit RemotePlayout(TestEngine& engine, std::uint32_t format = 0) : e(engine) {
    EXPECT_EQ(e.base->Lumo_CreateRemoteChannel(channel), 0);
    EXPECT_EQ(e.base->Lumo_ConstructRemotePlayout(channel, format, false, 0), 0);
    EXPECT_EQ(e.base->Lumo_StartRemotePlayout(channel, surface), 0);
  }
  // Undoes the constructor step by step in reverse. The surface goes last, when the playout that
  // draws on it has been stopped and destructed.
  ~RemotePlayout() {
    EXPECT_EQ(e.base->Lumo_StopRemotePlayout(channel), 0);
    EXPECT_EQ(e.base->Lumo_DestructRemotePlayout(channel), 0);
    EXPECT_EQ(e.base->Lumo_DeleteRemoteChannel(channel), 0);
    vidsurface::DestroySurface(surface);
  }
  lumora::testhooks::ReceiveCounters Counters() const {
    lumora::testhooks::ReceiveCounters counters;
    EXPECT_TRUE(lumora::testhooks::GetReceiveCounters(e.engine, channel, counters));
    return counters;
  }

  TestEngine& e;
  int channel = -1;
  // Member initialisers run before the constructor's body, so the surface already exists when the
  // playout is started on it.
  const vidsurface::SurfaceId surface = vidsurface::CreateSurface();
};

// A packet changed after it was sent.
std::vector<std::uint8_t> Changed(const SentPacket& packet, const std::function<void(VideoPacket&)>& change,
                                  int payloadBytes = -1) {
  VideoPacket header = packet.Wire();
  change(header);
  std::vector<std::uint8_t> payload(packet.bytes.begin() + kVideoPacketHeaderSize, packet.bytes.end());
  if (payloadBytes >= 0) payload.assign(static_cast<std::size_t>(payloadBytes), 0);
  // Set after the change, so dl matches the payload whatever the change did. The packet is then
  // wrong only in the fields the caller touched, or in its payload's size against them.
  header.dl = static_cast<std::int32_t>(payload.size());
  std::vector<std::uint8_t> bytes(kVideoPacketHeaderSize);
  std::memcpy(bytes.data(), &header, kVideoPacketHeaderSize);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

TEST(LumoraRoundTrip, StampsComeBackAndLossLastsToTheNextKeyFrame) {
  // Frame 23 loses its first packet and frames 24 to 29 depend on it, so drawing resumes at key
  // frame 30. Frame 40 is a later key frame, well clear of the loss, which takes the malformed
  // samples.
  constexpr std::size_t kLostFrame = 23;
  constexpr std::size_t kNextKey = 30;
  constexpr std::size_t kBrokenInto = 40;
  // The transport outlives the engine, whose threads call it.
  RecordingTransport transport;
  TestEngine e;
  TestPatternCamera camera("Round trip");
  const int sender = e.StartCamera(camera.Name(), 320, 240, 15, &transport, 256, 10);
  ASSERT_GE(sender, 0);
  ASSERT_TRUE(RunClock(std::chrono::seconds(3)));
  const std::vector<SentFrame> frames = Frames(transport.Packets(), sender);
  // Three seconds at 15 pictures a second are 45 intervals, so 46 frames with both ends counted.
  // The frame numbers above rest on this count and on 30 and 40 being key frames, hence ASSERT
  // before anything is fed back.
  ASSERT_EQ(frames.size(), 46u);
  ASSERT_EQ(frames[kNextKey].First().typ, 0);
  ASSERT_EQ(frames[kBrokenInto].First().typ, 0);

  RemotePlayout playout(e, LumoFormatWord(320, 240, kLumoCodecH264));
  std::uint64_t drawn = 0;
  int malformed = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const std::vector<SentPacket>& packets = frames[i].packets;
    for (std::size_t ps = 0; ps < packets.size(); ++ps) {
      // Only packet 0 is held back. The rest of the frame still arrives, so the receiver has to
      // notice a frame that never completes.
      if (i == kLostFrame && ps == 0) continue;
      if (i == kBrokenInto && ps + 1 == packets.size()) {
        // Before the frame's last packet, samples whose sizes do not add up.
        const Header first = packets.front().Fields();
        // Packets are numbered 0 to pn - 1, so a ps equal to pn is the first one out of range. A
        // siz of 10 with 11 bytes of payload is one byte more than the whole frame claims to hold.
        // Each sample must be refused while the real frame is half assembled, and the real last
        // packet must still complete it.
        const std::vector<std::vector<std::uint8_t>> broken = {
            Changed(packets[ps], [](VideoPacket& h) { h.ps = h.pn; }),
            Changed(packets[ps], [](VideoPacket& h) { h.ps = static_cast<std::uint16_t>(h.pn + 7); }),
            Changed(
                packets[ps], [](VideoPacket& h) { h.siz = 10; }, 11),
            Changed(packets[ps], [](VideoPacket& h) { h.siz = 512 * 1024 * 1024; }),
            // Its own frame's, but more bytes than the frame holds.
            Changed(
                packets[ps], [](VideoPacket&) {}, first.siz),
        };
        for (const std::vector<std::uint8_t>& bytes : broken)
          EXPECT_EQ(e.Receive(playout.channel, bytes), -1);
        malformed += static_cast<int>(broken.size());
        // A ps that is not the sample's own.
        LumoMediaSample* sample = lumora::wire::SampleOf(packets[ps].bytes.data(), packets[ps].bytes.size());
        EXPECT_EQ(e.network->Lumo_ReceiveMediaSampleEx(playout.channel, sample, sample->GetPs() + 1, 0), -1);
        sample->Release();
        ++malformed;
      }
      EXPECT_GE(e.Receive(playout.channel, packets[ps].bytes), -1);
    }
    // Read straight after the frame's last packet with no wait, so the picture has to be on the
    // surface by the time Receive returns.
    const vidsurface::Frame frame = vidsurface::LatestFrame(playout.surface);
    const bool shown = i < kLostFrame || i >= kNextKey;
    EXPECT_EQ(frame.counter, drawn + (shown ? 1 : 0));
    // Takes the counter as it is, not as expected, so one missed picture fails its own frame and
    // not all that follow.
    drawn = frame.counter;
    if (!shown || !frame.buffer) continue;
    EXPECT_EQ(frame.buffer->Width(), 320);
    EXPECT_EQ(frame.buffer->Height(), 240);
    const std::optional<lumora::testhooks::Stamp> stamp = lumora::testhooks::ReadStamp(*frame.buffer);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->counter, i);
    EXPECT_EQ(stamp->tag, camera.Tag());
  }
  const lumora::testhooks::ReceiveCounters counters = playout.Counters();
  EXPECT_EQ(counters.framesLost, 1);
  // 30 - 23 - 1 = 6 frames skipped, 24 to 29; the lost frame is counted apart. Together they are
  // the 7 pictures missing from the 46, which leaves 39 drawn.
  EXPECT_EQ(counters.framesSkipped, static_cast<std::int64_t>(kNextKey - kLostFrame - 1));
  EXPECT_EQ(counters.samplesMalformed, malformed);
  EXPECT_EQ(counters.decodeErrors, 0);
  EXPECT_EQ(counters.picturesDrawn, static_cast<std::int64_t>(frames.size() - (kNextKey - kLostFrame)));

  // Drawn at the surface's rectangle once the module lays it out.
  ASSERT_EQ(e.window->Lumo_SetRemoteWindowRect(playout.channel, LumoRect{0, 0, 160, 120}), 0);
  // A key frame needs no earlier picture, so frame 40 can be sent again after frame 45 and still
  // be drawn, now at the new size.
  for (const SentPacket& packet : frames[kBrokenInto].packets) e.Receive(playout.channel, packet.bytes);
  const vidsurface::Frame small = vidsurface::LatestFrame(playout.surface);
  ASSERT_TRUE(small.buffer);
  EXPECT_EQ(small.buffer->Width(), 160);
  EXPECT_EQ(lumora::testhooks::ReadStamp(*small.buffer)->counter, kBrokenInto);
}

// One key frame of a picture width x height straight from libx264, as
// packets of one frame.
std::vector<std::vector<std::uint8_t>> KeyFramePackets(int width, int height) {
  const AVCodec* codec = avcodec_find_encoder_by_name(lumora::kEncoderName);
  palvo::ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
  AVDictionary* options = nullptr;
  lumora::ConfigureEncoder(context.get(), &options, width, height, 15, 256);
  EXPECT_EQ(avcodec_open2(context.get(), codec, &options), 0);
  av_dict_free(&options);
  palvo::ffmpeg::FramePtr picture(av_frame_alloc());
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = width;
  picture->height = height;
  EXPECT_EQ(av_frame_get_buffer(picture.get(), 0), 0);
  for (int plane = 0; plane < 3; ++plane)
    std::memset(picture->data[plane], 100,
                static_cast<std::size_t>(picture->linesize[plane]) * (plane ? height / 2 : height));
  // Asks the encoder for an intra picture, which decodes without any other.
  picture->pict_type = AV_PICTURE_TYPE_I;
  EXPECT_EQ(avcodec_send_frame(context.get(), picture.get()), 0);
  palvo::ffmpeg::PacketPtr packet(av_packet_alloc());
  // One picture in must give one packet out at once: nothing is flushed, so this relies on
  // ConfigureEncoder setting up an encoder that holds no pictures back.
  EXPECT_EQ(avcodec_receive_packet(context.get(), packet.get()), 0);
  constexpr int kPayload = 1200;
  // Rounds up: 1201 bytes give (1201 + 1199) / 1200 = 2 packets, the second with the single byte
  // left over.
  const int pn = (packet->size + kPayload - 1) / kPayload;
  std::vector<std::vector<std::uint8_t>> packets;
  for (int ps = 0; ps < pn; ++ps) {
    const int length = std::min(kPayload, packet->size - ps * kPayload);
    // Fields not set below stay zero, among them typ, which is 0 on the key frames of the test
    // above.
    VideoPacket header{};
    header.dl = length;
    header.syn = 1;
    header.ps = static_cast<std::uint16_t>(ps);
    header.pn = static_cast<std::uint16_t>(pn);
    header.siz = packet->size;
    std::vector<std::uint8_t> bytes(kVideoPacketHeaderSize);
    std::memcpy(bytes.data(), &header, kVideoPacketHeaderSize);
    bytes.insert(bytes.end(), packet->data + ps * kPayload, packet->data + ps * kPayload + length);
    packets.push_back(std::move(bytes));
  }
  return packets;
}

TEST(LumoraRoundTrip, PicturesBeyond4096AreDroppedUndrawn) {
  TestEngine e;
  struct Case {
    int width;
    int height;
    bool drawn;
  };
  // The limit itself passes, and 16 more on either side alone is refused, so width and height are
  // each checked.
  const Case cases[] = {{4096, 64, true}, {4112, 64, false}, {64, 4112, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // A new playout for each case, so counters and surface start from nothing. Its format is 0, so
    // the test announces no picture size apart from the stream.
    RemotePlayout playout(e);
    for (const std::vector<std::uint8_t>& bytes : KeyFramePackets(c.width, c.height))
      e.Receive(playout.channel, bytes);
    const lumora::testhooks::ReceiveCounters counters = playout.Counters();
    // The oversized frame is assembled like the others and is turned away only after that:
    // complete, but not counted as decoded.
    EXPECT_EQ(counters.framesComplete, 1);
    EXPECT_EQ(counters.framesDecoded, c.drawn ? 1 : 0);
    EXPECT_EQ(counters.picturesOversized, c.drawn ? 0 : 1);
    const vidsurface::Frame frame = vidsurface::LatestFrame(playout.surface);
    EXPECT_EQ(frame.counter, c.drawn ? 1u : 0u);
    if (frame.buffer) {
      EXPECT_EQ(frame.buffer->Width(), c.width);
    }
  }
}

}  // namespace
