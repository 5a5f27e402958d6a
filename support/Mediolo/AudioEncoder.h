#pragma once

// AAC encoding of interleaved 16-bit PCM. The native AAC encoder takes planar
// float samples only, so the PCM goes through libswresample into a FIFO that
// is cut into encoder frames.
// Not thread-safe: owned by the encoder thread while it runs, then by Close.

#include <cstdint>
#include <string>

#include "palvo/FfmpegPtr.h"

namespace mediolo {

class Muxer;

struct AudioParams {
  int sampleRate = 0;
  int bitRate = 0;
  int channels = 0;
};

// Empty when the parameters can be encoded, else why not.
std::string CheckAudioParams(const AudioParams& params);

class AudioEncoder {
 public:
  AudioEncoder();
  ~AudioEncoder();
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;

  // False with the reason when the encoder is missing (missing set) or
  // refuses the parameters.
  bool Open(const AudioParams& params, bool globalHeader, std::string& error, bool& missing);
  const AVCodecContext* Context() const { return m_context.get(); }
  void SetStream(const AVStream* stream) { m_stream = stream; }
  int SamplesPerFrame() const { return m_samplesPerFrame; }

  // size: whole sample frames of PCM. elapsedMs: engine time of the first
  // byte; the first call anchors the audio timeline there, later samples
  // follow on without gaps.
  bool Feed(const uint8_t* pcm, int size, int64_t elapsedMs, Muxer& muxer);
  // Encodes what the FIFO still holds and drains the encoder.
  bool Finish(Muxer& muxer);

 private:
  bool EncodeFromFifo(int samples, Muxer& muxer);
  bool Drain(Muxer& muxer);

  palvo::ffmpeg::CodecContextPtr m_context;
  palvo::ffmpeg::FramePtr m_frame;
  palvo::ffmpeg::PacketPtr m_packet;
  palvo::ffmpeg::SwrPtr m_converter;
  palvo::ffmpeg::AudioFifoPtr m_fifo;
  // Planar float samples of one fed block.
  uint8_t** m_converted = nullptr;
  int m_convertedCapacity = 0;
  int m_samplesPerFrame = 0;
  int m_bytesPerSampleFrame = 0;
  bool m_anchored = false;
  // pts of the next frame in 1/sample rate: the anchor plus every sample fed.
  int64_t m_nextPts = 0;
  const AVStream* m_stream = nullptr;
};

}  // namespace mediolo
