#pragma once

// The audio term on SDL2: capture and playback devices, device names and
// hot-plug events; AudioEngine does the sound work.
//
// Threads: SDL's device threads only move samples in and out of two queues
// (under m_ioMutex). The term's worker thread turns captured samples into
// 20 ms blocks, keeps the playback queue filled a little ahead with mixed
// blocks, answers volume questions and watches hot-plug events; every agent
// callback runs on it. Devices are opened and closed on the caller's thread
// under m_deviceMutex, never while m_ioMutex is held (closing waits for
// SDL's device thread, which may be waiting for m_ioMutex).

#include <SDL2/SDL_audio.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "AudioEngine.h"
#include "audioterm/AudioTerm.h"
#include "audioterm/SdlAudio.h"

namespace audioterm {

class AudioTerm final : public IAudioTerm {
 public:
  explicit AudioTerm(IAudioTermNetAgent* agent);
  ~AudioTerm() override;
  AudioTerm(const AudioTerm&) = delete;
  AudioTerm& operator=(const AudioTerm&) = delete;

  int OpenDevice(const char16_t* micName, const char16_t* speakerName) override;
  void CloseDevice() override;
  int StartSend() override;
  void StopSend() override;
  void AddSpeaker(std::int64_t userId) override { m_engine.AddSpeaker(userId); }
  void RemoveSpeaker(std::int64_t userId) override { m_engine.RemoveSpeaker(userId); }
  void ReceivePacket(const void* block, int bytes, std::int64_t userId) override {
    m_engine.ReceivePacket(block, bytes, userId);
  }
  void SetUserVolume(std::int64_t userId, int volume) override { m_engine.SetUserVolume(userId, volume); }
  void SetSpeakerVolume(int volume) override { m_engine.SetSpeakerVolume(volume); }
  void MuteSpeaker(bool mute) override { m_engine.MuteSpeaker(mute); }
  void SetMicVolume(int volume) override { m_engine.SetMicVolume(volume); }
  void MuteMic(bool mute) override { m_engine.MuteMic(mute); }
  int GetDeviceCount(bool input) override;
  const char16_t* GetDeviceName(int index, bool input) override;
  int StartTest(int micIndex, int speakerIndex) override;
  void StopTest(int micIndex, int speakerIndex) override;
  void EnableSampleMix(bool enable) override { m_engine.EnableSampleMix(enable); }
  void EnableSampleMic(bool enable) override { m_engine.EnableSampleMic(enable); }
  void EnableVad(bool enable) override { m_engine.EnableVad(enable); }
  void GetSpeakerMaxVolume(std::int64_t userId, std::int64_t groupId) override;
  void GetMicMaxVolume() override;
  void SetAgc(bool on, int mode) override;
  void SetAec(bool on, int mode) override;
  void SetNs(bool on, int mode) override;
  void GetAgc(bool* on) override;
  void GetAec(bool* on) override;
  void GetNs(bool* on) override;

  // Any thread. What the sound work has done so far.
  EngineCounters Counters() { return m_engine.Counters(); }
  // Any thread. Whether a capture (playback) device is open.
  bool CaptureOpen();
  bool PlaybackOpen();

 private:
  struct Device {
    SDL_AudioDeviceID id = 0;
    int rate = 0;
  };

  // Under m_deviceMutex.
  bool OpenNamed(const std::string& mic, const std::string& speaker);
  bool OpenOne(const std::string& name, bool capture, Device& device);
  void CloseAll();

  static void OnCapture(void* self, Uint8* stream, int length);
  static void OnPlayback(void* self, Uint8* stream, int length);
  void Post(std::function<void()> task);
  void Run();
  void PollDeviceEvents();

  IAudioTermNetAgent* m_agent;
  AudioEngine m_engine;

  std::mutex m_deviceMutex;  // guards the three below
  Device m_capture;
  Device m_playback;
  bool m_testOpened = false;  // the devices belong to a device test

  std::mutex m_ioMutex;  // guards the members below, up to m_stop
  std::condition_variable m_wake;
  std::deque<Sample> m_captured;  // at the capture device's rate
  std::deque<Sample> m_playout;   // at the playback device's rate
  int m_captureRate = 0;          // 0 while closed
  int m_playbackRate = 0;
  unsigned m_generation = 0;  // raised by every open and close
  std::deque<std::function<void()>> m_tasks;
  bool m_stop = false;

  std::mutex m_namesMutex;
  std::deque<std::u16string> m_names;  // handed out by GetDeviceName; never shrinks

  std::thread m_worker;  // last: it uses everything above
};

}  // namespace audioterm
