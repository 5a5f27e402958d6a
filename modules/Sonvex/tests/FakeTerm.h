/*
 * Stands in for the audio engine so that a test can assert which term calls arrived, in what order
 * and with which arguments. kFakeLibrary gives a proxy Create and Release as the library's entry
 * points. The commands of the created term then each append one line of text to a static log,
 * which the test empties with TakeLog. The log belongs to the process and outlives each term, so a
 * test that compares lines first has to discard those left by an earlier one. Queries such as
 * GetDeviceCount and GetAgc answer fixed values and leave no line.
 */
#pragma once

// A term that writes each call into a log, for the tests of the audio
// module: the holder's and the module object's.

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AudioTermProxy.h"
#include "audioterm/AudioTerm.h"

namespace sonvex::testterm {

// A term that writes each call into a log; OpenDevice answers openResult.
class FakeTerm final : public IAudioTerm {
 public:
  // The term made last; null before the first Create and after a Release.
  static inline FakeTerm* last = nullptr;
  // Shared by all terms and not reset here: a test that changes it has to restore it.
  static inline int openResult = 1;

  static IAudioTerm* Create(IAudioTermNetAgent*, int version, std::uint8_t flags) {
    // With another version or with flags set the caller gets null, and last stays as it was.
    if (version != kAudioTermVersion || flags != 0) return nullptr;
    last = new FakeTerm;
    return last;
  }
  static void Release(IAudioTerm** term) {
    // Logged before the delete, because Log is called through the object; the line itself stays in
    // the static log.
    static_cast<FakeTerm*>(*term)->Log("Release");
    delete static_cast<FakeTerm*>(*term);
    *term = nullptr;
    last = nullptr;
  }

  // Term calls can run on a pool worker while the test thread takes the log.
  static inline std::mutex logMutex;
  static inline std::vector<std::string> log;
  static std::vector<std::string> TakeLog() {
    std::lock_guard<std::mutex> lock(logMutex);
    // Takes the lines and leaves an empty log under one lock, so a line is returned by exactly one
    // TakeLog.
    return std::exchange(log, {});
  }
  void Log(std::string call) {
    std::lock_guard<std::mutex> lock(logMutex);
    log.push_back(std::move(call));
  }

  int OpenDevice(const char16_t* mic, const char16_t* speaker) override {
    // Logs the lengths of the names, not the names: u"Mic" and u"" give "OpenDevice 3 0". Neither
    // pointer may be null.
    Log("OpenDevice " + std::to_string(std::u16string(mic).size()) + " " +
        std::to_string(std::u16string(speaker).size()));
    return openResult;
  }
  void CloseDevice() override { Log("CloseDevice"); }
  int StartSend() override {
    Log("StartSend");
    return 1;
  }
  void StopSend() override { Log("StopSend"); }
  void AddSpeaker(std::int64_t user) override { Log("AddSpeaker " + std::to_string(user)); }
  void RemoveSpeaker(std::int64_t user) override { Log("RemoveSpeaker " + std::to_string(user)); }
  void ReceivePacket(const void*, int bytes, std::int64_t user) override {
    Log("ReceivePacket " + std::to_string(bytes) + " " + std::to_string(user));
  }
  void SetUserVolume(std::int64_t user, int volume) override {
    Log("SetUserVolume " + std::to_string(user) + " " + std::to_string(volume));
  }
  void SetSpeakerVolume(int volume) override { Log("SetSpeakerVolume " + std::to_string(volume)); }
  void MuteSpeaker(bool mute) override { Log("MuteSpeaker " + std::to_string(mute)); }
  void SetMicVolume(int volume) override { Log("SetMicVolume " + std::to_string(volume)); }
  void MuteMic(bool mute) override { Log("MuteMic " + std::to_string(mute)); }
  int GetDeviceCount(bool) override { return 2; }
  // Two devices are counted but only index 0 has a name, so a caller that walks them meets a null
  // at index 1.
  const char16_t* GetDeviceName(int index, bool) override { return index == 0 ? u"Mic" : nullptr; }
  int StartTest(int mic, int speaker) override {
    Log("StartTest " + std::to_string(mic) + " " + std::to_string(speaker));
    return 1;
  }
  void StopTest(int mic, int speaker) override {
    Log("StopTest " + std::to_string(mic) + " " + std::to_string(speaker));
  }
  void EnableSampleMix(bool on) override { Log("EnableSampleMix " + std::to_string(on)); }
  void EnableSampleMic(bool on) override { Log("EnableSampleMic " + std::to_string(on)); }
  void EnableVad(bool on) override { Log("EnableVad " + std::to_string(on)); }
  void GetSpeakerMaxVolume(std::int64_t user, std::int64_t group) override {
    Log("GetSpeakerMaxVolume " + std::to_string(user) + " " + std::to_string(group));
  }
  void GetMicMaxVolume() override { Log("GetMicMaxVolume"); }
  void SetAgc(bool on, int mode) override {
    Log("SetAgc " + std::to_string(on) + " " + std::to_string(mode));
  }
  void SetAec(bool on, int mode) override {
    Log("SetAec " + std::to_string(on) + " " + std::to_string(mode));
  }
  void SetNs(bool on, int mode) override { Log("SetNs " + std::to_string(on) + " " + std::to_string(mode)); }
  // These three answers are fixed: SetAgc, SetAec and SetNs do not change them.
  void GetAgc(bool* on) override { *on = true; }
  void GetAec(bool* on) override { *on = false; }
  void GetNs(bool* on) override { *on = true; }
};

inline constexpr CAudioTermProxy::TermLibrary kFakeLibrary{&FakeTerm::Create, &FakeTerm::Release};

}  // namespace sonvex::testterm
