// Writes the seed corpus of fuzz_video_receive from what the engine itself
// sends: a second of a 160x120 test-pattern camera (a key frame every five
// frames) as video packets, in order; with a packet lost; reordered within
// frames and with a frame repeated; a camera that changes its size midway;
// and a few broken ones (ps beyond pn, a huge siz, a dl beyond siz, a
// stream cut short).
//
//   make_video_receive_seeds <corpus folder>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "EngineHandles.h"
#include "VideoWire.h"
#include "lumora/Lumora.h"
#include "lumora/LumoraTestHooks.h"

namespace {

using Packet = std::vector<std::uint8_t>;

class Collector : public Quarv_Transport {
 public:
  int SendPacket(int, IMediaSampleEx* sample, int, std::uint32_t format, int) override {
    std::lock_guard<std::mutex> lock(mutex);
    packets.push_back(lumora::wire::PacketOf(sample, format));
    return 0;
  }
  std::mutex mutex;
  std::vector<Packet> packets;
};

// The packets of one second of camera at width x height; empty on failure.
std::vector<Packet> Capture(const std::string& camera, int width, int height) {
  Collector collector;
  bool ok = false;
  {
    lumora::test::EngineHandles e;
    const int channel = e.Camera(camera, width, height, 15);
    ok = e.initialised && channel >= 0 && e.StartSend(channel, &collector, 64, 5) &&
         e.base->Lumo_StartDeviceCapturing(channel) == 0;
    if (ok) {
      lumora::testhooks::AdvanceClock(std::chrono::seconds(1));
      ok = lumora::testhooks::WaitForCaptures(std::chrono::seconds(60));
    }
  }
  return ok ? collector.packets : std::vector<Packet>{};
}

VideoPacket Header(const Packet& packet) {
  VideoPacket header;
  std::memcpy(&header, packet.data(), kVideoPacketHeaderSize);
  return header;
}

Packet WithHeader(Packet packet, const VideoPacket& header) {
  std::memcpy(packet.data(), &header, kVideoPacketHeaderSize);
  return packet;
}

bool Write(const std::string& path, const std::vector<Packet>& packets) {
  std::ofstream file(path, std::ios::binary);
  for (const Packet& packet : packets)
    file.write(reinterpret_cast<const char*>(packet.data()), static_cast<std::streamsize>(packet.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  lumora::testhooks::UseManualClock();
  lumora::testhooks::AddTestPatternCamera("Seed");
  const std::vector<Packet> clean = Capture("Seed", 160, 120);
  const std::vector<Packet> larger = Capture("Seed", 320, 240);
  if (clean.size() < 20 || larger.empty()) {
    std::fprintf(stderr, "the engine sent too little\n");
    return 1;
  }

  std::vector<Packet> lost = clean;
  lost.erase(lost.begin() + static_cast<std::ptrdiff_t>(lost.size() / 3));

  // Each frame's packets back to front, and one frame twice.
  std::vector<Packet> reordered;
  std::vector<Packet> frame;
  for (const Packet& packet : clean) {
    if (Header(packet).ps == 0 && !frame.empty()) {
      reordered.insert(reordered.end(), frame.rbegin(), frame.rend());
      frame.clear();
    }
    frame.push_back(packet);
  }
  reordered.insert(reordered.end(), frame.begin(), frame.end());
  reordered.insert(reordered.end(), frame.begin(), frame.end());

  std::vector<Packet> resized = larger;
  resized.insert(resized.end(), clean.begin(), clean.end());

  std::vector<Packet> broken = clean;
  VideoPacket header = Header(broken[2]);
  header.ps = header.pn;
  broken[2] = WithHeader(broken[2], header);
  header = Header(broken[5]);
  header.siz = 0x7FFFFFFF;
  broken[5] = WithHeader(broken[5], header);
  header = Header(broken[8]);
  header.siz = 3;
  broken[8] = WithHeader(broken[8], header);
  broken.back().resize(broken.back().size() / 2);

  const bool ok = Write(folder + "/clean.bin", clean) && Write(folder + "/lost.bin", lost) &&
                  Write(folder + "/reordered.bin", reordered) && Write(folder + "/resized.bin", resized) &&
                  Write(folder + "/broken.bin", broken);
  lumora::testhooks::RemoveTestPatternCamera("Seed");
  return ok ? 0 : 1;
}
