// Encode throughput of Mediolo at 1280x720 beside the ffmpeg command line with
// the same libx264 settings, on the same synthetic frames, in the same run.
// ffmpeg reads the frames from a raw file on disk (written once, looped to
// the same frame count), so no pipe stands between it and its input. Both
// write an MP4 into a temporary folder; rates are frames per second. Each
// file must hold every frame (ffprobe counts them), and the goal is to
// encode at least as fast as the ffmpeg program with the same settings.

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
#include "PairedBench.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kBitRateKbps = 2500;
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

// Frames per second of Mediolo encoding frames pictures; negative on failure.
double EncodeMediolo(const std::string& out, int frames) {
  const auto& pictures = Frames();
  bool failed = false;
  const double seconds = palvo::bench::Seconds([&] {
    MedioloEngine* handle = MedioloEngine::Create();
    LumoFMS* fms = LumoFMS::Lumo_GetInterface(handle);
    fms->SetVideoParams(kWidth, kHeight, kBitRateKbps, 0);
    if (fms->Open(out.c_str(), false) != 0) {
      failed = true;
      MedioloEngine::Delete(handle);
      return;
    }
    const int64_t base = NowMs();
    for (int i = 0; i < frames; ++i) {
      const std::vector<uint8_t>& f = pictures[i % kDistinctFrames];
      fms->PushData(1, f.data(), static_cast<int>(f.size()),
                    base + int64_t{i} * 1000 / mediolo::kNominalFrameRate);
    }
    fms->Close();
    MedioloEngine::Delete(handle);
  });
  return failed ? -1 : frames / seconds;
}

// The video frames of an MP4 file as ffprobe counts them; -1 when it cannot.
long CountFrames(const std::string& file) {
  const std::string command =
      "ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of "
      "csv=p=0 " +
      file;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  long frames = -1;
  if (std::fscanf(pipe, "%ld", &frames) != 1) frames = -1;
  return pclose(pipe) == 0 ? frames : -1;
}

// The rate when the file holds exactly frames frames.
double Counted(double rate, const std::string& file, int frames) {
  return rate >= 0 && CountFrames(file) == frames ? rate : -1;
}

// The distinct pictures in order, as one raw BGRA file.
bool WriteRaw(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = true;
  for (const std::vector<uint8_t>& f : Frames())
    written = written && fwrite(f.data(), 1, f.size(), file) == f.size();
  return std::fclose(file) == 0 && written;
}

double EncodeFfmpeg(const std::string& raw, const std::string& out, int frames) {
  // The same encoder, options, key-frame interval, scaler and bottom-up input.
  const std::string command =
      "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgra -video_size " +
      std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -framerate " +
      std::to_string(mediolo::kNominalFrameRate) + " -stream_loop -1 -i " + raw + " -frames:v " +
      std::to_string(frames) + " -vf vflip -sws_flags bicubic -c:v libx264 -pix_fmt yuv420p -b:v " +
      std::to_string(kBitRateKbps) + "k -g " + std::to_string(mediolo::kKeyFrameInterval) +
      " -bf 0 -x264opts " + mediolo::X264Options() + " -an " + out;
  int status = -1;
  const double seconds = palvo::bench::Seconds([&] { status = std::system(command.c_str()); });
  return status == 0 ? frames / seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  // Five seconds at the nominal rate.
  const int frames = static_cast<int>(palvo::bench::Count(options, 150, 10));

  TempFolder dir;
  const std::string raw = dir.path + "/frames.bgra";
  if (dir.path.empty() || !WriteRaw(raw)) {
    std::printf("bench_mediolo: cannot write the raw frames\n");
    return 1;
  }
  const std::string ours = dir.path + "/mediolo.mp4";
  const std::string theirs = dir.path + "/ffmpeg.mp4";
  table.Compare(
      "recording: encode 720p", "ffmpeg CLI, raw file input", "frames/s",
      [&] { return Counted(EncodeMediolo(ours, frames), ours, frames); },
      [&] { return Counted(EncodeFfmpeg(raw, theirs, frames), theirs, frames); }, 1.0);
  return table.Finish("bench_mediolo");
}
