#pragma once

// Sample-rate conversion of a mono stream (speexdsp's resampler), for devices
// that do not offer 16 kHz.

#include <vector>

#include "audioterm/AudioFormat.h"

struct SpeexResamplerState_;

namespace audioterm {

class Resampler {
 public:
  Resampler(int inRate, int outRate);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Converts count samples and appends the result to out (a copy when the
  // two rates are equal).
  void Process(const Sample* in, int count, std::vector<Sample>& out);

 private:
  SpeexResamplerState_* m_state = nullptr;
  int m_inRate;
  int m_outRate;
};

}  // namespace audioterm
