// Writes the seed corpora of the video module's fuzz targets from the
// module's own writers: fuzz_video_packet's from the packets its transport
// builds (BuildVideoPacket) of a second of a 160x120 test-pattern camera,
// each with the next sequence byte as a connection's flow controller gives
// it: in order, with a packet lost, with the format changing midway, and
// with malformed packets among them; fuzz_video_ctrl's from its key-frame
// requests and control data; fuzz_video_xml's from capture settings as the
// conference module writes them and from camera commands as the module
// writes them and from recording settings as 10526 reports them (the
// camera command file's seeds are copies of the shipped CamCtrl.xml).
//
//   make_video_net_seeds <corpus folder>   (holding video_packet, video_ctrl
//                                          and video_xml)

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "CMyTrans.h"
#include "EngineHandles.h"
#include "Optrel.h"
#include "VideoModuleFuzz.h"
#include "lumora/Lumora.h"
#include "lumora/LumoraTestHooks.h"

namespace {

class Collector : public Quarv_Transport {
 public:
  int SendPacket(int, IMediaSampleEx* sample, int, std::uint32_t format, int) override {
    VideoPacket* packet = optrel::BuildVideoPacket(*sample, format);
    if (!packet) return 0;
    std::lock_guard<std::mutex> lock(mutex);
    packet->seq = static_cast<std::uint8_t>(packets.size() + 1);
    packets.emplace_back(reinterpret_cast<const char*>(packet), kVideoPacketHeaderSize + packet->dl);
    FreeVideoPacket(packet);
    return 0;
  }
  std::mutex mutex;
  std::vector<std::string> packets;
};

std::vector<std::string> Capture(const std::string& camera, int width, int height) {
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
  return ok ? collector.packets : std::vector<std::string>{};
}

void SetHeader(std::string& packet, const std::function<void(VideoPacket&)>& change) {
  VideoPacket header;
  std::memcpy(&header, packet.data(), kVideoPacketHeaderSize);
  change(header);
  std::memcpy(packet.data(), &header, kVideoPacketHeaderSize);
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  using palvo::fuzz::Framed;
  const std::string folder = argv[1];
  lumora::testhooks::UseManualClock();
  lumora::testhooks::AddTestPatternCamera("Seed");
  const std::vector<std::string> clean = Capture("Seed", 160, 120);
  lumora::testhooks::RemoveTestPatternCamera("Seed");
  if (clean.size() < 20) {
    std::fprintf(stderr, "the engine sent too little\n");
    return 1;
  }
  std::vector<std::string> lost = clean;
  lost.erase(lost.begin() + static_cast<std::ptrdiff_t>(lost.size() / 3));
  std::vector<std::string> resized = clean;
  for (std::size_t i = resized.size() / 2; i < resized.size(); ++i)
    SetHeader(resized[i],
              [](VideoPacket& h) { h.fmt = static_cast<std::int32_t>(LumoFormatWord(320, 240, 5)); });
  std::vector<std::string> malformed(clean.begin(), clean.begin() + 6);
  malformed.insert(malformed.begin() + 1, clean[1].substr(0, 20));
  std::string negative = clean[2];
  SetHeader(negative, [](VideoPacket& h) { h.dl = -1; });
  std::string beyond = clean[3];
  SetHeader(beyond, [](VideoPacket& h) { h.dl += 1; });
  std::string empty = clean[4].substr(0, kVideoPacketHeaderSize);
  SetHeader(empty, [](VideoPacket& h) { h.dl = 0; });
  malformed.insert(malformed.begin() + 3, {negative, beyond, empty});

  const std::string own = palvo::fuzz::kVideoOwnMedia;
  const std::string device = optrel::StripMediaSuffix(own);
  bool ok = Write(folder + "/video_packet/clean.bin", Framed(clean)) &&
            Write(folder + "/video_packet/lost.bin", Framed(lost)) &&
            Write(folder + "/video_packet/resized.bin", Framed(resized)) &&
            Write(folder + "/video_packet/malformed.bin", Framed(malformed));
  ok = ok && Write(folder + "/video_ctrl/key-frame.bin", Framed({optrel::KeyFrameRequest(own)})) &&
       Write(folder + "/video_ctrl/key-frame-device.bin", Framed({optrel::KeyFrameRequest(device)})) &&
       Write(folder + "/video_ctrl/control-data.bin",
             Framed({optrel::ControlDataMessage(device, "<key code='65' down='1'/>")})) &&
       Write(folder + "/video_ctrl/mixed.bin",
             Framed({optrel::KeyFrameRequest(own), "not a control message",
                     optrel::ControlDataMessage(device, ""), std::string("\x18\x07", 2)}));
  const std::string settings[] = {"<xml bps='512' fps='15' h='480' w='640'/>", "<xml h='480' w='640'/>",
                                  "<xml bps='20001' fps='61' h='0' w='5000'/>", "<xml w='640'"};
  for (std::size_t i = 0; i < std::size(settings); ++i)
    ok = ok && Write(folder + "/video_xml/capture-setting-" + std::to_string(i) + ".bin",
                     std::string(1, '\0') + settings[i]);
  const std::string ptzCommands[] = {optrel::PtzCommandXml(6, 0), optrel::PtzCommandXml(16, 3),
                                     "<xml ptzcmd='6'/>", "<xml ptzcmd='6' param1='-1'/>"};
  for (std::size_t i = 0; i < std::size(ptzCommands); ++i)
    ok = ok && Write(folder + "/video_xml/ptz-command-" + std::to_string(i) + ".bin",
                     std::string(1, '\4') + ptzCommands[i]);
  const std::string recSettings[] = {optrel::RecSettingsXml(optrel::RecParams{}),
                                     optrel::RecSettingsXml(optrel::RecParams{
                                         25, 40, 5, "/home/u/Records & more", "rtmp://h:1935/live/s", 1}),
                                     "<xml recfps='15'/>", "<xml recpath='/tmp'"};
  for (std::size_t i = 0; i < std::size(recSettings); ++i)
    ok = ok && Write(folder + "/video_xml/rec-settings-" + std::to_string(i) + ".bin",
                     std::string(1, '\5') + recSettings[i]);
  return ok ? 0 : 1;
}
