#include "CaptureSource.h"

#include <mutex>

#include "Picture.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/dict.h>
}

namespace lumora {

using palvo::ffmpeg::ErrorText;

namespace {

// Corrupt pictures are skipped; this many in a row mean the camera is gone.
constexpr int kMaxBadPackets = 50;

void RegisterDevices() {
  static std::once_flag once;
  std::call_once(once, [] { avdevice_register_all(); });
}

std::string TestPatternGraph(int width, int height, int frameRate) {
  return "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) +
         ":rate=" + std::to_string(frameRate) + ",format=yuv420p";
}

}  // namespace

bool CaptureSource::Open(const Camera& camera, int width, int height, int frameRate, std::string& error) {
  RegisterDevices();
  AVDictionary* options = nullptr;
  const AVInputFormat* format = nullptr;
  std::string url;
  if (camera.kind == CameraKind::TestPattern) {
    format = av_find_input_format("lavfi");
    url = TestPatternGraph(width, height, frameRate);
  } else {
    format = av_find_input_format("video4linux2");
    url = camera.source;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    av_dict_set(&options, "video_size", size.c_str(), 0);
    av_dict_set(&options, "framerate", std::to_string(frameRate).c_str(), 0);
    std::uint32_t pixelFormat = 0;
    v4l2::QuerySizes(camera.source, pixelFormat);
    if (const char* name = v4l2::FormatName(pixelFormat)) av_dict_set(&options, "input_format", name, 0);
  }
  if (!format) {
    av_dict_free(&options);
    error = "FFmpeg has no device input for the camera";
    return false;
  }
  AVFormatContext* input = nullptr;
  int err = avformat_open_input(&input, url.c_str(), format, &options);
  av_dict_free(&options);
  if (err < 0) {
    error = "cannot open " + url + ": " + ErrorText(err);
    return false;
  }
  m_input.reset(input);
  m_stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (m_stream < 0) {
    error = "no picture stream in " + url;
    return false;
  }
  const AVCodecParameters* parameters = input->streams[m_stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (!codec) {
    error = std::string("no decoder for ") + avcodec_get_name(parameters->codec_id);
    return false;
  }
  m_decoder.reset(avcodec_alloc_context3(codec));
  m_packet.reset(av_packet_alloc());
  m_decoded.reset(av_frame_alloc());
  if (!m_decoder || !m_packet || !m_decoded) {
    error = "out of memory";
    return false;
  }
  m_decoder->thread_count = 1;
  err = avcodec_parameters_to_context(m_decoder.get(), parameters);
  if (err >= 0) err = avcodec_open2(m_decoder.get(), codec, nullptr);
  if (err < 0) {
    error = std::string("cannot open the ") + codec->name + " decoder: " + ErrorText(err);
    return false;
  }
  m_width = width;
  m_height = height;
  return true;
}

CaptureSource::Read CaptureSource::Next(AVFrame& picture) {
  av_frame_unref(&picture);
  int bad = 0;
  for (;;) {
    int err = avcodec_receive_frame(m_decoder.get(), m_decoded.get());
    if (err == 0) {
      if (m_decoded->width == m_width && m_decoded->height == m_height &&
          m_decoded->format == AV_PIX_FMT_YUV420P) {
        av_frame_move_ref(&picture, m_decoded.get());
        return Read::Picture;
      }
      picture.format = AV_PIX_FMT_YUV420P;
      picture.width = m_width;
      picture.height = m_height;
      const bool scaled = ScalePicture(m_scaler, *m_decoded, picture);
      av_frame_unref(m_decoded.get());
      if (scaled) return Read::Picture;
      av_frame_unref(&picture);
      return Read::Failed;
    }
    if (err != AVERROR(EAGAIN)) return Read::Failed;
    err = av_read_frame(m_input.get(), m_packet.get());
    if (err == AVERROR(EAGAIN)) continue;
    if (err < 0) return Read::Failed;
    if (m_packet->stream_index == m_stream) {
      err = avcodec_send_packet(m_decoder.get(), m_packet.get());
      if (err < 0 && err != AVERROR(EAGAIN) && ++bad > kMaxBadPackets) {
        av_packet_unref(m_packet.get());
        return Read::Failed;
      }
    }
    av_packet_unref(m_packet.get());
  }
}

}  // namespace lumora
