#pragma once

// The engine behind a MedioloEngine handle and its LumoFMS interface.
//
// Threads and what they own:
// - Controlling thread: Open, Close and the Set calls, serialised by
//   m_lifecycleMutex.
// - Video pushers: the video encoder and clock, under m_videoMutex. Close takes
//   that lock too, so a frame being encoded finishes before the encoder drains.
// - Audio pushers: the packer and the PCM queue, under m_queueMutex.
// - Encoder thread: the audio encoder while it runs; after it was joined, Close.
// - Both encoders write through the muxer, which has its own lock.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "AudioEncoder.h"
#include "MedioloEngine.h"
#include "Muxer.h"
#include "PcmPacker.h"
#include "VideoClock.h"
#include "VideoEncoder.h"

namespace mediolo {

// PCM packets queued for the encoder thread at most (about 32 s of 16 kHz
// mono); a push that would go beyond is refused rather than growing memory
// without bound behind a stalled encoder.
inline constexpr std::size_t kMaxQueuedPcmPackets = 500;

// Milliseconds of the monotonic clock, the engine's time source.
int64_t NowMs();

// The name with any "user:password@" of a URL hidden, for log lines.
std::string LoggableName(const std::string& name);

}  // namespace mediolo

class CMedioloImpl final : public MedioloEngine, public LumoFMS {
 public:
  // startMs: the engine's start on the pushers' timer; PushData times count
  // from it.
  explicit CMedioloImpl(int64_t startMs);
  ~CMedioloImpl();
  CMedioloImpl(const CMedioloImpl&) = delete;
  CMedioloImpl& operator=(const CMedioloImpl&) = delete;

  int Open(const char* name, bool live) override;
  void SetVideoParams(int width, int height, int bitRateKbps, int reserved) override;
  void SetAudioParams(int sampleRate, int bitRate, int channels) override;
  int PushData(int kind, const unsigned char* data, int size, int64_t timeMs) override;
  void Close() override;

  // Why the last Open or Close failed; empty when it did not.
  std::string LastError() const;
  // For tests: the format chosen at Open ("mp4", "flv", ...).
  std::string FormatName() const;

 private:
  enum class State { kCreated, kOpen, kClosed };

  bool OpenLocked(const char* name, bool live, std::string& error);
  int PushVideo(const unsigned char* data, int size, int64_t timeMs);
  int PushAudio(const unsigned char* data, int size, int64_t timeMs);
  void EncoderThread();
  void CloseLocked();

  const int64_t m_startMs;

  mutable std::mutex m_lifecycleMutex;
  State m_state = State::kCreated;
  std::optional<mediolo::VideoParams> m_videoParams;
  std::optional<mediolo::AudioParams> m_audioParams;
  int m_reserved = 0;
  bool m_live = false;
  std::string m_lastError;
  std::string m_formatName;

  // Made by each Open attempt. Declared before the encoders: they write into
  // it until they are gone.
  std::unique_ptr<mediolo::Muxer> m_muxer;

  std::mutex m_videoMutex;
  bool m_videoAccepting = false;
  std::unique_ptr<mediolo::VideoEncoder> m_video;
  mediolo::VideoClock m_videoClock;
  int64_t m_videoFrames = 0;

  std::mutex m_queueMutex;
  std::condition_variable m_queueReady;
  bool m_audioAccepting = false;
  bool m_stopping = false;
  bool m_hasAudio = false;
  std::optional<mediolo::PcmPacker> m_packer;
  std::deque<mediolo::PcmPacket> m_pcmQueue;
  // Set by the encoder thread when the audio encoder failed.
  bool m_audioFailed = false;

  std::unique_ptr<mediolo::AudioEncoder> m_audio;
  std::thread m_encoderThread;
};
