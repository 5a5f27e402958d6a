// Encode throughput of Mediolo at 1280x720 beside the ffmpeg command line with
// the same libx264 settings, on the same synthetic frames, in the same run.
// Both write an MP4 into a temporary folder; "items_per_second" is frames/s.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "EncoderSettings.h"
#include "MedioloEngine.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kBitRateKbps = 2500;
// Frames per run: five seconds at the nominal rate.
constexpr int kFrames = 150;
// Distinct pictures cycled through (3.7 MB each), enough to keep motion in the
// stream without holding every frame in memory.
constexpr int kDistinctFrames = 16;

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// Bottom-up BGRA: a gradient with a square that moves with the index.
const std::vector<std::vector<uint8_t>>& Frames() {
  static const std::vector<std::vector<uint8_t>> frames = [] {
    std::vector<std::vector<uint8_t>> all(kDistinctFrames);
    for (int i = 0; i < kDistinctFrames; ++i) {
      std::vector<uint8_t>& f = all[i];
      f.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
      const int sx = 100 + i * 40;
      for (int row = 0; row < kHeight; ++row) {
        uint8_t* p = f.data() + static_cast<std::size_t>(row) * kWidth * 4;
        for (int x = 0; x < kWidth; ++x, p += 4) {
          const bool square = x >= sx && x < sx + 160 && row >= 280 && row < 440;
          p[0] = square ? 255 : static_cast<uint8_t>(x * 255 / kWidth);
          p[1] = square ? 255 : static_cast<uint8_t>(row * 255 / kHeight);
          p[2] = square ? 255 : static_cast<uint8_t>((x + row + i * 8) & 0xff);
          p[3] = 255;
        }
      }
    }
    return all;
  }();
  return frames;
}

struct TempFolder {
  std::string path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-mediolo-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

void BM_MedioloEncode720p(benchmark::State& state) {
  const auto& frames = Frames();
  TempFolder dir;
  const std::string out = dir.path + "/mediolo.mp4";
  for (auto _ : state) {
    MedioloEngine* handle = MedioloEngine::Create();
    LumoFMS* fms = LumoFMS::Lumo_GetInterface(handle);
    fms->SetVideoParams(kWidth, kHeight, kBitRateKbps, 0);
    if (fms->Open(out.c_str(), false) != 0) {
      state.SkipWithError("Mediolo cannot open the output");
      MedioloEngine::Delete(handle);
      break;
    }
    const int64_t base = NowMs();
    for (int i = 0; i < kFrames; ++i) {
      const std::vector<uint8_t>& f = frames[i % kDistinctFrames];
      fms->PushData(1, f.data(), static_cast<int>(f.size()),
                    base + int64_t{i} * 1000 / mediolo::kNominalFrameRate);
    }
    fms->Close();
    MedioloEngine::Delete(handle);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_FfmpegCliEncode720p(benchmark::State& state) {
  const auto& frames = Frames();
  TempFolder dir;
  const std::string out = dir.path + "/ffmpeg.mp4";
  // The same encoder, options, key-frame interval, scaler and bottom-up input.
  const std::string command =
      "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgra -video_size " +
      std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -framerate " +
      std::to_string(mediolo::kNominalFrameRate) +
      " -i - -vf vflip -sws_flags bicubic -c:v libx264 -pix_fmt yuv420p -b:v " +
      std::to_string(kBitRateKbps) + "k -g " + std::to_string(mediolo::kKeyFrameInterval) +
      " -bf 0 -x264opts " + mediolo::X264Options() + " -an " + out;
  signal(SIGPIPE, SIG_IGN);
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "w");
    if (!pipe) {
      state.SkipWithError("cannot start ffmpeg");
      break;
    }
    bool written = true;
    for (int i = 0; i < kFrames && written; ++i) {
      const std::vector<uint8_t>& f = frames[i % kDistinctFrames];
      written = fwrite(f.data(), 1, f.size(), pipe) == f.size();
    }
    if (pclose(pipe) != 0 || !written) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

BENCHMARK(BM_MedioloEncode720p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FfmpegCliEncode720p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
