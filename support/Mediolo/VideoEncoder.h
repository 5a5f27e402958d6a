#pragma once

// H.264 encoding of bottom-up BGRA frames through libx264.
// Not thread-safe: the engine drives it under its video lock.

#include <cstdint>
#include <string>

#include "palvo/FfmpegPtr.h"

namespace mediolo {

class Muxer;

struct VideoParams {
  int width = 0;
  int height = 0;
  int bitRateKbps = 0;
};

// Empty when the parameters can be encoded, else why not.
std::string CheckVideoParams(const VideoParams& params);

class VideoEncoder {
 public:
  // Opens libx264 with the recording's settings. False with the reason when
  // the encoder is missing (missing set) or refuses the parameters.
  bool Open(const VideoParams& params, bool globalHeader, std::string& error, bool& missing);
  const AVCodecContext* Context() const { return m_context.get(); }
  void SetStream(const AVStream* stream) { m_stream = stream; }

  // frame: width x height x 4 bytes of BGRA, rows bottom-up. pts in ms.
  bool Encode(const uint8_t* frame, int64_t pts, Muxer& muxer);
  // Sends the frames the encoder still holds to the muxer.
  bool Flush(Muxer& muxer);

 private:
  bool Drain(Muxer& muxer);

  palvo::ffmpeg::CodecContextPtr m_context;
  palvo::ffmpeg::FramePtr m_picture;
  palvo::ffmpeg::PacketPtr m_packet;
  palvo::ffmpeg::SwsPtr m_scaler;
  const AVStream* m_stream = nullptr;
};

}  // namespace mediolo
