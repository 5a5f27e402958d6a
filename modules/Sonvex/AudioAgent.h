#pragma once

// CAudioAgent: what the audio term calls back. It posts the level and volume
// events to the GUI, hands mixed sound to the video module, and passes
// microphone packets and samples, voice activity and device changes on to
// the audio module.
//
// Threads: the callbacks run on the term's worker thread; the setters on any
// thread. The agent holds no lock while it posts or calls the module.

#include <atomic>
#include <cstdint>

#include "audioterm/AudioTerm.h"

class CoreInterface;

namespace sonvex {

// The audio module's steps the agent calls (the module object implements them).
class IAudioModuleSteps {
 public:
  // One encoded microphone block for every open audio channel.
  virtual void SendAudioPacket(const void* block, int bytes) = 0;
  // One raw microphone block while microphone sampling is on.
  virtual void OnMicSamples(const void* samples, int bytes) = 0;
  // A voice is active: 0 is this client's own user.
  virtual void OnVoiceActiveDetected(std::int64_t userId) = 0;
  // The device list changed: enumerate it again for the GUI.
  virtual void EnumAudioDevice() = 0;

 protected:
  ~IAudioModuleSteps() = default;
};

class CAudioAgent final : public IAudioTermNetAgent {
 public:
  // One speaker-level report in this many goes to the GUI.
  static constexpr int kSpeakerLevelEvery = 3;

  // Creates core pool hubrix::pool::kAudioLevel with one worker.
  CAudioAgent(CoreInterface* core, IAudioModuleSteps* module);

  // Term's worker.
  int OnSendPacket(const void* block, int bytes) override;
  int OnMicSamples(const void* samples, int bytes) override;
  int OnMicLevel(int level) override;
  void OnVoiceActive(std::int64_t userId) override;
  int OnSystemVolume(int volume, bool input) override;
  int OnMixedPcm(const void* pcm, int bytes) override;
  int OnDeviceChange(bool input, int index, int change) override;
  int OnSpeakerLevels(const std::int64_t* userIds, const int* levels, int count) override;
  void OnSpeakerMaxVolume(std::int64_t userId, int volume, std::int64_t groupId) override;
  void OnMicMaxVolume(int volume) override;

  // Any thread.
  void SetNoMic(bool none) { m_noMic = none; }
  void SetNoSpeaker(bool none) { m_noSpeaker = none; }
  bool NoMic() const { return m_noMic; }
  bool NoSpeaker() const { return m_noSpeaker; }
  void SetMicVolume(int volume) { m_micVolume = volume; }
  void SetSpeakerVolume(int volume) { m_speakerVolume = volume; }
  int MicVolume() const { return m_micVolume; }
  int SpeakerVolume() const { return m_speakerVolume; }

 private:
  CoreInterface* m_core;
  IAudioModuleSteps* m_module;
  std::atomic<bool> m_noMic{false};
  std::atomic<bool> m_noSpeaker{false};
  std::atomic<int> m_micVolume{0};
  std::atomic<int> m_speakerVolume{0};
  // Speaker-level reports since the last one passed on. One agent per
  // process, so this is the process's count.
  std::atomic<int> m_speakerLevelCalls{0};
};

}  // namespace sonvex
