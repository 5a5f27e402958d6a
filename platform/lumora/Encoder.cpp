/*
 * Decides frame by frame where key frames fall and turns pictures into H.264 packets.
 * KeyFramePlan::Next gives the key flag that Encoder::Encode takes, along with the type and GOP
 * number of the same frame. Encoder needs a successful Open before Encode, and scales pictures
 * that do not match the opened size and format.
 */
#include "Encoder.h"

#include <algorithm>

#include "MediaSettings.h"
#include "Picture.h"

namespace lumora {

using palvo::ffmpeg::ErrorText;

KeyFramePlan::KeyFramePlan(int interval) : m_interval(std::clamp(interval, 1, kMaxKeyFrameInterval)) {}

// An interval out of range leaves the old one in force, but the key frame is still forced and the
// request counted.
void KeyFramePlan::Request(int interval) {
  ++m_requests;
  if (interval >= 1 && interval <= kMaxKeyFrameInterval) m_interval = interval;
  m_keyNext = true;
}

void KeyFramePlan::SetInterval(int interval) {
  if (interval >= 1 && interval <= kMaxKeyFrameInterval) m_interval = interval;
}

// With interval 3 the frames get typ 0, 1, 2 and gop 0, 1, 2, then a key frame starts again at 0.
// With interval 1 each frame is a key frame. A shortened interval that m_index has already reached
// makes the next frame a key frame.
KeyFramePlan::Frame KeyFramePlan::Next() {
  Frame frame;
  if (m_keyNext || m_index >= m_interval) {
    m_keyNext = false;
    m_index = 0;
    frame.key = true;
    frame.typ = 0;
  } else {
    frame.typ = m_index + 1 >= m_interval ? 2 : 1;
  }
  frame.gop = static_cast<std::uint16_t>(m_index);
  ++m_index;
  return frame;
}

bool Encoder::Open(int width, int height, int frameRate, int bitRateKbps, std::string& error) {
  const AVCodec* codec = avcodec_find_encoder_by_name(kEncoderName);
  if (!codec) {
    error = "no libx264 encoder";
    return false;
  }
  m_context.reset(avcodec_alloc_context3(codec));
  m_input.reset(av_frame_alloc());
  m_scaled.reset(av_frame_alloc());
  m_packet.reset(av_packet_alloc());
  if (!m_context || !m_input || !m_scaled || !m_packet) {
    error = "out of memory";
    return false;
  }
  AVDictionary* options = nullptr;
  ConfigureEncoder(m_context.get(), &options, width, height, frameRate, bitRateKbps);
  const int err = avcodec_open2(m_context.get(), codec, &options);
  // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on success
  // and failure alike.
  av_dict_free(&options);
  if (err < 0) {
    error = "libx264 refused " + std::to_string(width) + "x" + std::to_string(height) + ": " + ErrorText(err);
    m_context.reset();
    return false;
  }
  m_width = width;
  m_height = height;
  m_bitRateKbps = bitRateKbps;
  return true;
}

bool Encoder::Encode(const AVFrame& picture, bool key, std::int64_t index, EncodedFrame& out) {
  if (!m_context) return false;
  AVFrame* input = m_input.get();
  if (picture.width == m_width && picture.height == m_height && picture.format == AV_PIX_FMT_YUV420P) {
    if (av_frame_ref(input, &picture) < 0) return false;
  } else {
    // Unreferencing also resets the frame's fields, so format and size must be set again before
    // scaling.
    av_frame_unref(m_scaled.get());
    m_scaled->format = AV_PIX_FMT_YUV420P;
    m_scaled->width = m_width;
    m_scaled->height = m_height;
    if (!ScalePicture(m_scaler, picture, *m_scaled) || av_frame_ref(input, m_scaled.get()) < 0) return false;
  }
  input->pts = index;
  input->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  int err = avcodec_send_frame(m_context.get(), input);
  // The encoder holds its own reference by now. input has to be empty before the next
  // av_frame_ref, so it is released even when sending failed.
  av_frame_unref(input);
  if (err < 0) return false;
  bool produced = false;
  out.data.clear();
  // Without look-ahead each picture gives its frame at once.
  while ((err = avcodec_receive_packet(m_context.get(), m_packet.get())) == 0) {
    out.data.insert(out.data.end(), m_packet->data, m_packet->data + m_packet->size);
    out.key = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
    produced = true;
    av_packet_unref(m_packet.get());
  }
  // EAGAIN means the encoder wants the next picture, the normal end of the loop. Another error
  // makes the call fail even if packets were collected.
  return produced && err == AVERROR(EAGAIN);
}

}  // namespace lumora
