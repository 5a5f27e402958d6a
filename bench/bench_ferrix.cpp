// File transfer figures: block encryption of CFileCipher beside the openssl
// command line doing the same AES-256-CBC work in the same run, and whole
// files between two file-transfer modules peer-to-peer on loopback, plain
// and encrypted ("bytes_per_second"); an HTTP download from nginx, paused
// once halfway and resumed, beside curl fetching the same file in the same
// run. The relay is not measured: the loopback stand-in is never in a
// measured path.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "FerrixTestSupport.h"
#include "FileBlocks.h"
#include "Nginx.h"

namespace {

using namespace ferrix::test;

constexpr std::size_t kMiB = 1048576;

void BM_FileCipherBlocks(benchmark::State& state) {
  const std::size_t total = static_cast<std::size_t>(state.range(0)) * kMiB;
  const std::string key = *fileblocks::ParseHexBytes(kKeyHex, fileblocks::kKeySize);
  const std::string iv = *fileblocks::ParseHexBytes(kIVHex, fileblocks::kIVSize);
  const std::string block = Pattern(kMiB);
  fileblocks::CFileCipher cipher;
  cipher.Prepare(key.data(), key.size(), iv.data(), iv.size());
  std::string frame;
  for (auto _ : state) {
    for (std::size_t done = 0; done < total; done += kMiB) {
      fileblocks::EncryptToFrame(cipher, block.data(), block.size(), frame);
      benchmark::DoNotOptimize(frame.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(total));
}

// The same bytes through `openssl enc` (process start included).
void BM_OpensslEnc(benchmark::State& state) {
  const std::size_t total = static_cast<std::size_t>(state.range(0)) * kMiB;
  TempDir dir;
  std::string content;
  for (std::size_t done = 0; done < total; done += kMiB) content += Pattern(kMiB);
  WriteFile(dir / "in.bin", content);
  const std::string command = "openssl enc -aes-256-cbc -K " + kKeyHex + " -iv " + kIVHex + " -in " +
                              (dir / "in.bin") + " -out " + (dir / "out.bin");
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("openssl enc failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(total));
}

// One file of range(0) MiB from alice to bob over a peer-to-peer link.
void BM_PeerToPeerFile(benchmark::State& state) {
  const std::size_t total = static_cast<std::size_t>(state.range(0)) * kMiB;
  const bool encrypted = state.range(1) != 0;
  TempDir dir;
  std::string content;
  for (std::size_t done = 0; done < total; done += kMiB) content += Pattern(kMiB);
  WriteFile(dir / "source.bin", content);
  Side alice, bob;
  if (alice.ListenOnFreePort() == 0 || bob.ListenOnFreePort() == 0) {
    state.SkipWithError("no listening port");
    return;
  }
  const int unusedRelay = standin::FreeLoopbackPort();
  int round = 0;
  for (auto _ : state) {
    const std::string media = "bench-" + std::to_string(round);
    const std::string file = "file-" + std::to_string(round++);
    bob.Accept(media, file, dir / (file + ".in"));
    {
      // The receiver knows the channel before the sender dials it.
      IOListener* listener = nullptr;
      std::unique_ptr<CMutexProxy> hold(bob.ctrl.Net().LockListener(listener));
      bob.CreateChannel(media, PeerInfo(0, alice.ListenPort(), unusedRelay));
      bob.reports.WaitFor([&] {
        CBaseNetController::MediaProxyMap* map = nullptr;
        std::unique_ptr<CMutexProxy> lock(bob.ctrl.Net().LockMediaProxyMap(map));
        return bob.ctrl.Net().CountCandidates(media) == 1;
      });
      alice.CreateChannel(media, PeerInfo(1, bob.ListenPort(), unusedRelay));
      alice.SendFile(media, file, dir / "source.bin", encrypted);
      bob.reports.WaitEvent(file, hubrix::msg::kOnFileTransBegin);
    }
    if (!bob.reports.WaitEvent(file, hubrix::msg::kEndTransFile))
      state.SkipWithError("the file did not arrive");
    state.PauseTiming();
    std::remove((dir / file).c_str());
    alice.PostText(hubrix::msg::kCloseFileChannel, media);
    bob.PostText(hubrix::msg::kCloseFileChannel, media);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(total));
}

// nginx serving one file of mib MiB, made once per size for the HTTP rows.
struct ServedFile {
  TempDir www;
  std::unique_ptr<standin::NginxProcess> nginx;
  std::string url;
};

ServedFile& Served(std::size_t mib) {
  static std::map<std::size_t, std::unique_ptr<ServedFile>> files;
  std::unique_ptr<ServedFile>& served = files[mib];
  if (!served) {
    served = std::make_unique<ServedFile>();
    {
      std::ofstream out(served->www / "file.bin", std::ios::binary);
      const std::string block = Pattern(kMiB);
      for (std::size_t i = 0; i < mib; ++i)
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    served->nginx =
        std::make_unique<standin::NginxProcess>(standin::NginxProcess::Options{served->www.Path(), "", ""});
    served->url = served->nginx->Url("/file.bin");
  }
  return *served;
}

constexpr auto kDownloadPatience = std::chrono::minutes(10);

// One download of range(0) MiB through the module, paused once halfway and
// resumed from the partial file (the second request asks for the rest).
void BM_HttpDownloadPausedOnce(benchmark::State& state) {
  const std::size_t total = static_cast<std::size_t>(state.range(0)) * kMiB;
  ServedFile& served = Served(static_cast<std::size_t>(state.range(0)));
  if (!served.nginx->Ready()) {
    state.SkipWithError("nginx did not start");
    return;
  }
  TempDir dir;
  Side side;
  int round = 0;
  for (auto _ : state) {
    const std::string id = "http-" + std::to_string(round++);
    const std::string save = dir / id;
    ParamXml params;
    params.AddString(served.url).AddString(id).AddString(save).AddInt(1);
    side.bus.Post(hubrix::msg::kFileTransDownloadFile, params.ToString(), false, 0);
    side.reports.WaitFor(
        [&] {
          std::error_code error;
          const auto partial = fs::file_size(save + ".bk", error);
          return side.reports.Count(id, hubrix::msg::kOnFileTransEnd) > 0 || (!error && partial >= total / 2);
        },
        kDownloadPatience);
    if (side.reports.Count(id, hubrix::msg::kOnFileTransEnd) == 0) {
      side.PostText(hubrix::msg::kFileTransPauseDownloadFile, id);
      side.PostText(hubrix::msg::kFileTransResumeDownloadFile, id);
    }
    if (!side.reports.WaitEvent(id, hubrix::msg::kOnFileTransEnd, kDownloadPatience))
      state.SkipWithError("the download did not finish");
    state.PauseTiming();
    std::remove(save.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(total));
}

// The same file fetched by curl (process start included).
void BM_CurlDownload(benchmark::State& state) {
  const std::size_t total = static_cast<std::size_t>(state.range(0)) * kMiB;
  ServedFile& served = Served(static_cast<std::size_t>(state.range(0)));
  TempDir dir;
  const std::string command = "curl -s -f -o " + (dir / "copy.bin") + " " + served.url;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(total));
}

// CI's smoke run takes the first (smallest) size of each.
BENCHMARK(BM_FileCipherBlocks)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time: the work is done by the openssl process, not this one.
BENCHMARK(BM_OpensslEnc)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerToPeerFile)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// 1 GiB, paused once, beside curl.
BENCHMARK(BM_HttpDownloadPausedOnce)->Arg(1)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlDownload)->Arg(1)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
