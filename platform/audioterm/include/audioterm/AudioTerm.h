#pragma once

// The audio term: one object that owns the microphone and the speakers,
// encodes the microphone into voice blocks, decodes and mixes the voices of
// the added speakers, measures levels and runs voice processing.
//
// Formats: see audioterm/AudioFormat.h. A voice block (what OnSendPacket
// gives and ReceivePacket takes) is Palvo's own: a version byte, a 32-bit
// little-endian block number, then one Opus packet of one 20 ms block.
//
// Threads: every IAudioTerm operation may be called from any thread; device
// open and close are serialised inside the term. Callbacks of the agent run
// on the term's own threads, one at a time, never under a lock of the term,
// so an agent may call back into the term. OnSystemVolume is never called
// (the platform has no system mixer to watch).
//
// Lifetime: CreateAudioTerm starts the term; ReleaseAudioTerm closes its
// devices, stops its threads (after it returns no callback starts) and sets
// the caller's pointer to null. The agent must outlive the term.

#include <cstdint>

#define AUDIOTERM_EXPORT __attribute__((visibility("default")))

class IAudioTerm;
class IAudioTermNetAgent;

// Null when agent is null or version is not kAudioTermVersion.
AUDIOTERM_EXPORT IAudioTerm* CreateAudioTerm(IAudioTermNetAgent* agent, int version, std::uint8_t flags);
// Closes and frees *term and sets it to null; nothing for a null term.
AUDIOTERM_EXPORT void ReleaseAudioTerm(IAudioTerm** term);
// Frees what the sound library keeps for the calling thread (its error
// text). A worker thread of the caller that created a term or asked it for
// devices calls it before the thread ends; calling it again is harmless.
AUDIOTERM_EXPORT void ReleaseAudioTermThread();

// The version Palvo's callers pass.
inline constexpr int kAudioTermVersion = 103;

class IAudioTermNetAgent {
 public:
  // One encoded voice block of the microphone, while sending.
  virtual int OnSendPacket(const void* block, int bytes) = 0;
  // One raw microphone block (kBlockBytes), while EnableSampleMic is on.
  virtual int OnMicSamples(const void* /*samples*/, int /*bytes*/) { return 0; }
  // The microphone level, 0..100, a few times a second while the device is open.
  virtual int OnMicLevel(int level) = 0;
  // A voice is active: user 0 is the own microphone, else an added speaker;
  // while EnableVad is on.
  virtual void OnVoiceActive(std::int64_t /*userId*/) {}
  virtual int OnSystemVolume(int volume, bool input) = 0;
  // One block (kBlockBytes) of the speakers' mix, while EnableSampleMix is on.
  virtual int OnMixedPcm(const void* pcm, int bytes) = 0;
  // A device was added (change 1) or removed (change 0); index is the
  // device's index in the platform's list when it was seen, -1 when unknown.
  virtual int OnDeviceChange(bool input, int index, int change) = 0;
  // The level, 0..100, of every added speaker, a few times a second.
  virtual int OnSpeakerLevels(const std::int64_t* userIds, const int* levels, int count) = 0;
  virtual void OnSpeakerMaxVolume(std::int64_t userId, int volume, std::int64_t groupId) = 0;
  virtual void OnMicMaxVolume(int volume) = 0;
  virtual ~IAudioTermNetAgent() = default;
};

class IAudioTerm {
 public:
  // Device names as GetDeviceName gives them; null or empty leaves that side
  // closed. Non-zero when every named device opened.
  virtual int OpenDevice(const char16_t* micName, const char16_t* speakerName) = 0;
  virtual void CloseDevice() = 0;
  virtual int StartSend() = 0;
  virtual void StopSend() = 0;
  virtual void AddSpeaker(std::int64_t userId) = 0;
  virtual void RemoveSpeaker(std::int64_t userId) = 0;
  // One voice block of a user, as another term's OnSendPacket gave it.
  virtual void ReceivePacket(const void* block, int bytes, std::int64_t userId) = 0;
  virtual void SetUserVolume(std::int64_t userId, int volume) = 0;
  virtual void SetSpeakerVolume(int volume) = 0;
  virtual void MuteSpeaker(bool mute) = 0;
  virtual void SetMicVolume(int volume) = 0;
  virtual void MuteMic(bool mute) = 0;
  virtual int GetDeviceCount(bool input) = 0;
  // The name of a device, or null; valid while the term lives.
  virtual const char16_t* GetDeviceName(int index, bool input) = 0;
  // Loops the microphone to the speaker; an index of -1 means none. Opens
  // the two devices when the term's device is closed.
  virtual int StartTest(int micIndex, int speakerIndex) = 0;
  virtual void StopTest(int micIndex, int speakerIndex) = 0;
  virtual void EnableSampleMix(bool enable) = 0;
  virtual void EnableSampleMic(bool enable) = 0;
  virtual void EnableVad(bool enable) = 0;
  // Answered through OnSpeakerMaxVolume (a user of 0 or below: the whole output).
  virtual void GetSpeakerMaxVolume(std::int64_t userId, std::int64_t groupId) = 0;
  // Answered through OnMicMaxVolume.
  virtual void GetMicMaxVolume() = 0;
  // Automatic gain (mode 1), echo cancellation (mode 2), noise suppression
  // (mode 2); another mode switches the stage off.
  virtual void SetAgc(bool on, int mode) = 0;
  virtual void SetAec(bool on, int mode) = 0;
  virtual void SetNs(bool on, int mode) = 0;
  virtual void GetAgc(bool* on) = 0;
  virtual void GetAec(bool* on) = 0;
  virtual void GetNs(bool* on) = 0;

 protected:
  // Released through ReleaseAudioTerm only.
  virtual ~IAudioTerm() = default;
  friend void ReleaseAudioTerm(IAudioTerm** term);
};
