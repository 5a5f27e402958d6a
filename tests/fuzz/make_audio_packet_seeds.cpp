// Writes the seed corpus of fuzz_audio_packet: audio packets (users 1 and 2
// alternately) of real voice blocks of a tone and of noise, in order,
// reordered and repeated, and a few broken ones: damaged blocks, a packet
// of another user, one without a sender (0), one too short for a sender.
//
//   make_audio_packet_seeds <corpus folder>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "AudioEngine.h"
#include "AudioPacket.h"
#include "AudioPacketRecords.h"
#include "CollectingAgent.h"
#include "audioterm/AudioTerm.h"

namespace {

std::vector<std::vector<std::uint8_t>> Encode(bool noise, int count) {
  audioterm::CollectingAgent collector;
  audioterm::AudioEngine engine(&collector);
  engine.SetSending(true);
  std::mt19937 random(7);
  std::normal_distribution<double> gauss(0, 3000);
  audioterm::Sample block[audioterm::kBlockSamples];
  for (int n = 0; n < count; ++n) {
    for (int i = 0; i < audioterm::kBlockSamples; ++i) {
      const double t = static_cast<double>(n * audioterm::kBlockSamples + i) / audioterm::kSampleRate;
      block[i] = static_cast<audioterm::Sample>(noise ? gauss(random)
                                                      : 8000 * std::sin(2 * std::numbers::pi * 1000 * t));
    }
    engine.ProcessCaptureBlock(block);
  }
  return collector.blocks;
}

std::vector<std::uint8_t> Packet(std::int64_t sender, const std::vector<std::uint8_t>& block) {
  const std::string packet = sonvex::MakeAudioPacket(sender, block.data(), static_cast<int>(block.size()));
  return std::vector<std::uint8_t>(packet.begin(), packet.end());
}

// Packets of users 1 and 2 alternately, unless a record is a packet already.
bool Write(const std::string& path, const std::vector<std::vector<std::uint8_t>>& blocks,
           const std::vector<std::vector<std::uint8_t>>& packets = {}) {
  std::vector<std::uint8_t> out;
  std::int64_t sender = 1;
  for (const auto& block : blocks) {
    palvo::fuzz::AppendRecord(out, Packet(sender, block));
    sender = 3 - sender;
  }
  for (const auto& packet : packets) palvo::fuzz::AppendRecord(out, packet);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const auto tone = Encode(false, 12);
  const auto noise = Encode(true, 12);
  auto reordered = tone;
  for (std::size_t i = 0; i + 1 < reordered.size(); i += 2) std::swap(reordered[i], reordered[i + 1]);
  reordered.push_back(tone[3]);  // a repeat, and a late one
  reordered.push_back(tone[0]);
  auto broken = noise;
  broken[1].resize(3);       // cut inside the header
  broken[3][0] = 2;          // another version
  broken[5].back() ^= 0xFF;  // damaged Opus data
  broken[7].resize(broken[7].size() - 1);
  bool ok = Write(folder + "/tone.bin", tone) && Write(folder + "/noise.bin", noise) &&
            Write(folder + "/reordered.bin", reordered) &&
            Write(folder + "/broken.bin", broken,
                  {Packet(7, tone[2]), Packet(0, tone[4]), std::vector<std::uint8_t>{1, 0, 0, 0, 0}});
  return ok ? 0 : 1;
}
