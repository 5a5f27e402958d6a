#pragma once

// An agent that keeps every voice block the engine sends and ignores the
// other callbacks: what the seed writer and the benchmark need to make real
// blocks without a network.

#include <cstdint>
#include <vector>

#include "audioterm/AudioTerm.h"

namespace audioterm {

class CollectingAgent final : public IAudioTermNetAgent {
 public:
  int OnSendPacket(const void* block, int bytes) override {
    const auto* p = static_cast<const std::uint8_t*>(block);
    blocks.emplace_back(p, p + bytes);
    return 0;
  }
  int OnMicLevel(int) override { return 0; }
  int OnSystemVolume(int, bool) override { return 0; }
  int OnMixedPcm(const void*, int) override { return 0; }
  int OnDeviceChange(bool, int, int) override { return 0; }
  int OnSpeakerLevels(const std::int64_t*, const int*, int) override { return 0; }
  void OnSpeakerMaxVolume(std::int64_t, int, std::int64_t) override {}
  void OnMicMaxVolume(int) override {}

  std::vector<std::vector<std::uint8_t>> blocks;
};

}  // namespace audioterm
