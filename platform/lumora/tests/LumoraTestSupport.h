#pragma once

// The engine as the video module drives it, for the engine's tests: an
// engine with its interfaces, a transport that records every packet as the
// module's transport would send it, a test-pattern camera started the way
// the module starts one, and packets grouped back into frames.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "EngineHandles.h"
#include "VideoWire.h"
#include "lumora/Lumora.h"
#include "lumora/LumoraTestHooks.h"

namespace lumora::test {

// Real-time limits for waits on engine threads: far beyond what the work
// takes, for a loaded machine.
inline constexpr std::chrono::milliseconds kWaitLimit{60000};

// A packet's header fields, unpacked (the wire struct's fields are not
// aligned, so a test must not bind references to them).
struct Header {
  std::int32_t dl, siz, fmt;
  int typ, gop, seq, fir, dis, syn, pre, dr, ps, pn;
  std::int64_t tstart, tend, mtstart, mtend;
};

inline Header Unpacked(const VideoPacket& p) {
  return Header{p.dl,  p.siz, p.fmt, p.typ, p.gop,    p.seq,  p.fir,     p.dis,  p.syn,
                p.pre, p.dr,  p.ps,  p.pn,  p.tstart, p.tend, p.mtstart, p.mtend};
}

struct SentPacket {
  int channel = -1;
  std::uint32_t format = 0;
  std::vector<std::uint8_t> bytes;  // header and payload
  Header Fields() const { return Unpacked(wire::HeaderOf(bytes)); }
  VideoPacket Wire() const { return wire::HeaderOf(bytes); }
};

class RecordingTransport : public Quarv_Transport {
 public:
  int SendPacket(int channel, IMediaSampleEx* sample, int, std::uint32_t format, int) override {
    SentPacket packet{channel, format, wire::PacketOf(sample, format)};
    std::lock_guard<std::mutex> lock(m_mutex);
    m_packets.push_back(std::move(packet));
    return 0;
  }

  std::vector<SentPacket> Packets() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packets;
  }

 private:
  std::mutex m_mutex;
  std::vector<SentPacket> m_packets;
};

// One frame's packets, in the order sent.
struct SentFrame {
  std::vector<SentPacket> packets;
  Header First() const { return packets.front().Fields(); }
  std::vector<std::uint8_t> Payload() const {
    std::vector<std::uint8_t> bytes;
    for (const SentPacket& p : packets)
      bytes.insert(bytes.end(), p.bytes.begin() + kVideoPacketHeaderSize, p.bytes.end());
    return bytes;
  }
};

// Packets of one channel cut into frames where ps starts again at 0.
inline std::vector<SentFrame> Frames(const std::vector<SentPacket>& packets, int channel) {
  std::vector<SentFrame> frames;
  for (const SentPacket& packet : packets) {
    if (packet.channel != channel) continue;
    if (frames.empty() || packet.Fields().ps == 0) frames.emplace_back();
    frames.back().packets.push_back(packet);
  }
  return frames;
}

class TestEngine : public EngineHandles {
 public:
  TestEngine() { EXPECT_TRUE(initialised); }
  ~TestEngine() { EXPECT_TRUE(Close()); }
};

// A test-pattern camera for one test, on the manual clock; gone with it.
class TestPatternCamera {
 public:
  explicit TestPatternCamera(std::string name) : m_name(std::move(name)) {
    testhooks::UseManualClock();
    EXPECT_TRUE(testhooks::AddTestPatternCamera(m_name));
  }
  ~TestPatternCamera() { testhooks::RemoveTestPatternCamera(m_name); }
  const std::string& Name() const { return m_name; }
  std::uint16_t Tag() const { return testhooks::StampTag(m_name); }

 private:
  std::string m_name;
};

// Advances the clock and waits until the cameras delivered what fell due.
inline bool RunClock(std::chrono::microseconds span) {
  testhooks::AdvanceClock(span);
  return testhooks::WaitForCaptures(kWaitLimit);
}

// <build>/screenshots/video/, made when missing.
inline std::filesystem::path ScreenshotFolder() {
  const char* bin = std::getenv("PALVO_BIN_DIR");
  std::filesystem::path folder = std::filesystem::path(bin ? bin : ".") / ".." / "screenshots" / "video";
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace lumora::test
