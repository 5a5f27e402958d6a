#pragma once

// The one audio format every side of Palvo agrees on: the audio term's
// microphone and mixed-sound blocks, the voice recorder's input and the video
// recorder's sound are all 16 kHz mono signed 16-bit native-endian PCM, cut
// into 20 ms blocks. Volumes and levels are 0..100 (the scale the GUI's bars
// draw).

#include <cstddef>
#include <cstdint>

namespace audioterm {

inline constexpr int kSampleRate = 16000;
inline constexpr int kChannels = 1;
inline constexpr int kBitsPerSample = 16;
using Sample = std::int16_t;

inline constexpr int kBlockMs = 20;
inline constexpr int kBlockSamples = kSampleRate * kBlockMs / 1000;                               // 320
inline constexpr int kBlockBytes = kBlockSamples * kChannels * static_cast<int>(sizeof(Sample));  // 640

inline constexpr int kMinVolume = 0;
inline constexpr int kMaxVolume = 100;
// Full volume plays a voice as it was captured.
inline constexpr int kUnityVolume = 100;
inline constexpr int kMinLevel = 0;
inline constexpr int kMaxLevel = 100;

static_assert(kBlockBytes == 640);

}  // namespace audioterm
