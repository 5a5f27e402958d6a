#include "VideoEncoder.h"

#include "EncoderSettings.h"
#include "Muxer.h"
#include "palvo/Log.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace mediolo {

using palvo::ffmpeg::ErrorText;

namespace {

// 8K: beyond any capture or screen the engine records, and it caps the size
// of the frame the caller must hand over.
constexpr int kMaxDimension = 8192;
// 100 Mbit/s: far above any recording or live stream.
constexpr int kMaxBitRateKbps = 100000;

}  // namespace

std::string CheckVideoParams(const VideoParams& params) {
  if (params.width <= 0 || params.height <= 0 || params.width > kMaxDimension ||
      params.height > kMaxDimension) {
    return "video size " + std::to_string(params.width) + "x" + std::to_string(params.height) +
           " is out of range";
  }
  // 4:2:0 chroma takes whole pairs of pixels.
  if (params.width % 2 != 0 || params.height % 2 != 0) {
    return "video size " + std::to_string(params.width) + "x" + std::to_string(params.height) +
           " is not even";
  }
  if (params.bitRateKbps <= 0 || params.bitRateKbps > kMaxBitRateKbps) {
    return "video bit rate " + std::to_string(params.bitRateKbps) + " kbit/s is out of range";
  }
  return {};
}

bool VideoEncoder::Open(const VideoParams& params, bool globalHeader, std::string& error, bool& missing) {
  missing = false;
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) {
    missing = true;
    error = "no libx264 encoder";
    return false;
  }
  m_context.reset(avcodec_alloc_context3(codec));
  m_picture.reset(av_frame_alloc());
  m_packet.reset(av_packet_alloc());
  if (!m_context || !m_picture || !m_packet) {
    error = "out of memory";
    return false;
  }
  AVCodecContext* ctx = m_context.get();
  ctx->width = params.width;
  ctx->height = params.height;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx->time_base = AVRational{1, kVideoTimeBaseDen};
  ctx->framerate = AVRational{kNominalFrameRate, 1};
  ctx->gop_size = kKeyFrameInterval;
  ctx->max_b_frames = 0;
  ctx->bit_rate = int64_t{params.bitRateKbps} * 1000;
  if (globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  AVDictionary* options = nullptr;
  av_dict_set(&options, "x264opts", X264Options().c_str(), 0);
  int err = avcodec_open2(ctx, codec, &options);
  av_dict_free(&options);
  if (err < 0) {
    error = "cannot open the H.264 encoder: " + ErrorText(err);
    return false;
  }

  m_picture->format = ctx->pix_fmt;
  m_picture->width = ctx->width;
  m_picture->height = ctx->height;
  err = av_frame_get_buffer(m_picture.get(), 0);
  if (err < 0) {
    error = "cannot allocate the picture: " + ErrorText(err);
    return false;
  }
  m_scaler.reset(sws_getContext(ctx->width, ctx->height, AV_PIX_FMT_BGRA, ctx->width, ctx->height,
                                ctx->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!m_scaler) {
    error = "cannot make the scaler";
    return false;
  }
  return true;
}

bool VideoEncoder::Encode(const uint8_t* frame, int64_t pts, Muxer& muxer) {
  AVCodecContext* ctx = m_context.get();
  // The encoder may still hold the previous picture.
  int err = av_frame_make_writable(m_picture.get());
  if (err < 0) return false;
  // Rows arrive bottom-up: start at the last row in memory and walk backwards.
  const int rowBytes = ctx->width * 4;
  const uint8_t* source[1] = {frame + static_cast<std::size_t>(ctx->height - 1) * rowBytes};
  const int sourceStride[1] = {-rowBytes};
  sws_scale(m_scaler.get(), source, sourceStride, 0, ctx->height, m_picture->data, m_picture->linesize);
  m_picture->pts = pts;
  err = avcodec_send_frame(ctx, m_picture.get());
  if (err < 0) {
    PALVO_LOG_ERROR("Mediolo: the H.264 encoder refused a frame: %s", ErrorText(err).c_str());
    return false;
  }
  return Drain(muxer);
}

bool VideoEncoder::Flush(Muxer& muxer) {
  const int err = avcodec_send_frame(m_context.get(), nullptr);
  if (err < 0 && err != AVERROR_EOF) return false;
  return Drain(muxer);
}

bool VideoEncoder::Drain(Muxer& muxer) {
  for (;;) {
    const int err = avcodec_receive_packet(m_context.get(), m_packet.get());
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
    if (err < 0) {
      PALVO_LOG_ERROR("Mediolo: the H.264 encoder failed: %s", ErrorText(err).c_str());
      return false;
    }
    // The encoder cannot know how long a frame shows; the nominal frame
    // time keeps the last frame of a file from lasting no time at all.
    if (m_packet->duration <= 0) m_packet->duration = kVideoTimeBaseDen / kNominalFrameRate;
    if (!muxer.Write(m_packet.get(), m_context->time_base, m_stream)) return false;
  }
}

}  // namespace mediolo
