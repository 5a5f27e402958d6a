/*
 * Lets a test see which engine calls the video module makes while the real engine still does the
 * work. Wrap keeps the real interface pointers and puts one object in the place of all five, so it
 * has to run before the module makes its first call through them. A noted call goes to the engine,
 * its channel and surface numbers are turned into names by Name, and Note stores the finished line
 * and hands the engine's answer back unchanged. Tests collect the lines with Take, while the names
 * last until ResetNames.
 */
#pragma once

// The engine's interfaces as the video module holds them, in front of the
// real engine: every call goes on to the engine's own interface, and the
// calls that capture, show and send are written down in order, one line
// each ("StartLocalPlayout c1 s2"). Channels and render surfaces are named
// by their order of first appearance (c1, c2, ...; s1, s2, ...), so that
// the lines stay the same whatever numbers the engine and the surface
// registry hand out; a failed call ends with " -1". Any thread.
//
// The engine counts references for all its interfaces together, so each
// Release goes to the base interface.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Optrel.h"
#include "util/Utility.h"

namespace optrel::test {

// One object implements all five interfaces, so calls made through different pointers land in one
// list and their order can be compared. The module gets plain pointers to it, so it has to outlive
// their use.
class RecordingEngine final : public LumoBase,
                              public LumoDevice,
                              public LumoCodec,
                              public LumoNetwork,
                              public LumoVideoWindow {
 public:
  // Puts itself in front of the interfaces the module got.
  void Wrap(COptrel::EngineInterfaces& engine) {
    // The copy comes before the pointers are replaced, since it is the only way back to the real
    // engine. Wrapping the same struct twice would store this object in m_engine, and every
    // forwarded call would then call itself without end.
    m_engine = engine;
    engine.base = this;
    engine.device = this;
    engine.codec = this;
    engine.network = this;
    engine.window = this;
  }

  // Swapping empties the list, so each call returns only what was noted since the last one. Names
  // stay: a channel that was c1 before is still c1 in later lines.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> calls;
    calls.swap(m_calls);
    return calls;
  }
  // Names channels and surfaces from c1 and s1 again.
  void ResetNames() {
    // Lines already noted keep their old names, so take them first, or c1 may stand for two
    // channels in one list.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels.clear();
    m_surfaces.clear();
  }
  // The name a channel or surface got (its number when it has none yet).
  std::string Channel(int channel) { return Name(m_channels, "c", channel); }
  // Asking counts as an appearance: a surface not seen before gets the next free name here, which
  // shifts the names of those that follow.
  std::string Surface(std::uint32_t surface) { return Name(m_surfaces, "s", static_cast<int>(surface)); }

  // Drops a reference of the real engine only; this object is not deleted by it.
  int Release() override { return m_engine.base->Release(); }

  // LumoBase
  int Init() override { return m_engine.base->Init(); }
  int Terminate() override { return m_engine.base->Terminate(); }
  int SetTraceLevel(int level) override { return m_engine.base->SetTraceLevel(level); }
  int GetEngineError() override { return m_engine.base->GetEngineError(); }
  // The engine fills in channel, so its call has to finish before the name is looked up; as two
  // arguments of Note their order would not be fixed. On failure channel is not read and no name
  // is used up: the line is "CreateLocalChannel -1".
  int Lumo_CreateLocalChannel(int& channel) override {
    const int answer = m_engine.base->Lumo_CreateLocalChannel(channel);
    return Note(answer, answer == 0 ? "CreateLocalChannel " + Channel(channel) : "CreateLocalChannel");
  }
  // Shares the c names with local channels: a remote channel created after the local c1 is c2.
  int Lumo_CreateRemoteChannel(int& channel) override {
    const int answer = m_engine.base->Lumo_CreateRemoteChannel(channel);
    return Note(answer, answer == 0 ? "CreateRemoteChannel " + Channel(channel) : "CreateRemoteChannel");
  }
  // The name stays in the map after the deletion. If the engine hands out the same number again,
  // the new channel appears under the old name.
  int Lumo_DeleteChannel(int channel) override {
    return Note(m_engine.base->Lumo_DeleteChannel(channel), "DeleteChannel " + Channel(channel));
  }
  int Lumo_DeleteRemoteChannel(int channel) override {
    return Note(m_engine.base->Lumo_DeleteRemoteChannel(channel), "DeleteRemoteChannel " + Channel(channel));
  }
  int Lumo_ConstructLocalPlayout(int channel, bool renderType1, int reserved) override {
    return Note(m_engine.base->Lumo_ConstructLocalPlayout(channel, renderType1, reserved),
                "ConstructLocalPlayout " + Channel(channel) + (renderType1 ? " type1" : ""));
  }
  int Lumo_DestructLocalPlayout(int channel) override {
    return Note(m_engine.base->Lumo_DestructLocalPlayout(channel),
                "DestructLocalPlayout " + Channel(channel));
  }
  int Lumo_StartLocalPlayout(int channel, LumoWindow window) override {
    return Note(m_engine.base->Lumo_StartLocalPlayout(channel, window),
                "StartLocalPlayout " + Channel(channel) + " " + Surface(window));
  }
  // The line shows the size unpacked from format; renderType1 is passed on but left out.
  int Lumo_ConstructRemotePlayout(int channel, std::uint32_t format, bool renderType1,
                                  int reserved) override {
    return Note(m_engine.base->Lumo_ConstructRemotePlayout(channel, format, renderType1, reserved),
                "ConstructRemotePlayout " + Channel(channel) + " " + std::to_string(LumoFormatWidth(format)) +
                    "x" + std::to_string(LumoFormatHeight(format)));
  }
  int Lumo_DestructRemotePlayout(int channel) override {
    return Note(m_engine.base->Lumo_DestructRemotePlayout(channel),
                "DestructRemotePlayout " + Channel(channel));
  }
  int Lumo_StartRemotePlayout(int channel, LumoWindow window) override {
    return Note(m_engine.base->Lumo_StartRemotePlayout(channel, window),
                "StartRemotePlayout " + Channel(channel) + " " + Surface(window));
  }
  int Lumo_StopRemotePlayout(int channel) override {
    return Note(m_engine.base->Lumo_StopRemotePlayout(channel), "StopRemotePlayout " + Channel(channel));
  }
  // For 640 by 480 at 15 frames on the first channel the line is "ConstructDeviceCapturing c1
  // 640x480@15".
  int Lumo_ConstructDeviceCapturing(int channel, int width, int height, int frameRate,
                                    int reserved) override {
    return Note(m_engine.base->Lumo_ConstructDeviceCapturing(channel, width, height, frameRate, reserved),
                "ConstructDeviceCapturing " + Channel(channel) + " " + std::to_string(width) + "x" +
                    std::to_string(height) + "@" + std::to_string(frameRate));
  }
  int Lumo_DestructDeviceCapturing(int channel) override {
    return Note(m_engine.base->Lumo_DestructDeviceCapturing(channel),
                "DestructDeviceCapturing " + Channel(channel));
  }
  int Lumo_StartDeviceCapturing(int channel) override {
    return Note(m_engine.base->Lumo_StartDeviceCapturing(channel),
                "StartDeviceCapturing " + Channel(channel));
  }
  int Lumo_StopDeviceCapturing(int channel) override {
    return Note(m_engine.base->Lumo_StopDeviceCapturing(channel), "StopDeviceCapturing " + Channel(channel));
  }
  // The suffix keeps the two kinds of sending apart: "StartSend c1" and "StartSend c1 mobile", the
  // latter with " -1" after it on failure.
  int Lumo_StartSend(int channel, bool toMobile) override {
    return Note(m_engine.base->Lumo_StartSend(channel, toMobile),
                "StartSend " + Channel(channel) + (toMobile ? " mobile" : ""));
  }
  int Lumo_StopSend(int channel, bool toMobile) override {
    return Note(m_engine.base->Lumo_StopSend(channel, toMobile),
                "StopSend " + Channel(channel) + (toMobile ? " mobile" : ""));
  }
  int Lumo_AddLocalPlayoutWindow(int channel, LumoWindow window) override {
    return Note(m_engine.base->Lumo_AddLocalPlayoutWindow(channel, window),
                "AddLocalPlayoutWindow " + Channel(channel) + " " + Surface(window));
  }
  int Lumo_RemoveLocalPlayoutWindow(int channel, LumoWindow window) override {
    return Note(m_engine.base->Lumo_RemoveLocalPlayoutWindow(channel, window),
                "RemoveLocalPlayoutWindow " + Channel(channel) + " " + Surface(window));
  }
  int Lumo_WindowMessage(int channel, LumoWindow window, int message, std::intptr_t first,
                         std::intptr_t second) override {
    return m_engine.base->Lumo_WindowMessage(channel, window, message, first, second);
  }

  // LumoDevice
  int NumberOfCaptureDevices() override { return m_engine.device->NumberOfCaptureDevices(); }
  int GetCaptureDevice(int index, char16_t* name, int capacity) override {
    return m_engine.device->GetCaptureDevice(index, name, capacity);
  }
  // The engine gets a null name as it came; only the line replaces it with an empty text, which
  // leaves a space at its end: "SetVideoDevice c1 ".
  int Lumo_SetVideoDevice(int channel, const char16_t* name) override {
    return Note(m_engine.device->Lumo_SetVideoDevice(channel, name),
                "SetVideoDevice " + Channel(channel) + " " + WideToUtf8(name ? name : u""));
  }
  // The receiver goes straight to the engine, so its notifications do not pass through this class.
  int Lumo_SetDevChangeNotify(Quarv_VideoDevChange* receiver) override {
    return m_engine.device->Lumo_SetDevChangeNotify(receiver);
  }
  int Lumo_GetCaptureSizeCount(const char16_t* name) override {
    return m_engine.device->Lumo_GetCaptureSizeCount(name);
  }
  int Lumo_GetCaptureSize(const char16_t* name, int index, int& width, int& height) override {
    return m_engine.device->Lumo_GetCaptureSize(name, index, width, height);
  }

  // LumoCodec
  int NumberOfCodecs() override { return m_engine.codec->NumberOfCodecs(); }
  int GetCodec(int index, LumoCodecRecord& record) override {
    return m_engine.codec->GetCodec(index, record);
  }
  int Lumo_SetSendCodec(int channel, const LumoCodecRecord& record) override {
    return Note(m_engine.codec->Lumo_SetSendCodec(channel, record),
                "SetSendCodec " + Channel(channel) + " " + std::to_string(record.bitRateKbps) + "k");
  }
  // Noted under the same word as the overload without a size; the size at the end tells them
  // apart, as in "SetSendCodec c1 300k 640x480".
  int Lumo_SetSendCodec(int channel, const LumoCodecRecord& record, int width, int height) override {
    return Note(m_engine.codec->Lumo_SetSendCodec(channel, record, width, height),
                "SetSendCodec " + Channel(channel) + " " + std::to_string(record.bitRateKbps) + "k " +
                    std::to_string(width) + "x" + std::to_string(height));
  }
  int Lumo_RequestKeyFrame(int channel, int interval, int reserved) override {
    return Note(m_engine.codec->Lumo_RequestKeyFrame(channel, interval, reserved),
                "RequestKeyFrame " + Channel(channel));
  }

  // LumoNetwork
  int Lumo_SetExternalTransport(int channel, Quarv_Transport* transport) override {
    return Note(m_engine.network->Lumo_SetExternalTransport(channel, transport),
                "SetExternalTransport " + Channel(channel) + (transport ? "" : " none"));
  }
  // Passed on without a line, so incoming samples do not show up between the noted calls.
  int Lumo_ReceiveMediaSampleEx(int channel, IMediaSampleEx* sample, int ps, int reserved) override {
    return m_engine.network->Lumo_ReceiveMediaSampleEx(channel, sample, ps, reserved);
  }

  // LumoVideoWindow
  int Lumo_SetLocalWindowRect(int channel, LumoWindow window, const LumoRect& rect) override {
    return Note(m_engine.window->Lumo_SetLocalWindowRect(channel, window, rect),
                "SetLocalWindowRect " + Channel(channel) + " " + Surface(window) + " " +
                    std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()));
  }
  int Lumo_SetRemoteWindowRect(int channel, const LumoRect& rect) override {
    return Note(m_engine.window->Lumo_SetRemoteWindowRect(channel, rect),
                "SetRemoteWindowRect " + Channel(channel) + " " + std::to_string(rect.Width()) + "x" +
                    std::to_string(rect.Height()));
  }

 private:
  // The entry is inserted before size is read, so the count includes it: channels 5, 9 and 5 again
  // give c1, c2 and c1. Names stay unique because entries are only ever cleared together; erasing
  // c1 alone would make the next new one a second c2. The mutex is not recursive, so do not call
  // this with it held.
  std::string Name(std::map<int, std::string>& names, const char* prefix, int number) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto [it, added] = names.try_emplace(number);
    if (added) it->second = prefix + std::to_string(names.size());
    return it->second;
  }
  // Runs after the engine has answered, so lines stand in the order in which calls finished, and
  // the lock is not held during an engine call. Only -1 is marked; any other answer leaves the
  // line as it is.
  int Note(int answer, std::string call) {
    if (answer == -1) call += " -1";
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(call));
    return answer;
  }

  // Set by Wrap and read without the lock, so Wrap must be done before other threads call in.
  COptrel::EngineInterfaces m_engine;
  std::mutex m_mutex;  // guards the three below
  std::vector<std::string> m_calls;
  std::map<int, std::string> m_channels;
  std::map<int, std::string> m_surfaces;
};

}  // namespace optrel::test
