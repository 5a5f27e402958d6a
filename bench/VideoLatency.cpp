/*
 * Measures how long a video frame takes from the sender's own preview to the views of a second
 * process, over a peer channel on loopback, and sets beside it the time FFmpeg alone needs for
 * such a frame. Measure starts the program again as the receiver, waits for its "ready" line, then
 * captures and sends. On both sides a StampWatch notes when each stamp counter first shows. The
 * receiver prints its counters, times and CPU use at the end, and Measure matches the two lists by
 * counter.
 */
#include "VideoLatency.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "EngineHandles.h"
#include "FakeCore.h"
#include "MediaSettings.h"
#include "Optrel.h"
#include "P2PNetController.h"
#include "ProtoUtil.h"
#include "lumora/LumoraTestHooks.h"
#include "message.pb.h"
#include "palvo/FfmpegPtr.h"
#include "vidsurface/VidSurface.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace videolatency {

namespace {

namespace hooks = lumora::testhooks;

constexpr std::int64_t kSender = 1;
constexpr std::int64_t kReceiver = 2;
constexpr const char* kCameraName = "Latency";
// Both processes must use the same two strings: the sender registers its capture under kDevice and
// the receiver asks for its views by it, while kMediaId names the channel that each end opens.
// They repeat the values 1, Latency and 2 from above, so change them together.
const std::string kDevice = "1:Latency";
const std::string kMediaId = "1:Latency#2";
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrameRate = 15;
constexpr int kBitRateKbps = 512;
// A key frame every second: the receiver's views start within a second of
// the connection (its key-frame requests go to the module's own engine, not
// the one that captures here).
constexpr int kKeyFrameInterval = 15;
// The module's capture channel the engine's packets are sent for.
constexpr int kChannel = 1;
// Bounds how late a stamp is noticed. A frame lasts about 67 ms at 15 frames a second, so polling
// every millisecond leaves ample room to see each one.
constexpr auto kPoll = std::chrono::milliseconds(1);

// This clock is shared by all processes of the machine, which is what lets Measure subtract a time
// taken here from one the receiver printed.
double MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Sums the CPU time of all threads of this process, the watch's polling included, so it can grow
// faster than wall time. The other process is not in it.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Hands the module a ready-made successful login reply, so no server is needed. Both sides call it
// after Initialize and before opening the channel.
void LogIn(COptrel& optrel, std::int64_t user) {
  QuarvMessage login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  login.set_eresult(QUARV_SUCCESS);
  login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  login.mutable_mloginmsg()->mutable_muserbasemsg()->set_nuserid(user);
  optrel.OnRecvMessageLogin(&login);
}

// A peer-to-peer channel to the other process's listening port; the relay
// named is a port nobody listens on, so the channel is peer to peer or none.
void OpenPeerChannel(COptrel& optrel, int ownPort, int peerPort, int role) {
  optrel.SetAddress("127.0.0.1", ownPort, "127.0.0.1", ownPort);
  optrel.StartListen();
  auto* info = new CONNECTIONINFO;
  info->sPeerLocalIP = "127.0.0.1";
  info->nPeerLocalPort = peerPort;
  info->bPeerLocal = true;
  info->sRelayIP = "127.0.0.1";
  info->nRelayport = standin::FreeLoopbackPort();
  info->nLocalPort = ownPort;
  // The two ends take different roles: Measure passes 1, ReceiverMain 0.
  info->nRole = role;
  info->nIOServiceType = IO_SERVICE_TCP;
  optrel.CreateVideoChannel(kMediaId.c_str(), info);
}

// Notes when each stamp counter first shows in each surface.
class StampWatch {
 public:
  using Surfaces = std::function<std::vector<vidsurface::SurfaceId>()>;
  // The callback runs on the watch's thread in every round, so a surface that appears later is
  // picked up. Whatever it captures must live until Stop returns.
  explicit StampWatch(Surfaces surfaces) : m_surfaces(std::move(surfaces)) {
    m_thread = std::thread([this] {
      while (!m_stop) {
        const auto surfaces = m_surfaces();
        for (std::size_t i = 0; i < surfaces.size(); ++i) {
          // A view without a surface yet is skipped but keeps its index, so the keys of the others
          // do not shift.
          if (surfaces[i] == 0) continue;
          const vidsurface::Frame frame = vidsurface::LatestFrame(surfaces[i]);
          if (!frame.buffer) continue;
          const auto stamp = hooks::ReadStamp(*frame.buffer);
          // Keeps the first time only: counter 7 seen at 100 ms and again at 101 ms stays at 100.
          if (stamp) m_seen.try_emplace({i, stamp->counter}, MonotonicMs());
        }
        std::this_thread::sleep_for(kPoll);
      }
    });
  }
  // (surface index, counter) -> when it first showed.
  std::map<std::pair<std::size_t, std::uint32_t>, double> Stop() {
    // Must run exactly once before the object is destroyed: destroying a thread that was not
    // joined ends the program, and a second join throws. After the join nothing else writes
    // m_seen, so it needs no lock.
    m_stop = true;
    m_thread.join();
    return m_seen;
  }

 private:
  Surfaces m_surfaces;
  std::atomic<bool> m_stop{false};
  std::map<std::pair<std::size_t, std::uint32_t>, double> m_seen;
  std::thread m_thread;
};

// The engine's packets into the module's transport, as its capture sends.
class Forward : public Quarv_Transport {
 public:
  explicit Forward(COptrel& optrel) : m_optrel(optrel) {}
  // The engine's own channel number is ignored, since the module knows this capture as kChannel,
  // which Measure registers.
  int SendPacket(int, IMediaSampleEx* sample, int length, std::uint32_t format, int reserved) override {
    return m_optrel.Transport().SendPacket(kChannel, sample, length, format, reserved);
  }

 private:
  COptrel& m_optrel;
};

// Encode plus decode of frames of the same size through FFmpeg directly,
// in one thread, with the engine's encoder settings; the median per frame.
double FloorMs(int frames) {
  using palvo::ffmpeg::CodecContextPtr;
  using palvo::ffmpeg::FramePtr;
  using palvo::ffmpeg::PacketPtr;
  const AVCodec* encoderCodec = avcodec_find_encoder_by_name(lumora::kEncoderName);
  const AVCodec* decoderCodec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!encoderCodec || !decoderCodec) return -1;
  CodecContextPtr encoder(avcodec_alloc_context3(encoderCodec));
  AVDictionary* options = nullptr;
  lumora::ConfigureEncoder(encoder.get(), &options, kWidth, kHeight, kFrameRate, kBitRateKbps);
  const int opened = avcodec_open2(encoder.get(), encoderCodec, &options);
  // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
  // not opening worked.
  av_dict_free(&options);
  CodecContextPtr decoder(avcodec_alloc_context3(decoderCodec));
  if (opened != 0 || avcodec_open2(decoder.get(), decoderCodec, nullptr) != 0) return -1;
  FramePtr picture(av_frame_alloc());
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = kWidth;
  picture->height = kHeight;
  if (av_frame_get_buffer(picture.get(), 0) != 0) return -1;
  FramePtr decoded(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  std::vector<double> times;
  // One picture serves for all frames. The encoder may still hold a reference to its buffers, so
  // it is made writable before redrawing; otherwise a frame being coded could change.
  for (int i = 0; i < frames; ++i) {
    // A moving pattern, so that every frame has something to code.
    if (av_frame_make_writable(picture.get()) != 0) return -1;
    // The luma pattern moves three pixels to the left per frame: the value at x = 3 in frame 0 is
    // at x = 0 in frame 1. Rows are addressed by linesize, which may be wider than the picture.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        picture->data[0][y * picture->linesize[0] + x] = (x + y + 3 * i) & 0xff;
    for (int plane = 1; plane < 3; ++plane)
      for (int y = 0; y < kHeight / 2; ++y)
        std::fill_n(picture->data[plane] + y * picture->linesize[plane], kWidth / 2, (64 * plane + i) & 0xff);
    picture->pts = i;
    // Starts after the drawing, so only coding is timed.
    const double start = MonotonicMs();
    if (avcodec_send_frame(encoder.get(), picture.get()) != 0) return -1;
    // One frame may yield no packet or several, so the encoder is emptied until it has nothing
    // ready.
    while (avcodec_receive_packet(encoder.get(), packet.get()) == 0) {
      avcodec_send_packet(decoder.get(), packet.get());
      av_packet_unref(packet.get());
      while (avcodec_receive_frame(decoder.get(), decoded.get()) == 0) av_frame_unref(decoded.get());
    }
    times.push_back(MonotonicMs() - start);
  }
  // For an even count this takes the upper of the two middle values: of 30 times, the 16th
  // smallest.
  std::sort(times.begin(), times.end());
  return times.empty() ? -1 : times[times.size() / 2];
}

}  // namespace

Result Measure(const std::string& program, int seconds) {
  Result result;
  hooks::UseRealClock();
  // Both ports are chosen before the child starts, so each side knows the other's from its command
  // line.
  const int senderPort = standin::FreeLoopbackPort();
  const int receiverPort = standin::FreeLoopbackPort();
  standin::ChildProcess receiver({program, kReceiverFlag, std::to_string(senderPort),
                                  std::to_string(receiverPort), std::to_string(seconds)},
                                 true, false);
  std::string ready;
  if (!receiver.ReadLine(ready, std::chrono::seconds(60)) || ready != "ready") return result;

  fundara_test::FakeCore core;
  COptrel sender;
  if (!sender.Initialize(&core)) return result;
  LogIn(sender, kSender);
  sender.Captures().Add(kChannel, kDevice, kWidth, kHeight);
  OpenPeerChannel(sender, senderPort, receiverPort, 1);
  // Declared before the engine, which is given its address in StartSend, so that it is destroyed
  // after it.
  Forward forward(sender);
  lumora::test::EngineHandles engine;
  const vidsurface::SurfaceId preview = vidsurface::CreateSurface();
  const int channel = engine.Camera(kCameraName, kWidth, kHeight, kFrameRate);
  StampWatch watch([&] { return std::vector<vidsurface::SurfaceId>{preview}; });
  const double cpuBefore = CpuSeconds();
  const double before = MonotonicMs();
  // Each step runs only if the one before worked. Capturing starts last, when preview and sending
  // are already set up, so the first frames reach both.
  const bool started = channel >= 0 && engine.base->Lumo_ConstructLocalPlayout(channel, false, 0) == 0 &&
                       engine.base->Lumo_StartLocalPlayout(channel, preview) == 0 &&
                       engine.StartSend(channel, &forward, kBitRateKbps, kKeyFrameInterval) &&
                       engine.base->Lumo_StartDeviceCapturing(channel) == 0;
  std::string lines;
  if (started) {
    // The receiver prints nothing while it waits up to 60 seconds for the connection and then
    // measures, hence the long limit per line. The sender keeps capturing during this loop.
    for (std::string line; receiver.ReadLine(line, std::chrono::seconds(seconds + 60)) && line != "end";)
      lines += line + "\n";
  }
  const double senderCpu = CpuSeconds() - cpuBefore;

  const double elapsedMs = MonotonicMs() - before;
  const auto captured = watch.Stop();
  // Also runs after a start that failed halfway. Sending stops before the module that Forward
  // passes packets to is uninitialized, and the preview surface goes last.
  if (channel >= 0) {
    engine.base->Lumo_StopSend(channel, false);
    engine.base->Lumo_StopDeviceCapturing(channel);
  }
  sender.Uninitialize();
  engine.Close();
  vidsurface::DestroySurface(preview);
  if (!started) return result;

  std::map<std::uint32_t, double> captureTimes;
  for (const auto& [key, when] : captured) captureTimes.emplace(key.second, when);
  std::istringstream in(lines);
  std::string word;
  while (in >> word) {
    if (word == "cpu") {
      double cpu = 0;
      in >> cpu;
      result.receiverCpuPerSecond = cpu / (elapsedMs / 1000);
      continue;
    }
    const auto counter = static_cast<std::uint32_t>(std::stoul(word));
    double when = 0;
    in >> when;
    // A counter the preview watch did not note has no start time and is left out. Shown at 1000 ms
    // here and 1050 ms there, a frame counts as 50 ms; each view adds its own value.
    if (const auto it = captureTimes.find(counter); it != captureTimes.end())
      result.latenciesMs.push_back(when - it->second);
  }
  result.senderCpuPerSecond = senderCpu / (elapsedMs / 1000);
  // Runs once the engine is closed, so the two do not compete for the CPU. Ten seconds give 150
  // frames; the least is 15.
  result.floorMedianMs = FloorMs(std::max(15, seconds * kFrameRate));
  result.ok = !result.latenciesMs.empty() && result.floorMedianMs >= 0;
  return result;
}

// Exits with 2 for a wrong argument count and 1 when the module does not initialize. Without a
// connection it goes on after the deadline and still prints its closing lines, so Measure is not
// left waiting.
int ReceiverMain(int argc, char** argv) {
  if (argc != 5) return 2;
  const int senderPort = std::stoi(argv[2]);
  const int receiverPort = std::stoi(argv[3]);
  const int seconds = std::stoi(argv[4]);
  fundara_test::FakeCore core;
  COptrel receiver;
  if (!receiver.Initialize(&core)) return 1;
  LogIn(receiver, kReceiver);
  std::printf("ready\n");
  // Output to a pipe is buffered; without the flush Measure would not see "ready" in time.
  std::fflush(stdout);
  OpenPeerChannel(receiver, receiverPort, senderPort, 0);
  // The views, once the connection is there (as the GUI opens them once the
  // call runs).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!receiver.RemoteViewsOf(kMediaId) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kPoll);
  for (int view = 1; view <= kViews; ++view) receiver.SetVideoHwnd(kSender, kDevice.c_str(), view, true);
  StampWatch watch([&] {
    std::vector<vidsurface::SurfaceId> surfaces;
    // The view number given to SetVideoHwnd finds the surface again; view 1 is index 0.
    for (int view = 1; view <= kViews; ++view) surfaces.push_back(receiver.Renders().Window(view));
    return surfaces;
  });
  const double cpuBefore = CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpu = CpuSeconds() - cpuBefore;
  const auto seen = watch.Stop();
  // Printed only after the measurement, so that output does not add to the CPU figure. "end" must
  // come last, as Measure stops reading there.
  for (const auto& [key, when] : seen) std::printf("%u %.3f\n", key.second, when);
  std::printf("cpu %.6f\nend\n", cpu);
  std::fflush(stdout);
  receiver.Uninitialize();
  return 0;
}

}  // namespace videolatency
