#pragma once

// Helpers of the audio term's tests: tones, a Goertzel level meter of our
// own, and an agent that records every callback.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "audioterm/AudioFormat.h"
#include "audioterm/AudioTerm.h"

namespace audioterm::test {

using namespace std::chrono_literals;

// Generous: the machine may be busy and the build sanitized.
inline constexpr auto kPatience = 60s;

inline constexpr double kToneHz = 1000.0;

// A sine of the given peak amplitude (full scale 1.0), from sample start on.
inline std::vector<Sample> Tone(int count, double amplitude, double hz = kToneHz, int rate = kSampleRate,
                                long start = 0) {
  std::vector<Sample> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<Sample>(
        std::lround(32767.0 * amplitude * std::sin(2 * std::numbers::pi * hz * (start + i) / rate)));
  return out;
}

// The level of one frequency in dB relative to a full-scale sine (Goertzel).
inline double ToneDb(const Sample* samples, std::size_t count, double hz = kToneHz, int rate = kSampleRate) {
  if (count == 0) return -200;
  const double w = 2 * std::numbers::pi * hz / rate;
  const double coeff = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double s0 = samples[i] / 32768.0 + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  const double amplitude = 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
  return amplitude > 0 ? 20 * std::log10(amplitude) : -200;
}

inline double ToneDb(const std::vector<Sample>& samples, double hz = kToneHz, int rate = kSampleRate) {
  return ToneDb(samples.data(), samples.size(), hz, rate);
}

// The median of the tone's level over 20 ms blocks: a rare gap of silence on
// a busy machine does not move it.
inline double MedianBlockToneDb(const std::vector<Sample>& samples, double hz = kToneHz) {
  std::vector<double> levels;
  for (std::size_t at = 0; at + kBlockSamples <= samples.size(); at += kBlockSamples)
    levels.push_back(ToneDb(samples.data() + at, kBlockSamples, hz));
  if (levels.empty()) return -200;
  std::nth_element(levels.begin(), levels.begin() + static_cast<long>(levels.size() / 2), levels.end());
  return levels[levels.size() / 2];
}

// A fresh folder, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "palvo-audio-XXXXXX").string();
    if (::mkdtemp(pattern.data())) m_path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Raw 16 kHz mono 16-bit samples of a file.
inline std::vector<Sample> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<Sample> samples(bytes.size() / sizeof(Sample));
  // A speaker file not written yet is empty.
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(Sample));
  return samples;
}

// The sox arguments of a raw file in the term's format.
inline std::string SoxRaw() { return "-t raw -r 16000 -c 1 -b 16 -e signed-integer"; }

// Writes seconds of a 1 kHz sine of the given peak amplitude with sox.
inline bool SoxTone(const std::string& path, double seconds, double amplitude) {
  const std::string command = "sox -n " + SoxRaw() + " '" + path + "' synth " + std::to_string(seconds) +
                              " sine 1000 vol " + std::to_string(amplitude) + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// Speech spoken by espeak-ng, written as a raw file by sox.
inline bool SoxSpeech(const std::string& path, const std::string& text) {
  const std::string command = "espeak-ng --stdout '" + text + "' 2>/dev/null | sox -t wav - " + SoxRaw() +
                              " '" + path + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// The RMS amplitude (full scale 1.0) of part of a raw file, as "sox stat" measures it; -1 on failure.
inline double SoxRmsAmplitude(const std::string& path, double startSeconds, double seconds) {
  const std::string report = path + ".stat";
  const std::string command = "sox " + SoxRaw() + " '" + path + "' -n trim " + std::to_string(startSeconds) +
                              " " + std::to_string(seconds) + " stat 2>'" + report + "'";
  if (std::system(command.c_str()) != 0) return -1;
  std::ifstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("RMS     amplitude:", 0) == 0) return std::stod(line.substr(line.find(':') + 1));
  }
  return -1;
}

// Records every callback; waits for conditions. Any thread.
class RecordingAgent : public IAudioTermNetAgent {
 public:
  struct VolumeAnswer {
    std::int64_t user;
    int volume;
    std::int64_t group;
  };

  int OnSendPacket(const void* block, int bytes) override {
    Add([&] {
      packets.emplace_back(static_cast<const std::uint8_t*>(block),
                           static_cast<const std::uint8_t*>(block) + bytes);
    });
    return 0;
  }
  int OnMicSamples(const void* samples, int bytes) override {
    Add([&] {
      micBlockBytes.push_back(bytes);
      const auto* s = static_cast<const Sample*>(samples);
      micSamples.insert(micSamples.end(), s, s + bytes / 2);
    });
    return 0;
  }
  int OnMicLevel(int level) override {
    Add([&] { micLevels.push_back(level); });
    return 0;
  }
  void OnVoiceActive(std::int64_t userId) override {
    Add([&] { voices.push_back(userId); });
  }
  int OnSystemVolume(int, bool) override { return 0; }
  int OnMixedPcm(const void* pcm, int bytes) override {
    Add([&] {
      mixBlockBytes.push_back(bytes);
      const auto* s = static_cast<const Sample*>(pcm);
      mixed.insert(mixed.end(), s, s + bytes / 2);
    });
    return 0;
  }
  int OnDeviceChange(bool input, int index, int change) override {
    Add([&] { deviceChanges.push_back({input ? 1 : 0, index, change}); });
    return 0;
  }
  int OnSpeakerLevels(const std::int64_t* users, const int* levels, int count) override {
    Add([&] {
      for (int i = 0; i < count; ++i) speakerLevels.emplace_back(users[i], levels[i]);
    });
    return 0;
  }
  void OnSpeakerMaxVolume(std::int64_t user, int volume, std::int64_t group) override {
    Add([&] { speakerVolumes.push_back({user, volume, group}); });
  }
  void OnMicMaxVolume(int volume) override {
    Add([&] { micVolumes.push_back(volume); });
  }

  // Runs what under the lock until it is true or the patience runs out.
  bool WaitFor(const std::function<bool()>& what, std::chrono::milliseconds limit = kPatience) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, what);
  }
  // Runs what under the lock.
  template <typename F>
  auto With(F what) {
    std::lock_guard<std::mutex> lock(mutex);
    return what();
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::vector<std::uint8_t>> packets;
  std::vector<int> micBlockBytes;
  std::vector<Sample> micSamples;
  std::vector<int> micLevels;
  std::vector<std::int64_t> voices;
  std::vector<int> mixBlockBytes;
  std::vector<Sample> mixed;
  std::vector<std::vector<int>> deviceChanges;
  std::vector<std::pair<std::int64_t, int>> speakerLevels;
  std::vector<VolumeAnswer> speakerVolumes;
  std::vector<int> micVolumes;

 private:
  template <typename F>
  void Add(F what) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      what();
    }
    changed.notify_all();
  }
};

}  // namespace audioterm::test
