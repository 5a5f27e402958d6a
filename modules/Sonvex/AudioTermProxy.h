#pragma once

// CAudioTermProxy: the audio module's holder of the audio term.
//
// Most term calls are queued: the proxy packs the call and copies of its
// arguments into a functor and posts it to worker kTermCalls of the audio
// pool, so bus handlers never block in the term and the term sees those
// calls in one order on one thread. The device is shared by reference
// count: every OpenDevice adds a user, every CloseDevice removes one, and
// the term's device closes with the last. While the device is not open,
// the calls that need it are dropped without a report (volumes still reach
// the term during a device test).
//
// The direct calls (device queries, voice processing, voice activity,
// received packets, the playout switch) go to the term on the caller's
// thread; the term takes calls from several threads.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "AudioWorkerPool.h"
#include "audioterm/AudioTerm.h"

namespace sonvex {

class CAudioTermProxy {
 public:
  // The term library's two entry points (tests give their own).
  struct TermLibrary {
    IAudioTerm* (*create)(IAudioTermNetAgent* agent, int version, std::uint8_t flags);
    void (*release)(IAudioTerm** term);
  };
  static constexpr TermLibrary kAudioTermLibrary{&CreateAudioTerm, &ReleaseAudioTerm};

  explicit CAudioTermProxy(CAudioWorkerPool& pool, TermLibrary library = kAudioTermLibrary);
  // Closes an open device and releases the term. The owner drains
  // kTermCalls first: no queued step may run after this.
  ~CAudioTermProxy();
  CAudioTermProxy(const CAudioTermProxy&) = delete;
  CAudioTermProxy& operator=(const CAudioTermProxy&) = delete;

  // Any thread. Queued on kTermCalls; each returns true at once.
  bool OpenDevice(const std::u16string& micName, const std::u16string& speakerName);
  bool CloseDevice();
  bool StartSend();
  bool StopSend();
  bool AddSpeaker(std::int64_t userId);
  bool RemoveSpeaker(std::int64_t userId);
  bool SetUserVolume(std::int64_t userId, int volume);
  bool SetSpeakerVolume(int volume);
  bool MuteSpeaker(bool mute);
  bool SetMicVolume(int volume);
  bool MuteMic(bool mute);
  // Testing is set (cleared) at once, the term call is queued.
  bool StartTest(int micIndex, int speakerIndex);
  bool StopTest(int micIndex, int speakerIndex);
  bool EnableSampleMix(bool enable);
  bool EnableSampleMic(bool enable);
  bool GetSpeakerMaxVolume(std::int64_t userId, std::int64_t groupId);
  bool GetMicMaxVolume();

  // Any thread, direct. CreateTerm creates the term when there is none.
  bool CreateTerm(IAudioTermNetAgent* agent);
  int GetDeviceCount(bool input);
  // Null without a term or device.
  const char16_t* GetDeviceName(int index, bool input);
  // Only while the device is open and playout is on.
  void ReceivePacket(const void* block, int bytes, std::int64_t userId);
  void EnableVad(bool enable);
  void SetAgc(bool on, int mode);
  void SetAec(bool on, int mode);
  void SetNs(bool on, int mode);
  void GetAgc(bool* on);
  void GetAec(bool* on);
  void GetNs(bool* on);
  IAudioTerm* GetTerm() const { return m_term; }
  void PausePlayout() { m_playoutOn = false; }
  void ResumePlayout() { m_playoutOn = true; }

  // Any thread. The counts and flags.
  int OpenCount();
  int SendCount();
  bool Opened() const { return m_opened; }
  bool InputPresent() const { return m_inputPresent; }
  bool PlayoutOn() const { return m_playoutOn; }
  bool Testing() const { return m_testing; }
  bool MicMuted() const { return m_micMuted; }
  bool SpeakerMuted() const { return m_speakerMuted; }

 private:
  // Worker kTermCalls.
  void DoOpenDevice(std::u16string micName, std::u16string speakerName);
  void DoCloseDevice();
  void DoStartSend();
  void DoStopSend();
  void DoAddSpeaker(std::int64_t userId);
  void DoRemoveSpeaker(std::int64_t userId);
  void DoSetUserVolume(std::int64_t userId, int volume);
  void DoSetSpeakerVolume(int volume, bool testing);
  void DoMuteSpeaker(bool mute);
  void DoSetMicVolume(int volume, bool testing);
  void DoMuteMic(bool mute);
  void DoStartTest(int micIndex, int speakerIndex);
  void DoStopTest(int micIndex, int speakerIndex);
  void DoEnableSampleMix(bool enable);
  void DoEnableSampleMic(bool enable);
  void DoGetSpeakerMaxVolume(std::int64_t userId, std::int64_t groupId);
  void DoGetMicMaxVolume();

  template <typename... Params, typename... Values>
  bool Queue(void (CAudioTermProxy::*step)(Params...), Values&&... values);
  void CheckOnTermWorker() const;

  CAudioWorkerPool& m_pool;
  TermLibrary m_library;
  std::atomic<IAudioTerm*> m_term{nullptr};
  std::mutex m_createMutex;  // one creation at a time
  std::mutex m_mutex;        // guards the two counts and each count change's term call
  int m_openCount = 0;
  int m_sendCount = 0;
  // Written under m_mutex on the term worker; read without it, also by
  // ReceivePacket on I/O threads.
  std::atomic<bool> m_opened{false};
  std::atomic<bool> m_inputPresent{false};
  std::atomic<bool> m_playoutOn{false};
  std::atomic<bool> m_testing{false};
  std::atomic<bool> m_micMuted{false};
  std::atomic<bool> m_speakerMuted{false};
};

}  // namespace sonvex
