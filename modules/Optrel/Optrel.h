#pragma once

// Optrel: the video module. One object, COptrel, drives the video engine
// (Lumora) for the whole client: the camera list the GUI and the other
// modules read, its changes when cameras come and go, the video settings
// kept in the configuration, and (as it grows) capture, sending,
// receiving and showing video, the media-file source, recording and the
// camera controls.
//
// Threads:
// - Core pool 0 runs the handlers of posted requests; the requests other
//   modules send synchronously (122 to 134, 139 to 144) run on the sender's
//   thread; 192 runs on the NAT pool (11), where the NAT module posts it.
//   Handlers never call the engine for work that needs the video thread:
//   they push tasks.
// - The video thread (VideoThread) sets the engine up, runs every task and
//   once a second posts the bit-rate reports (20513, forced to pool 10) and,
//   while a media file plays, its position (20512).
// - The engine's device thread calls the device-change receiver; its
//   capture threads call the file-audio sink.
// Every table has its own lock, held only for lookups and changes, never
// while a task runs. Lock order: the device-name lock, then the settings
// store's lock or the task queue's.
//
// Life: RegisterMessages builds the settings store, registers the bases'
// handlers and the message table (one HandlerTable), the worker pool and its
// one-second timer, core pool 10 and starts the video thread, which makes
// the engine. OnUninitialize removes the handlers, stops the video thread
// (every task still waiting completes as failed), stops sending, frees the
// media-file source, deletes the engine, core pool 10 and the timer, and
// ends the media connections.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "BaseController.h"
#include "FileSrcMgr.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "P2PNetController.h"
#include "TrafficStats.h"
#include "VideoSettings.h"
#include "VideoThread.h"
#include "base/ThreadPool.h"
#include "base/Timer.h"
#include "hubrix/BusArgs.h"
#include "lumora/Lumora.h"

namespace optrel {

// The device name of the media-file source.
inline constexpr const char* kFileSourceName = "9999";

// A device id: the owner's user id in decimal, ":" and the device name.
std::string MakeDeviceId(std::int64_t owner, const std::string& name);
// The text after the first ":" of a device id (all of it without one).
std::string DeviceNameOf(const std::string& deviceId);

// Copies text into a caller's buffer (a bytes item): at most its size less
// one bytes, and a terminating zero. Nothing for a buffer of no size.
void CopyToBuffer(const std::string& text, hubrix::Bytes buffer);

// One camera of the device list, as the event 20501 describes it.
struct ListedDevice {
  std::string name;
  CaptureSettings settings;
};
// The media-file source, when one plays.
struct ListedFileSource {
  bool running = false;
  std::string path;
};
// The device list of event 20501: the root "xml" with "defaultid" and one
// "video" element per camera, and one for a playing media-file source.
std::string BuildDeviceListXml(std::int64_t ownId, const std::vector<ListedDevice>& devices,
                               const ListedFileSource& file, const std::string& defaultCam);
// The default device's name: the stored one when it is there (or "9999"
// while a file plays); else the first camera's when a default is set at
// all; else empty.
std::string ChooseDefaultDevice(const std::vector<std::string>& names, bool fileRunning,
                                const std::string& defaultCam);

}  // namespace optrel

class COptrel : public BaseController, public CP2PNetController, public CGlobalController {
 public:
  // The NAT module's answers for the video module carry this filter.
  static constexpr int kVideoMediaType = 1;
  // The core pool of the bit-rate reports.
  static constexpr int kRatePool = 10;
  // Buffers of the engine's names, in characters.
  static constexpr int kDeviceNameBuffer = 1024;
  static constexpr int kFilterNameBuffer = 128;

  COptrel();
  ~COptrel() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;
  bool RegisterMessages() override;
  void OnUninitialize() override;

  // CGlobalController hooks (pool 0).
  void onLoginSuccess() override;
  void onSignalDisConnect() override;
  void onGetMediaConfig() override;

  // The device list and the settings (pool 0; 127 on its sender's thread).
  int GetDefaultVideoDevices(std::string* deviceId);
  int GetVideoDev(std::int32_t customData);
  int SetDefaultVideoDevIndex(const char* deviceId);
  int EnableVideoDev(const char* deviceId, std::int32_t inUse);
  // No effect.
  int TestVideoCam(std::int32_t, std::int32_t) { return 0; }
  int TestVideoCamClose(std::int32_t, std::int32_t) { return 0; }
  int SetScreenCapture(std::int32_t) { return 0; }

  // Answers of the requests other modules send synchronously.
  int FileSrcGetName(hubrix::Bytes buffer);
  int GetAddress(char* natIp, std::int32_t* natPort, char* localIp, std::int32_t* listenPort);
  int GetP2PMediaID(const char* deviceId, std::int64_t userId, hubrix::Bytes buffer);
  // Pool 11: the NAT module's answer.
  int OnGetAddress(const char* natIp, std::int32_t natPort, const char* localIp, std::int32_t listenPort);

  // The requests of the features still to come: each logs once that it is
  // not there yet (OptrelPending.cpp).
  int CreateVideoChannel(const char* mediaId, CONNECTIONINFO* info);
  int SendVideoMixerCtrlMsg(const char* mediaId, hubrix::Bytes data);
  int CloseVideoChannel(const char* mediaId);
  int StartSendVideoData(const char* mediaId);
  int StopSendVideoData(const char* mediaId);
  int SetVideoHwnd(std::int64_t userId, const char* deviceId, std::int32_t window, bool show);
  int CloseVideoHwnd(std::int64_t userId, const char* deviceId, std::int32_t window);
  int GetDevSizeFormats(const char* deviceId);
  int SetCapParam(const char* deviceId, std::int32_t width, std::int32_t height, std::int32_t frameRate,
                  std::int32_t bitRate);
  int SetCapParamFromOther(const char* deviceId, const char* parameters);
  int FileSrcStart(const char* path);
  int FileSrcPause();
  int FileSrcResume();
  int FileSrcStop();
  int FileSrcSeek(std::int64_t position);
  int FileSrcMicMix(std::int32_t mix);
  int SetRenderType(std::int32_t customData, std::int32_t renderType);
  int SetDefaultRenderType(std::int32_t renderType);
  int EnableText(const char* deviceId, std::int32_t type, const char* text, const char* parameters);
  int DisableText(const char* deviceId, std::int32_t type);
  int GetTextDefaultSettings(const char* deviceId, std::int32_t type);
  int GetTextSettings(const char* deviceId, std::int32_t type);
  int OnMixedPCM(hubrix::Bytes samples);
  int SetRecSetting(const char* settings);
  int GetRecSetting();
  int StartRecord();
  int StopRecord();
  int StartSendRTMP(const char* url);
  int StopSendRTMP();
  int SetCamCtrlType(const char* deviceId, std::int32_t camType, std::int32_t comm);
  int GetCamCtrl(const char* deviceId);
  int GetCamCtrlCmds(std::int32_t camType);
  int SendCamCmd(const char* deviceId, std::int32_t command, std::int32_t parameter);
  int SetCamPreset(const char* deviceId, std::int32_t number, const char* preset);
  int EnableRemotePtz(const char* deviceId, std::int32_t enable);
  int WindowSnapshot(std::int32_t customData, const char* fileName);
  int GetScreenCapDevName(hubrix::Bytes buffer);
  int CreateScreenCapture(std::int32_t processId, std::int32_t display);
  int CloseScreenCapture();
  int SetScreenCaptureLevel(std::int32_t level);
  int SetScreenCapturePID(std::int32_t processId);
  int SendCtrlMsg(const char* deviceId, const char* data);
  int setPreprocess(std::int32_t customData, const char* filter, std::int32_t value);

  // The media channels' hooks: the video connections come with the receive
  // path; until then no channel opens.
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void vGetReleaseData(const std::string& sMediaID, std::string& out) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;

  // The engine's device thread: a camera came (true) or went.
  void OnDeviceChange(bool arrived, const std::string& name);

  // Tests, before RegisterMessages: the report's clock and the documents
  // folder (the default recording folder's parent).
  void SetReportClockForTest(optrel::ReportClock* clock) { m_reportClock = clock; }
  void SetDocumentsFolderForTest(std::string folder) { m_documentsFolder = std::move(folder); }
  // Tests: the pieces.
  optrel::VideoThread& Thread() { return *m_thread; }
  optrel::TrafficStats& Stats() { return m_stats; }
  optrel::CVideoSettings* Settings() { return m_settings.get(); }
  optrel::FileSrcMgr* FileSource() { return m_fileSource.get(); }
  QuarvLumora* Engine() { return m_engine; }
  std::vector<std::string> DeviceNames();

 private:
  class ThreadSteps;
  class DevChangeReceiver;

  // The video thread.
  void SetUpEngine();
  void Report();
  void RunTask(optrel::VideoTask& task);
  void RefreshDevNames();
  // Task 20: posts the device list as eventId with the custom data.
  void PostDeviceList(int eventId, std::uint32_t customData);
  void PushDeviceList(std::uint32_t customData = 0);
  // The worker, once a second: the pending remote views grow older (the
  // receive path keeps them).
  void AgePendingViews();
  // Logs once per name that a request still to come is not there yet.
  int Pending(const char* name);
  void ReleaseEngine();

  Fundara::HandlerTable m_handlers;
  bool m_registered = false;
  std::string m_documentsFolder;
  optrel::ReportClock* m_reportClock = nullptr;

  // In the order they depend on each other; OnUninitialize takes them down
  // in reverse.
  std::unique_ptr<optrel::CVideoSettings> m_settings;
  optrel::TrafficStats m_stats;
  std::unique_ptr<Fundara::ThreadPool> m_pool;
  std::unique_ptr<Fundara::Timer> m_timer;
  int m_ageingEntry = -1;
  std::unique_ptr<DevChangeReceiver> m_devChange;

  // The engine and the interfaces the module holds: made on the video
  // thread, released by OnUninitialize after it ended.
  QuarvLumora* m_engine = nullptr;
  LumoBase* m_base = nullptr;
  LumoDevice* m_device = nullptr;
  LumoVideoWindow* m_window = nullptr;
  LumoFile* m_file = nullptr;
  LumoPreProcess* m_preProcess = nullptr;
  LumoDynamicAdjustment* m_adjustment = nullptr;
  std::vector<std::string> m_filterNames;  // the video thread's
  std::unique_ptr<optrel::FileSrcMgr> m_fileSource;

  std::mutex m_deviceMutex;  // the device-name lock: guards m_deviceNames
  std::vector<std::string> m_deviceNames;

  // Local capture channel -> its device id (filled once captures exist).
  std::mutex m_captureMutex;
  std::map<int, std::string> m_captureChannels;

  std::mutex m_pendingMutex;  // guards m_pendingLogged
  std::set<std::string> m_pendingLogged;

  std::unique_ptr<optrel::SteadyReportClock> m_steadyClock;
  std::unique_ptr<ThreadSteps> m_steps;
  std::unique_ptr<optrel::VideoThread> m_thread;  // last: stopped first
};
