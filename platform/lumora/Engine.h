#pragma once

// The engine object behind QuarvLumora and every interface: GetInterface
// hands out the same object, counting references. Channel numbers are never
// reused while the engine lives. Any thread.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "DeviceWatcher.h"
#include "LocalChannel.h"
#include "RemoteChannel.h"
#include "ScreenRecording.h"
#include "lumora/Lumora.h"

namespace lumora {

class Engine final : public QuarvLumora,
                     public LumoBase,
                     public LumoDevice,
                     public LumoPreProcess,
                     public LumoNetwork,
                     public LumoCodec,
                     public LumoVideoWindow,
                     public LumoSnapshot,
                     public LumoDynamicAdjustment,
                     public LumoFile,
                     public LumoTitleBanner,
                     public LumoScrnVideo,
                     public LumoRecorder,
                     public LumoHttpPush {
 public:
  Engine() = default;
  ~Engine() override;

  static Engine* Of(QuarvLumora* engine) { return static_cast<Engine*>(engine); }
  // One more reference for GetInterface; this, or null for a null engine.
  static Engine* Reference(QuarvLumora* engine);
  int References() const { return m_references.load(); }

  std::shared_ptr<LocalChannel> Local(int channel);
  std::shared_ptr<RemoteChannel> Remote(int channel);

  // Every interface's.
  int Release() override;

  // LumoBase
  int Init() override;
  int Terminate() override;
  int SetTraceLevel(int level) override;
  int GetEngineError() override;
  int Lumo_CreateLocalChannel(int& channel) override;
  int Lumo_CreateRemoteChannel(int& channel) override;
  int Lumo_DeleteChannel(int channel) override;
  int Lumo_DeleteRemoteChannel(int channel) override;
  int Lumo_ConstructLocalPlayout(int channel, bool renderType1, int reserved) override;
  int Lumo_DestructLocalPlayout(int channel) override;
  int Lumo_StartLocalPlayout(int channel, LumoWindow window) override;
  int Lumo_ConstructRemotePlayout(int channel, std::uint32_t format, bool renderType1, int reserved) override;
  int Lumo_DestructRemotePlayout(int channel) override;
  int Lumo_StartRemotePlayout(int channel, LumoWindow window) override;
  int Lumo_StopRemotePlayout(int channel) override;
  int Lumo_ConstructDeviceCapturing(int channel, int width, int height, int frameRate, int reserved) override;
  int Lumo_DestructDeviceCapturing(int channel) override;
  int Lumo_StartDeviceCapturing(int channel) override;
  int Lumo_StopDeviceCapturing(int channel) override;
  int Lumo_StartSend(int channel, bool toMobile) override;
  int Lumo_StopSend(int channel, bool toMobile) override;
  int Lumo_AddLocalPlayoutWindow(int channel, LumoWindow window) override;
  int Lumo_RemoveLocalPlayoutWindow(int channel, LumoWindow window) override;
  int Lumo_WindowMessage(int channel, LumoWindow window, int message, std::intptr_t first,
                         std::intptr_t second) override;

  // LumoDevice
  int NumberOfCaptureDevices() override;
  int GetCaptureDevice(int index, char16_t* name, int capacity) override;
  int Lumo_SetVideoDevice(int channel, const char16_t* name) override;
  int Lumo_SetDevChangeNotify(Quarv_VideoDevChange* receiver) override;
  int Lumo_GetCaptureSizeCount(const char16_t* name) override;
  int Lumo_GetCaptureSize(const char16_t* name, int index, int& width, int& height) override;

  // LumoPreProcess
  int NumberOfFilters() override;
  int GetFilterName(int index, char16_t* name, int capacity) override;
  int Lumo_EnableFilterByName(int channel, const char16_t* name) override;
  int Lumo_EnableFilter(int channel, int index) override;
  int Lumo_DisableFilter(int channel, int index) override;

  // LumoNetwork
  int Lumo_SetExternalTransport(int channel, Quarv_Transport* transport) override;
  int Lumo_ReceiveMediaSampleEx(int channel, IMediaSampleEx* sample, int ps, int reserved) override;

  // LumoCodec
  int NumberOfCodecs() override;
  int GetCodec(int index, LumoCodecRecord& record) override;
  int Lumo_SetSendCodec(int channel, const LumoCodecRecord& record) override;
  int Lumo_SetSendCodec(int channel, const LumoCodecRecord& record, int width, int height) override;
  int Lumo_RequestKeyFrame(int channel, int interval, int reserved) override;

  // LumoVideoWindow
  int Lumo_SetLocalWindowRect(int channel, LumoWindow window, const LumoRect& rect) override;
  int Lumo_SetRemoteWindowRect(int channel, const LumoRect& rect) override;

  // LumoSnapshot
  int Lumo_GetLocalSnapshot(int channel, const unsigned char*& data, int& length, int reserved) override;
  int Lumo_GetRemoteSnapshot(int channel, const unsigned char*& data, int& length) override;

  // LumoFile
  int ConstructFileCapturing(int channel, const char16_t* path, int width, int height, int frameRate,
                             int loop, int reserved, Quarv_FileAuioOutputStream* audio) override;
  int DestructFileCapturing(int channel) override;
  int StartFileCapturing(int channel) override;
  int StopFileCapturing(int channel) override;
  int GetPlayingFileInfo(int channel, std::uint8_t& hasVideo, std::uint8_t& hasAudio) override;
  int GetFileDuration(int channel, std::int64_t& duration) override;
  int SetFilePosition(int channel, std::int64_t percent) override;
  int GetFilePosition(int channel, std::int64_t& position) override;

  // LumoTitleBanner: the title texts of a local channel.
  int ShowCaption(int channel, const TitleBannerInfo* info) override;
  int ShowBanner(int channel, const TitleBannerInfo* info) override;
  int HideCaption(int channel) override;
  int HideBanner(int channel) override;
  // LumoScrnVideo: a local channel's capture of the X screen.
  int ConfigureCapture(int channel, const ScreenCaptureParams* params) override;
  int EndCapture(int channel) override;
  int BeginCapture(int channel) override;
  int HaltCapture(int channel) override;
  int SetCaptureProcess(int channel, int processId) override;
  // LumoRecorder and LumoHttpPush: the screen with pushed sound into an MP4
  // file of the recording folder, or live to an rtmp URL.
  int InitRecorder(Lumo_RecorderObserver* observer) override;
  int UninitRecorder(int reserved) override;
  int SetRecordingDirectory(const char16_t* folder) override;
  int PushAudioSamples(const void* samples, int bytes) override;
  int StartRecording(const ScreenCaptureParams* params, int reserved1, int reserved2) override;
  int FinishRecording() override;
  int StartRecordingWithAudio(const ScreenCaptureParams* params, int reserved1, int reserved2) override;
  int FinishRecordingWithAudio() override;
  int StopPush() override;
  int PushAudioSamples(const void* samples, int bytes, int channels) override;
  int StartPush(const ScreenCaptureParams* params, int reserved1, const char16_t* url, int reserved2,
                int reserved3, int reserved4) override;

 private:
  // -1 with error as the engine's last error; 0 for kLumoErrorNone.
  int Answer(int error);
  // False (with the error set) when a test armed a failure for operation.
  bool Enter(const char* operation);
  int NotSupported(const char* operation);
  // Terminate's work.
  int Shutdown();
  // The camera of a listed name, found in a fresh list.
  std::optional<Camera> FindCamera(const char16_t* name);
  int CreateChannel(int& channel, bool local);
  // Under m_recordMutex: a recording of the screen into the folder, with
  // sound or without.
  int StartFileRecording(const ScreenCaptureParams* params, bool withAudio);
  int FinishFileRecording();
  template <typename F>
  int WithLocal(const char* operation, int channel, F&& f);
  template <typename F>
  int WithRemote(const char* operation, int channel, F&& f);

  std::atomic<int> m_references{0};
  std::atomic<int> m_lastError{kLumoErrorNone};

  std::mutex m_mutex;  // guards the channels and the state below
  bool m_initialised = false;
  int m_nextChannel = 0;
  std::map<int, std::shared_ptr<LocalChannel>> m_local;
  std::map<int, std::shared_ptr<RemoteChannel>> m_remote;

  std::mutex m_devicesMutex;  // guards the list GetCaptureDevice reads
  std::vector<Camera> m_devices;

  // The recorder's and the push's; the recording threads take none of the
  // engine's locks, so Finish may wait for them under this one.
  std::mutex m_recordMutex;  // guards the five below
  Lumo_RecorderObserver* m_recordObserver = nullptr;
  std::string m_recordFolder;
  std::unique_ptr<ScreenRecording> m_recording;
  bool m_recordingWithAudio = false;
  std::unique_ptr<ScreenRecording> m_push;

  DeviceWatcher m_watcher;
};

}  // namespace lumora
