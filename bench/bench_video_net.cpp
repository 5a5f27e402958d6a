// The video module's send path beside a plain loop doing the same writes:
// one 640x480, 15 fps test-pattern camera is encoded once by the engine (30 s
// of its clock), and its packets go to 8 loopback connections whose far ends
// are plain network-library listeners of this program.
//
//   ours:  the module's transport (SendPacket: the 57-byte header, the
//          connections' send lists, each connection's flow controller with
//          its own sequence, one packet in flight per TCP connection), on
//          connections the module opened through its media controller;
//   peer:  a loop that writes the same packets to 8 connections of its own,
//          without flow control.
//
// Both sides send a frame's packets, then wait until every far end has them,
// so that no queue grows (and Pacelo drops nothing). The figure is the
// processor time of the whole process per packet and connection; the goal is
// at most 1.3 times the plain loop's, a ratio of 0.77 or more. The engine's
// encode time of the same frames is printed beside it.
//
// Then the capture-to-surface latency of VideoLatency.h: its median and
// 99th percentile beyond the floor of FFmpeg's own encode plus decode, with
// goals of 40 and 120 ms (absolute figures: no real program does this work
// end to end), and the processor time of each process.
//
// --tiny: one second of the camera's clock, one pair; six seconds of
// latency.

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EngineHandles.h"
#include "FakeCore.h"
#include "Optrel.h"
#include "PairedBench.h"
#include "VideoLatency.h"
#include "VideoNetSupport.h"
#include "lumora/LumoraTestHooks.h"

namespace {

namespace hooks = lumora::testhooks;
using optrel::test::FrameListener;

constexpr int kConnections = 8;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrameRate = 15;
constexpr int kBitRateKbps = 512;
constexpr const char* kCamera = "Bench";
const std::string kDevice = std::string("1:") + kCamera;
// The module's capture channel the packets are sent for: one of the
// benchmark's own, since the engine's run is recorded.
constexpr int kChannel = 1;
// The goal: processor time per packet at most 1.3 times the plain loop's.
constexpr double kGoal = 1 / 1.3;
// Capture to surface beyond FFmpeg's own encode plus decode: the median and
// the 99th percentile at most this many milliseconds.
constexpr double kLatencyMedianGoalMs = 40;
constexpr double kLatencyTailGoalMs = 120;

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The engine's packets of one run, frame by frame: each as the sample the
// transport got (for the module) and as the packet on the wire (for the
// plain loop).
struct Recording {
  struct Packet {
    LumoMediaSample* sample;
    std::uint32_t format;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::vector<Packet>> frames;
  std::size_t packets = 0;
  double encodeCpu = 0;  // processor seconds of the engine's run
  ~Recording() {
    for (auto& frame : frames)
      for (Packet& packet : frame) packet.sample->Release();
  }
};

class RecordingTransport : public Quarv_Transport {
 public:
  explicit RecordingTransport(Recording& recording) : m_recording(recording) {}
  int SendPacket(int, IMediaSampleEx* sample, int, std::uint32_t format, int) override {
    std::vector<std::uint8_t> bytes = lumora::wire::PacketOf(sample, format);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (sample->GetPs() == 0) m_recording.frames.emplace_back();
    if (m_recording.frames.empty()) return 0;
    LumoMediaSample* copy = lumora::wire::SampleOf(bytes.data(), bytes.size());
    if (!copy) return 0;
    m_recording.frames.back().push_back(Recording::Packet{copy, format, std::move(bytes)});
    ++m_recording.packets;
    return 0;
  }

 private:
  Recording& m_recording;
  std::mutex m_mutex;
};

// The camera's run through the engine, seconds of its clock.
bool Record(Recording& recording, int seconds) {
  lumora::test::EngineHandles engine;
  RecordingTransport transport(recording);
  const double before = CpuSeconds();
  const int channel = engine.StartCamera(kCamera, kWidth, kHeight, kFrameRate, &transport, kBitRateKbps);
  if (channel < 0) return false;
  for (int i = 0; i < seconds * kFrameRate; ++i) {
    hooks::AdvanceClock(std::chrono::microseconds(1000000 / kFrameRate));
    if (!hooks::WaitForCaptures(std::chrono::seconds(60))) return false;
  }
  recording.encodeCpu = CpuSeconds() - before;
  engine.base->Lumo_StopSend(channel, false);
  return engine.Close() && recording.packets > 0;
}

// The module, with 8 connections to listeners of its own.
class ModuleSide {
 public:
  explicit ModuleSide(int type) : m_type(type) {}
  bool Start() {
    m_optrel.SetReportClockForTest(&m_clock);
    if (!m_optrel.Initialize(&m_core)) return false;
    m_optrel.Captures().Add(kChannel, kDevice, kWidth, kHeight);
    for (int i = 0; i < kConnections; ++i) {
      const std::string mediaId = kDevice + "#" + std::to_string(i + 2);
      if (!m_optrel.createMediaChannelLocked(mediaId, "127.0.0.1", m_listeners[i].Port(), false, true,
                                             m_type))
        return false;
      m_optrel.Connections().AddMediaID(kDevice, mediaId);
    }
    for (FrameListener& listener : m_listeners)
      if (!listener.WaitConnections(1)) return false;
    return true;
  }
  ~ModuleSide() { m_optrel.Uninitialize(); }

  // Packets per processor second; negative when a far end missed one.
  double Run(const Recording& recording) {
    const double before = CpuSeconds();
    for (const auto& frame : recording.frames) {
      for (const Recording::Packet& packet : frame)
        m_optrel.Transport().SendPacket(kChannel, packet.sample, 0, packet.format, 0);
      m_sent += static_cast<std::int64_t>(frame.size());
      for (FrameListener& listener : m_listeners)
        if (!listener.WaitFrames(m_sent)) return -1;
    }
    return static_cast<double>(recording.packets * kConnections) / (CpuSeconds() - before);
  }

 private:
  const int m_type;
  optrel::ManualReportClock m_clock;
  fundara_test::FakeCore m_core;
  std::array<FrameListener, kConnections> m_listeners{
      FrameListener(false), FrameListener(false), FrameListener(false), FrameListener(false),
      FrameListener(false), FrameListener(false), FrameListener(false), FrameListener(false)};
  COptrel m_optrel;
  std::int64_t m_sent = 0;
};

// The plain loop's connections: opened, and closed at the end.
class PlainSide : public IOEvent {
 public:
  explicit PlainSide(int type) : m_type(type) {}
  bool Start() {
    for (int i = 0; i < kConnections; ++i)
      m_handles[i] = OpenClientIOService(m_type, "", 0, "127.0.0.1", m_listeners[i].Port(), this);
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_open == kConnections; });
  }
  ~PlainSide() override {
    for (IOHandle* handle : m_handles)
      if (handle) handle->Close();
  }
  int OnIOEvent(IOHandle*, int event, const char*, int) override {
    if (event == IO_EVENT_CLIENT_OPEN_OK) {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_open;
      m_changed.notify_all();
    }
    return 0;
  }

  double Run(const Recording& recording) {
    const double before = CpuSeconds();
    for (const auto& frame : recording.frames) {
      for (const Recording::Packet& packet : frame)
        for (IOHandle* handle : m_handles)
          handle->Send(packet.bytes.data(), static_cast<int>(packet.bytes.size()), 0);
      m_sent += static_cast<std::int64_t>(frame.size());
      for (FrameListener& listener : m_listeners)
        if (!listener.WaitFrames(m_sent)) return -1;
    }
    return static_cast<double>(recording.packets * kConnections) / (CpuSeconds() - before);
  }

 private:
  // The plain connections send no connect data.
  std::array<FrameListener, kConnections> m_listeners{
      FrameListener(false, false), FrameListener(false, false), FrameListener(false, false),
      FrameListener(false, false), FrameListener(false, false), FrameListener(false, false),
      FrameListener(false, false), FrameListener(false, false)};
  const int m_type;
  std::array<IOHandle*, kConnections> m_handles{};
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_open = 0;
  std::int64_t m_sent = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == videolatency::kReceiverFlag)
    return videolatency::ReceiverMain(argc, argv);
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  // The send path's camera, and the latency run's (its receiver inherits).
  setenv("PALVO_SYNTHETIC_CAMERAS", (std::string(kCamera) + ",Latency").c_str(), 1);
  hooks::UseManualClock();

  Recording recording;
  const int seconds = static_cast<int>(palvo::bench::Count(options, 30, 1));
  if (!Record(recording, seconds)) {
    std::printf("bench_video_net: the camera's run through the engine failed\n");
    return 1;
  }
  // TCP hands a connection one packet at a time (the next once the last
  // one's write is done); UDX as many as fit in its send limit.
  struct Kind {
    const char* name;
    int type;
  };
  const Kind kinds[] = {{"video send path, 8 TCP connections", IO_SERVICE_TCP},
                        {"video send path, 8 UDX connections", IO_SERVICE_UDX}};
  const double frames = static_cast<double>(recording.frames.size());
  std::printf(
      "  %zu frames, %zu packets; the engine's capture and encode: %.2f ms processor time per frame\n",
      recording.frames.size(), recording.packets, recording.encodeCpu * 1000 / frames);
  for (const Kind& kind : kinds) {
    ModuleSide module(kind.type);
    PlainSide plain(kind.type);
    if (!module.Start() || !plain.Start()) {
      std::printf("bench_video_net: the connections did not open\n");
      return 1;
    }
    const palvo::bench::Row& row = table.Compare(
        kind.name, "plain writes, no flow control", "pkt/cpu-s", [&] { return module.Run(recording); },
        [&] { return plain.Run(recording); }, kGoal);
    if (row.ours > 0) {
      std::printf("  the send path to %d connections: %.3f ms processor time per frame\n", kConnections,
                  static_cast<double>(recording.packets * kConnections) / row.ours * 1000 / frames);
    }
  }
  // Capture to surface, peer to peer into a second process.
  const int latencySeconds = static_cast<int>(palvo::bench::Count(options, 20, 6));
  const videolatency::Result latency = videolatency::Measure("/proc/self/exe", latencySeconds);
  std::vector<double> sorted = latency.latenciesMs;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  std::printf(
      "  capture to surface in %d views: %zu pictures, median %.1f ms, 99th percentile %.1f ms;"
      " FFmpeg's encode plus decode: %.1f ms a frame\n",
      videolatency::kViews, sorted.size(), median, p99, latency.floorMedianMs);
  std::printf("  processor time per second: sender %.3f s, receiver %.3f s\n", latency.senderCpuPerSecond,
              latency.receiverCpuPerSecond);
  table.Figure("capture to 8 remote views, median beyond the floor", "ms", median - latency.floorMedianMs,
               palvo::bench::Goal::AtMost, kLatencyMedianGoalMs, 1, !latency.ok);
  table.Figure("capture to 8 remote views, 99th percentile beyond the floor", "ms",
               p99 - latency.floorMedianMs, palvo::bench::Goal::AtMost, kLatencyTailGoalMs, 1, !latency.ok);
  return table.Finish("bench_video_net");
}
