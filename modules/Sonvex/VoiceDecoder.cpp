/*
 * Decodes compressed voice audio, fed in pieces, into 16-bit samples of one channel and hands them
 * out as raw bytes. Feed pushes each piece through mpg123 and appends the left channel to a
 * CVoiceBuffer, up to a length cap. Take then copies from that buffer, moving a byte position
 * forward. The position is read atomically, but the samples have no lock here, so appending or
 * clearing must not overlap with taking.
 */
#include "VoiceDecoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace sonvex {

namespace {

// The largest frame the decoder gives: 1152 samples of two channels.
constexpr std::size_t kFrameSamples = 1152 * 2;

bool StartMpg123() {
  // The static runs mpg123_init once, even with several threads, and later calls get the same
  // result.
  static const bool started = mpg123_init() == MPG123_OK;
  return started;
}

}  // namespace

void CVoiceBuffer::Clear() {
  m_samples.clear();
  m_position = 0;
}

bool CVoiceBuffer::AppendLeft(const std::int16_t* interleaved, std::size_t frames, int stride,
                              std::size_t cap) {
  // Unsigned subtraction would wrap once the buffer is past the cap, hence the zero.
  const std::size_t room = cap > m_samples.size() ? cap - m_samples.size() : 0;
  const std::size_t take = std::min(frames, room);
  const std::size_t step = static_cast<std::size_t>(std::max(stride, 1));
  // With stride 2, L0 R0 L1 R1 yields indexes 0 and 2.
  for (std::size_t i = 0; i < take; ++i) m_samples.push_back(interleaved[i * step]);
  return take == frames;
}

std::size_t CVoiceBuffer::Take(std::uint8_t* out, std::size_t bytes) {
  const std::size_t position = m_position.load();
  const std::size_t total = m_samples.size() * sizeof(std::int16_t);
  // With 20 bytes held and position 16, a request for 8 copies 4 and zeroes 4.
  const std::size_t copied = std::min(bytes, total - std::min(position, total));
  if (copied > 0)
    std::memcpy(out, reinterpret_cast<const std::uint8_t*>(m_samples.data()) + position, copied);
  // What lies beyond the message is silence, never the previous buffer.
  std::memset(out + copied, 0, bytes - copied);
  m_position = position + copied;
  return copied;
}

std::size_t CVoiceBuffer::RemainingBytes() const {
  const std::size_t total = m_samples.size() * sizeof(std::int16_t);
  return total - std::min(m_position.load(), total);
}

CVoiceDecoder::CVoiceDecoder() : m_frame(kFrameSamples) {
  // Without a handle, Feed returns false.
  if (!StartMpg123()) return;
  int error = MPG123_OK;
  m_handle = mpg123_new(nullptr, &error);
  if (!m_handle) return;
  mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Every rate and channel count as 16-bit signed samples: the player
  // takes the rate from the stream and keeps the left channel.
  mpg123_format_none(m_handle);
  const long* rates = nullptr;
  std::size_t count = 0;
  mpg123_rates(&rates, &count);
  for (std::size_t i = 0; i < count; ++i)
    mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(m_handle) != MPG123_OK) {
    mpg123_delete(m_handle);
    m_handle = nullptr;
  }
}

CVoiceDecoder::~CVoiceDecoder() {
  if (m_handle) mpg123_delete(m_handle);
}

bool CVoiceDecoder::Feed(const std::uint8_t* bytes, std::size_t count, CVoiceBuffer& out) {
  if (!m_handle || m_ended) return false;
  const unsigned char* in = bytes;
  std::size_t inSize = count;
  // The input is handed over once; later rounds pass none and drain the frames mpg123 still holds.
  for (;;) {
    std::size_t done = 0;
    const int result = mpg123_decode(m_handle, in, inSize, reinterpret_cast<unsigned char*>(m_frame.data()),
                                     m_frame.size() * sizeof(std::int16_t), &done);
    in = nullptr;
    inSize = 0;
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(m_handle, &rate, &channels, &encoding);
      if (m_rate == 0) m_rate = static_cast<int>(rate);
      m_channels = std::max(channels, 1);
    }
    if (done > 0 && m_rate > 0) {
      // 4608 bytes of stereo make 1152 frames.
      const std::size_t frames = done / sizeof(std::int16_t) / static_cast<std::size_t>(m_channels);
      const std::size_t cap = static_cast<std::size_t>(kMaxVoiceSeconds) * static_cast<std::size_t>(m_rate);
      if (!out.AppendLeft(m_frame.data(), frames, m_channels, cap)) return false;
    }
    // Tested after the append, since this result can arrive together with samples.
    if (result == MPG123_NEED_MORE) return true;
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
      // The stream ended or broke: what was decoded before still plays.
      m_ended = true;
      return false;
    }
  }
}

}  // namespace sonvex
