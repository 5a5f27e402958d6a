#pragma once

// H.264 decoding of received frames with FFmpeg's decoder: one thread, no
// picture held back, and no picture larger than 4096 x 4096 in either
// direction ever gets a buffer.

#include <functional>

#include "palvo/FfmpegPtr.h"

namespace lumora {

class Decoder {
 public:
  enum class Result { Pictures, Error, Oversized };

  bool Open();
  // Decodes one whole frame and hands each picture that comes out to each;
  // the picture is valid during the call.
  Result Decode(const std::uint8_t* data, int size, const std::function<void(const AVFrame&)>& each);

 private:
  static int GetBuffer(AVCodecContext* context, AVFrame* frame, int flags);

  palvo::ffmpeg::CodecContextPtr m_context;
  palvo::ffmpeg::PacketPtr m_packet;
  palvo::ffmpeg::FramePtr m_picture;
  bool m_oversized = false;
};

}  // namespace lumora
