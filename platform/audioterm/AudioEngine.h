#pragma once

// The sound work of the audio term, without devices: the microphone path
// (volume, mute, voice processing, level, encoding, sample delivery) and the
// speaker path (one stream per added speaker, mixing, volumes, mute, levels,
// mixed-sound delivery, the device test's loop).
//
// Threads: ProcessCaptureBlock and MixBlock belong to one thread (the term's
// worker) and call the agent, never under a lock of the engine. Every other
// member is safe from any thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Level.h"
#include "OpusCodec.h"
#include "SpeakerStream.h"
#include "VoiceProcessor.h"
#include "audioterm/AudioFormat.h"

class IAudioTermNetAgent;

namespace audioterm {

// Levels are reported once per this many blocks (100 ms).
inline constexpr int kLevelPeriodBlocks = 5;
// An active voice is reported again after this many blocks (0.5 s) even when
// it did not change, so a listener that missed the change catches up.
inline constexpr int kVadRepeatBlocks = 25;
// The reported voice keeps the floor through pauses up to this many blocks
// (0.3 s), so two voices at once do not flap.
inline constexpr int kVadHoldBlocks = 15;
// Microphone blocks the device test may hold before the oldest goes.
inline constexpr std::size_t kMaxLoopBlocks = 10;

struct EngineCounters {
  std::int64_t blocksCaptured = 0;
  std::int64_t blocksSent = 0;
  std::int64_t blocksMixed = 0;
  std::int64_t packetsAccepted = 0;  // checked and queued for an added speaker
  std::int64_t packetsRejected = 0;  // failed the checks or did not decode
  std::int64_t packetsUnrouted = 0;  // from a user who is not an added speaker
};

class AudioEngine {
 public:
  explicit AudioEngine(IAudioTermNetAgent* agent);
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // Any thread.
  void AddSpeaker(std::int64_t userId);
  void RemoveSpeaker(std::int64_t userId);
  void ReceivePacket(const void* block, int bytes, std::int64_t userId);
  void SetUserVolume(std::int64_t userId, int volume);
  // A user's volume, or the whole output's for a user of 0 or below or one not added.
  int UserVolume(std::int64_t userId);
  void SetSpeakerVolume(int volume) { m_speakerVolume = ClampVolume(volume); }
  int SpeakerVolume() const { return m_speakerVolume; }
  void MuteSpeaker(bool mute) { m_speakerMuted = mute; }
  void SetMicVolume(int volume) { m_micVolume = ClampVolume(volume); }
  int MicVolume() const { return m_micVolume; }
  void MuteMic(bool mute) { m_micMuted = mute; }
  void SetSending(bool on) { m_sending = on; }
  void EnableSampleMix(bool on) { m_sampleMix = on; }
  void EnableSampleMic(bool on) { m_sampleMic = on; }
  void EnableVad(bool on) { m_vad = on; }
  void SetLoopback(bool on) { m_loopback = on; }
  void SetAgc(bool on) { m_agc = on; }
  void SetAec(bool on) { m_aec = on; }
  void SetNs(bool on) { m_ns = on; }
  bool Agc() const { return m_agc; }
  bool Aec() const { return m_aec; }
  bool Ns() const { return m_ns; }
  EngineCounters Counters();

  // The worker. One microphone block (kBlockSamples).
  void ProcessCaptureBlock(const Sample* block);
  // The worker. The next block for the speaker (kBlockSamples).
  void MixBlock(Sample* out);

 private:
  // Picks the voice to report from this mix block's candidates.
  void UpdateVoice(const std::vector<std::pair<std::int64_t, int>>& voices);
  IAudioTermNetAgent* m_agent;

  std::atomic<int> m_speakerVolume{kUnityVolume};
  std::atomic<int> m_micVolume{kUnityVolume};
  std::atomic<bool> m_speakerMuted{false};
  std::atomic<bool> m_micMuted{false};
  std::atomic<bool> m_sending{false};
  std::atomic<bool> m_sampleMix{false};
  std::atomic<bool> m_sampleMic{false};
  std::atomic<bool> m_vad{false};
  std::atomic<bool> m_loopback{false};
  std::atomic<bool> m_agc{false};
  std::atomic<bool> m_aec{false};
  std::atomic<bool> m_ns{false};

  std::mutex m_speakersMutex;  // guards m_speakers and m_counters
  std::map<std::int64_t, std::unique_ptr<SpeakerStream>> m_speakers;
  EngineCounters m_counters;

  // The worker's own.
  VoiceProcessor m_processor;
  VoiceEncoder m_encoder;
  std::uint32_t m_blockNumber = 0;
  LevelMeter m_micMeter;
  int m_micBlocks = 0;
  int m_mixBlocks = 0;
  std::deque<std::vector<Sample>> m_loop;
  // Voice activity, counted in mix blocks: the microphone's latest voice
  // level (-1 none) and the reported voice (-1 none).
  int m_micVoiceLevel = -1;
  std::int64_t m_voiceUser = -1;
  int m_voiceQuietBlocks = 0;
  int m_blocksSinceReport = 0;
};

}  // namespace audioterm
