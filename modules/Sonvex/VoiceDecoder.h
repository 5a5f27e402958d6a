#pragma once

// CVoiceDecoder: the voice message player's decode step. MP3 bytes go in as
// they are read from the file (on libmpg123's feed interface); the left
// channel comes out as 16-bit signed samples into a CVoiceBuffer. The file
// comes from a peer, so nothing in it is trusted: the samples kept stop at
// kMaxVoiceSeconds of audio, and a stream that changes its sample rate part
// way keeps the rate of its first header.
//
// Threads: one decoder on one thread at a time (the playback worker, or the
// fuzz target).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

struct mpg123_handle_struct;

namespace sonvex {

// The most audio one message may hold: a voice message is at most a minute
// long, and a hostile file must not make the player allocate without bound.
inline constexpr int kMaxVoiceSeconds = 10 * 60;

// The decoded samples of one play and the read position of the playback
// callback. It survives from one play to the next and only grows.
class CVoiceBuffer {
 public:
  // Decode step: empties the buffer for a new play (capacity stays).
  void Clear();
  // Decode step: appends every stride-th sample from the first, up to cap
  // samples in all; false when the cap cut it.
  bool AppendLeft(const std::int16_t* interleaved, std::size_t frames, int stride, std::size_t cap);
  std::size_t Size() const { return m_samples.size(); }
  const std::int16_t* Data() const { return m_samples.data(); }

  // Before the output starts: playing begins at the first sample.
  void Rewind() { m_position = 0; }
  // Playback callback (SDL's audio thread): copies up to bytes of what
  // remains into out and fills the rest with silence; returns the bytes of
  // sound copied.
  std::size_t Take(std::uint8_t* out, std::size_t bytes);
  // Any thread: the bytes still to play.
  std::size_t RemainingBytes() const;

 private:
  std::vector<std::int16_t> m_samples;
  // Written by the callback, read by the waiting worker.
  std::atomic<std::size_t> m_position{0};
};

class CVoiceDecoder {
 public:
  CVoiceDecoder();
  ~CVoiceDecoder();
  CVoiceDecoder(const CVoiceDecoder&) = delete;
  CVoiceDecoder& operator=(const CVoiceDecoder&) = delete;

  // False when the decoder could not be made (then nothing else works).
  bool Ok() const { return m_handle != nullptr; }
  // Hands bytes read from the file to the decoder and appends what they
  // decode to. False once the cap of kMaxVoiceSeconds at the stream's rate
  // is reached or the stream ended or broke: the caller stops reading.
  bool Feed(const std::uint8_t* bytes, std::size_t count, CVoiceBuffer& out);
  // Whether a stream header was found, and its sample rate.
  bool HeaderParsed() const { return m_rate > 0; }
  int Rate() const { return m_rate; }

 private:
  mpg123_handle_struct* m_handle = nullptr;
  int m_rate = 0;
  int m_channels = 0;
  bool m_ended = false;
  // One frame's output at most: 1152 samples of 2 channels.
  std::vector<std::int16_t> m_frame;
};

}  // namespace sonvex
