#pragma once

// Volumes and levels on the 0..100 scale.

#include <cstdint>

#include "audioterm/AudioFormat.h"

namespace audioterm {

// A level of 0 stands for this much below full scale or quieter; 100 is full scale.
inline constexpr double kLevelFloorDb = -60.0;

// Root-mean-square sound level of the samples added since the last Take.
class LevelMeter {
 public:
  void Add(const Sample* samples, int count);
  // 0..100 (kLevelFloorDb .. 0 dBFS, linear in dB), then starts again.
  int Take();

 private:
  double m_sumSquares = 0;
  std::int64_t m_count = 0;
};

// The 0..100 level of a root-mean-square amplitude (full scale 32768).
int LevelOfRms(double rms);
// Scales samples by volume / kUnityVolume (0..100), saturating.
void ApplyVolume(Sample* samples, int count, int volume);
// A volume from outside brought into 0..100.
int ClampVolume(int volume);

}  // namespace audioterm
