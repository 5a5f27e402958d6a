#pragma once

// H.264 encoding of a local channel's pictures through libx264, and the plan
// of which frames are key frames. Not thread-safe: the channel drives it
// under its send lock.

#include <cstdint>
#include <string>
#include <vector>

#include "palvo/FfmpegPtr.h"

namespace lumora {

// Frames from one key frame to the next until the video module asks for
// another interval: four seconds at 15 frames a second.
inline constexpr int kDefaultKeyFrameInterval = 60;
// gop, the frame's number in its GOP, is 16 bits.
inline constexpr int kMaxKeyFrameInterval = 65535;

// Which frame is a key frame, its number in its GOP and its type: 0 key
// frame, 1 reference frame, 2 droppable (the last frame before a planned key
// frame, which no later frame refers to).
class KeyFramePlan {
 public:
  struct Frame {
    bool key = false;
    int typ = 1;
    std::uint16_t gop = 0;
  };

  explicit KeyFramePlan(int interval = kDefaultKeyFrameInterval);
  // The next frame is a key frame.
  void Restart() { m_keyNext = true; }
  // The next frame is a key frame and interval (1 to 65535) the interval from
  // then on; a request counts in Requests either way.
  void Request(int interval);
  // Another interval (1 to 65535) from now on.
  void SetInterval(int interval);
  int Interval() const { return m_interval; }
  int Requests() const { return m_requests; }
  // The plan for the frame about to be encoded.
  Frame Next();

 private:
  int m_interval;
  int m_requests = 0;
  bool m_keyNext = true;
  int m_index = 0;  // of the next frame in its GOP
};

struct EncodedFrame {
  std::vector<std::uint8_t> data;  // Annex B, parameter sets before each key frame
  bool key = false;
};

class Encoder {
 public:
  // False with the reason when libx264 is missing or refuses the settings.
  bool Open(int width, int height, int frameRate, int bitRateKbps, std::string& error);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int BitRateKbps() const { return m_bitRateKbps; }
  // Encodes one picture (scaled first when its size or format differs); true
  // with out filled when a frame came out.
  bool Encode(const AVFrame& picture, bool key, std::int64_t index, EncodedFrame& out);

 private:
  palvo::ffmpeg::CodecContextPtr m_context;
  palvo::ffmpeg::FramePtr m_input;
  palvo::ffmpeg::FramePtr m_scaled;
  palvo::ffmpeg::PacketPtr m_packet;
  palvo::ffmpeg::SwsPtr m_scaler;
  int m_width = 0;
  int m_height = 0;
  int m_bitRateKbps = 0;
};

}  // namespace lumora
