#pragma once

// One camera opened as an FFmpeg device input: "video4linux2" on a V4L2 node
// (video_size, framerate and the pixel format V4L2 helpers choose) or "lavfi"
// on FFmpeg's test source for a test-pattern camera. Everything after the
// open is the same for both: read, decode and convert to YUV420P at the size
// asked for. Used by one thread at a time.

#include <string>

#include "Devices.h"
#include "palvo/FfmpegPtr.h"

namespace lumora {

class CaptureSource {
 public:
  enum class Read { Picture, Failed };

  // False with the reason when the camera does not open.
  bool Open(const Camera& camera, int width, int height, int frameRate, std::string& error);
  // The next picture, YUV420P at the size opened, into picture (unreferenced
  // first). A V4L2 camera blocks until its driver has the picture; a
  // test-pattern camera has it at once.
  Read Next(AVFrame& picture);

 private:
  palvo::ffmpeg::InputFormatPtr m_input;
  palvo::ffmpeg::CodecContextPtr m_decoder;
  palvo::ffmpeg::PacketPtr m_packet;
  palvo::ffmpeg::FramePtr m_decoded;
  palvo::ffmpeg::SwsPtr m_scaler;
  int m_stream = -1;
  int m_width = 0;
  int m_height = 0;
};

}  // namespace lumora
