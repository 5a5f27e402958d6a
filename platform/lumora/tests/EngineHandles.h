#pragma once

// An engine and the interfaces the video module holds, got and given back
// in the module's order, and the module's ways of starting a camera and of
// handing a received packet over: for the engine's tests, its fuzz seeds
// and its benchmark.

#include <string>
#include <vector>

#include "VideoWire.h"
#include "lumora/Lumora.h"

namespace lumora::test {

struct EngineHandles {
  EngineHandles()
      : engine(QuarvLumora::Create()),
        base(LumoBase::GetInterface(engine)),
        device(LumoDevice::GetInterface(engine)),
        codec(LumoCodec::GetInterface(engine)),
        network(LumoNetwork::GetInterface(engine)),
        window(LumoVideoWindow::GetInterface(engine)),
        snapshot(LumoSnapshot::GetInterface(engine)),
        file(LumoFile::GetInterface(engine)) {
    initialised = base->Init() == 0;
  }
  ~EngineHandles() { Close(); }

  // Terminates the engine, gives the interfaces back and deletes it; true
  // when each step worked. Once only.
  bool Close() {
    if (!engine) return true;
    const bool terminated = base->Terminate() == 0;
    file->Release();
    snapshot->Release();
    window->Release();
    network->Release();
    codec->Release();
    device->Release();
    base->Release();
    const bool deleted = QuarvLumora::Delete(engine, false);
    engine = nullptr;
    return deleted && terminated;
  }
  EngineHandles(const EngineHandles&) = delete;
  EngineHandles& operator=(const EngineHandles&) = delete;

  // A capture of a listed camera, as the module starts one; -1 on failure.
  // With a transport it sends at bitRateKbps from its first picture on.
  int StartCamera(const std::string& name, int width, int height, int frameRate,
                  Quarv_Transport* transport = nullptr, int bitRateKbps = 0, int keyFrameInterval = 0) {
    const int channel = Camera(name, width, height, frameRate);
    if (channel < 0 || (transport && !StartSend(channel, transport, bitRateKbps, keyFrameInterval)) ||
        base->Lumo_StartDeviceCapturing(channel) != 0)
      return -1;
    return channel;
  }

  // A channel of a listed camera, constructed but not capturing; -1 on failure.
  int Camera(const std::string& name, int width, int height, int frameRate) {
    int channel = -1;
    const std::u16string wide(name.begin(), name.end());
    if (base->Lumo_CreateLocalChannel(channel) != 0 ||
        device->Lumo_SetVideoDevice(channel, wide.c_str()) != 0 ||
        base->Lumo_ConstructDeviceCapturing(channel, width, height, frameRate, 0) != 0)
      return -1;
    return channel;
  }

  // The module's StartSend: transport, codec at bitRateKbps, send; a
  // key-frame interval other than 0 goes into the codec record.
  bool StartSend(int channel, Quarv_Transport* transport, int bitRateKbps, int keyFrameInterval = 0) {
    LumoCodecRecord record{};
    if (network->Lumo_SetExternalTransport(channel, transport) != 0 || codec->GetCodec(0, record) != 0)
      return false;
    record.bitRateKbps = bitRateKbps;
    if (keyFrameInterval != 0) record.keyFrameInterval = keyFrameInterval;
    return codec->Lumo_SetSendCodec(channel, record) == 0 && base->Lumo_StartSend(channel, false) == 0;
  }

  // A packet back into the engine, on a remote channel, as the module's
  // receive path hands it over; -2 for one the module drops itself.
  int Receive(int remote, const std::vector<std::uint8_t>& bytes) {
    LumoMediaSample* sample = wire::SampleOf(bytes.data(), bytes.size());
    if (!sample) return -2;
    const int answer = network->Lumo_ReceiveMediaSampleEx(remote, sample, sample->GetPs(), 0);
    sample->Release();
    return answer;
  }

  QuarvLumora* engine;
  LumoBase* base;
  LumoDevice* device;
  LumoCodec* codec;
  LumoNetwork* network;
  LumoVideoWindow* window;
  LumoSnapshot* snapshot;
  LumoFile* file;
  bool initialised = false;
};

}  // namespace lumora::test
