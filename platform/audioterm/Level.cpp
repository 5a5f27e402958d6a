/*
 * Accumulates squared samples until Take turns their mean into a 0..100 level, and scales samples
 * in place by a percentage volume.
 */
#include "Level.h"

#include <algorithm>
#include <cmath>

namespace audioterm {

void LevelMeter::Add(const Sample* samples, int count) {
  for (int i = 0; i < count; ++i) m_sumSquares += static_cast<double>(samples[i]) * samples[i];
  m_count += count;
}

int LevelMeter::Take() {
  const double rms = m_count > 0 ? std::sqrt(m_sumSquares / static_cast<double>(m_count)) : 0.0;
  m_sumSquares = 0;
  m_count = 0;
  return LevelOfRms(rms);
}

int LevelOfRms(double rms) {
  // An interval without samples arrives here as 0, whose logarithm would be minus infinity.
  if (rms <= 0) return kMinLevel;
  const double db = 20.0 * std::log10(rms / 32768.0);
  // An rms of 3276.8 is -20 dB: 40 * 100 / 60 rounds to 67.
  const double level = (db - kLevelFloorDb) * kMaxLevel / -kLevelFloorDb;
  return static_cast<int>(std::lround(std::clamp(level, double{kMinLevel}, double{kMaxLevel})));
}

void ApplyVolume(Sample* samples, int count, int volume) {
  if (volume == kUnityVolume) return;
  for (int i = 0; i < count; ++i) {
    // Division truncates toward zero, so -5 at volume 50 becomes -2.
    const int scaled = samples[i] * volume / kUnityVolume;
    samples[i] = static_cast<Sample>(std::clamp(scaled, -32768, 32767));
  }
}

int ClampVolume(int volume) { return std::clamp(volume, kMinVolume, kMaxVolume); }

}  // namespace audioterm
