#include "Decoder.h"

#include <cstring>

#include "vidsurface/VidSurface.h"

namespace lumora {

int Decoder::GetBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
  if (frame->width > vidsurface::kMaxFrameSide || frame->height > vidsurface::kMaxFrameSide) {
    static_cast<Decoder*>(context->opaque)->m_oversized = true;
    return AVERROR(EINVAL);
  }
  return avcodec_default_get_buffer2(context, frame, flags);
}

bool Decoder::Open() {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec) return false;
  m_context.reset(avcodec_alloc_context3(codec));
  m_packet.reset(av_packet_alloc());
  m_picture.reset(av_frame_alloc());
  if (!m_context || !m_packet || !m_picture) return false;
  AVCodecContext* context = m_context.get();
  // Frame threads would hold pictures back; the frames have one slice.
  context->thread_count = 1;
  context->flags |= AV_CODEC_FLAG_LOW_DELAY;
  // The decoder's own tables are sized by the picture too: it refuses
  // pictures beyond this many pixels before making them.
  context->max_pixels = static_cast<int64_t>(vidsurface::kMaxFrameSide) * vidsurface::kMaxFrameSide;
  context->opaque = this;
  context->get_buffer2 = &Decoder::GetBuffer;
  return avcodec_open2(context, codec, nullptr) == 0;
}

Decoder::Result Decoder::Decode(const std::uint8_t* data, int size,
                                const std::function<void(const AVFrame&)>& each) {
  m_oversized = false;
  // FFmpeg's readers may look a little past the end: the padding.
  if (av_new_packet(m_packet.get(), size) < 0) return Result::Error;
  std::memcpy(m_packet->data, data, static_cast<std::size_t>(size));
  int err = avcodec_send_packet(m_context.get(), m_packet.get());
  av_packet_unref(m_packet.get());
  bool failed = err < 0;
  while (!failed && (err = avcodec_receive_frame(m_context.get(), m_picture.get())) == 0) {
    each(*m_picture);
    av_frame_unref(m_picture.get());
  }
  if (err < 0 && err != AVERROR(EAGAIN)) failed = true;
  if (m_oversized) return Result::Oversized;
  return failed ? Result::Error : Result::Pictures;
}

}  // namespace lumora
