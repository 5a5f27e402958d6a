#pragma once

// Helpers of the voice message tests: a recording core that can be waited
// on, the events' parameter texts, ffprobe and ffmpeg as the real readers
// and makers of MP3 files, and raw files of SDL's disk output.

#include <stdio.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "FakeCore.h"
#include "util/ParamXml.h"

namespace sonvex::voicetest {

using audioterm::Sample;
using audioterm::test::kPatience;
using audioterm::test::TempDir;

// A recording core with a work directory, whose messages can be awaited.
class WaitableCore : public fundara_test::FakeCore {
 public:
  std::string workDir;
  std::string GetWorkDir() override { return workDir; }

  // The parameter texts of every message with that id, in order.
  std::vector<std::string> Of(int id) {
    std::vector<std::string> out;
    for (const auto& m : Messages())
      if (m.msgId == id) out.push_back(m.params);
    return out;
  }
  // The (id, parameters) of every message with one of the ids, in order.
  std::vector<std::pair<int, std::string>> OfAny(std::initializer_list<int> ids) {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& m : Messages())
      for (int id : ids)
        if (m.msgId == id) out.emplace_back(m.msgId, m.params);
    return out;
  }
  // Waits until what holds (checked every millisecond) or the patience ends.
  static bool WaitFor(const std::function<bool()>& what) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!what()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool WaitCount(int id, std::size_t count) {
    return WaitFor([&] { return Of(id).size() >= count; });
  }
};

// The parameter text of 20414.
inline std::string StartEvent(const std::string& id, int result) {
  ParamXml p;
  p.AddString(id).AddInt(result);
  return p.ToString();
}
// The parameter text of 20415.
inline std::string StopEvent(const std::string& id, const std::string& path, int result) {
  ParamXml p;
  p.AddString(id).AddString(path).AddInt(result);
  return p.ToString();
}
// The parameter text of 20416 and 20417.
inline std::string PlayEvent(const std::string& name, int data, int result) {
  ParamXml p;
  p.AddString(name).AddInt(data).AddInt(result);
  return p.ToString();
}

// What a command prints on its standard output; empty on failure.
inline std::string Run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
  if (!pipe) return out;
  std::array<char, 512> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
  return out;
}

// ffprobe's view of an audio file: "codec rate channels duration".
struct Probe {
  std::string codec;
  int rate = 0;
  int channels = 0;
  double seconds = 0;
};
inline Probe FfProbe(const std::string& path) {
  const std::string out =
      Run("ffprobe -v error -select_streams a:0 -show_entries "
          "stream=codec_name,sample_rate,channels:format=duration "
          "-of default=noprint_wrappers=1 '" +
          path + "'");
  Probe probe;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? out.size() : end + 1;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "codec_name") probe.codec = value;
    if (key == "sample_rate") probe.rate = std::atoi(value.c_str());
    if (key == "channels") probe.channels = std::atoi(value.c_str());
    if (key == "duration") probe.seconds = std::atof(value.c_str());
  }
  return probe;
}

// The samples ffmpeg decodes from a file (mono, at its own rate).
inline std::vector<Sample> FfDecode(const std::string& path, const std::string& scratch) {
  const std::string raw = scratch + ".pcm";
  if (std::system(("ffmpeg -v error -y -i '" + path + "' -f s16le -ac 1 '" + raw + "'").c_str()) != 0)
    return {};
  return audioterm::test::ReadSamples(raw);
}

// Makes an MP3 with ffmpeg: seconds of a sine per channel (one frequency
// per channel) at rate.
inline bool FfTone(const std::string& path, double seconds, int rate, std::vector<int> hzPerChannel) {
  std::string command = "ffmpeg -v error -y";
  for (int hz : hzPerChannel)
    command += " -f lavfi -i sine=frequency=" + std::to_string(hz) + ":sample_rate=" + std::to_string(rate) +
               ":duration=" + std::to_string(seconds);
  if (hzPerChannel.size() == 2)
    command += " -filter_complex '[0:a][1:a]join=inputs=2:channel_layout=stereo[a]' -map '[a]'";
  command += " -c:a libmp3lame -b:a 64k '" + path + "'";
  return std::system(command.c_str()) == 0;
}

// The span from the first to the last sample above silence, in samples.
inline std::size_t SoundSpan(const std::vector<Sample>& samples, int threshold = 200) {
  std::size_t first = samples.size(), last = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] > threshold || samples[i] < -threshold) {
      if (first == samples.size()) first = i;
      last = i;
    }
  }
  return first == samples.size() ? 0 : last - first + 1;
}

}  // namespace sonvex::voicetest
