#pragma once

// Optrel: the video module. One object, COptrel, drives the video engine
// (Lumora) for the whole client: the camera list the GUI and the other
// modules read, its changes when cameras come and go, the video settings
// kept in the configuration, local capture shown in any number of views and
// encoded once for every connection that takes it, each connection paced on
// its own (VideoPacelo), and (as it grows) receiving and showing remote
// video, the media-file source, recording and the camera controls.
//
// Capture and playout references (the video thread's tasks 0 and 1): a
// device's capture starts with its first open request (a view, or a
// receiver through 124) and stops with the last close; its local preview
// runs while a view shows it; its sending runs while a receiver takes it.
// A view is the GUI's 32-bit view id; the module draws into a render
// surface of its own for each view (vidsurface), attached to the view when
// the view is a live host and left unattached otherwise, and tells the GUI
// the surface's id (20508).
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
// - The engine's capture threads call the transport (CMyTrans) with every
//   encoded packet: it takes the capture map's, the render table's, the
//   key-frame flags' and the media map's locks one after the other, never
//   two at once; under the media map's lock it pushes into each
//   connection's flow controller (the controllers' map lock, each one's
//   send lock, then the connection's own, come after it). The network
//   library's I/O threads report writes (vOnWriteDataOK) under the
//   controllers' map lock alone, so that a write report never waits for a
//   packet's hand-over to the other connections.
// Every table has its own lock, held only for lookups and changes, never
// while a task runs or the engine is called. Lock order: the device-name
// lock, then the settings store's lock or the task queue's.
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
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "BaseController.h"
#include "CMyTrans.h"
#include "CamPtz.h"
#include "ConnectionIDs.h"
#include "FileSrcMgr.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "P2PNetController.h"
#include "Recorder.h"
#include "ScreenVideoSource.h"
#include "TitleBannerParams.h"
#include "TrafficStats.h"
#include "VideoPacelo.h"
#include "VideoSettings.h"
#include "VideoTables.h"
#include "VideoThread.h"
#include "base/ThreadPool.h"
#include "base/Timer.h"
#include "hubrix/BusArgs.h"
#include "lumora/Lumora.h"
#include "util/RateLimitedLog.h"

namespace optrel {

// The device name of the media-file source.
inline constexpr const char* kFileSourceName = "9999";
// A device id whose name holds this is the screen capture.
inline constexpr const char* kScreenCaptureName = "screencapture";

// A device id: the owner's user id in decimal, ":" and the device name.
std::string MakeDeviceId(std::int64_t owner, const std::string& name);
// The text after the first ":" of a device id (all of it without one).
std::string DeviceNameOf(const std::string& deviceId);

// The owner of a device or media id: the decimal number before its first
// ":" (0 without one, or when it is not a number).
std::int64_t OwnerOf(const std::string& id);
// A media id is at most this long.
inline constexpr std::size_t kMaxMediaIdLength = 1023;
// The media id of a device's video for a user: "<device>#<user>".
std::string MakeMediaId(const std::string& deviceId, std::int64_t userId);

// Another member's camera command (the XML of a control message of type 2).
struct RemotePtzCommand {
  int command = 0;
  int parameter = 0;
};
std::string PtzCommandXml(int command, int parameter);
// nullopt with the reason for a text that does not parse or lacks either
// number: it is another member's input.
std::optional<RemotePtzCommand> ReadPtzCommandXml(const std::string& xml, std::string& error);
// The presets report (20519) of a device's settings.
std::string PresetsXml(const CaptureSettings& settings);

// The control messages the module sends on a device's connection to its
// owner: a key-frame request (for a device or media id) and the
// application-sharing view's control data (for a device id).
std::string KeyFrameRequest(const std::string& id);
std::string ControlDataMessage(const std::string& deviceId, const std::string& data);

// Another member's capture setting for an own device (129): the root
// element's "w", "h", "fps" and "bps", each a decimal integer within its
// limits; an attribute left out keeps the value the caller put in.
inline constexpr int kMaxRemoteSide = 4096;
inline constexpr int kMaxRemoteFrameRate = 60;
inline constexpr int kMaxRemoteBitRate = 20000;  // kbit/s
struct RemoteVideoSetting {
  int width = 0;
  int height = 0;
  int frameRate = 0;
  int bitRate = 0;
};
// False with the reason for a text that is not XML or a value out of its
// limits (setting then partly read).
bool ReadRemoteVideoSetting(const char* xml, RemoteVideoSetting& setting, std::string& error);

// Writes bytes to path through a temporary file in its folder, renamed
// into place once whole: a reader never sees half a file, and a failure
// leaves none.
bool WriteWholeFile(const std::string& path, const unsigned char* data, int length);

// Copies text into a caller's buffer (a bytes item): at most its size less
// one bytes, and a terminating zero. Nothing for a buffer of no size.
void CopyToBuffer(const std::string& text, hubrix::Bytes buffer);

// The recording settings: 20516's XML (the root "xml" with "recpath",
// "rtmpurl", "rectype", "recfps", "recbps", "recdisplay") and 10527's
// reader, which takes every value but "rectype" (always kRecTypeStored;
// numbers left out count 0); nullopt with the reason for a text that does
// not parse.
inline constexpr int kRecTypeStored = 5;
std::string RecSettingsXml(const RecParams& params);
std::optional<RecParams> ReadRecSettingsXml(const char* xml, std::string& error);
// The push's frame rate for the recording frame rate.
int RtmpFrameRate(int recFps);
// The screen records of a local recording and of a push: the whole chosen
// display at the settings' rates (a push's bit rate in kbit/s, its size set).
ScreenCaptureParams RecordingRecord(const RecParams& params, const ScreenDisplayChoice& display);
ScreenCaptureParams PushRecord(const RecParams& params, const ScreenDisplayChoice& display);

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
// The size list of event 20509: the root "xml" with "devid",
// "selectedindex" (the last listed size equal to the stored one, else 0),
// "fps" and "bps", and a "sizelist" of "size" elements in the list's order.
std::string BuildSizeListXml(const std::string& deviceId, const std::vector<std::pair<int, int>>& sizes,
                             const CaptureSettings& settings);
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
  // A capture is at least this big (a smaller size list entry or stored
  // size gives way to it), and so is a mobile receiver's stream.
  static constexpr int kMinCaptureWidth = 320;
  static constexpr int kMinCaptureHeight = 240;
  // A view's render surface starts at this size (unattached).
  static constexpr int kRenderWindowWidth = 320;
  static constexpr int kRenderWindowHeight = 240;
  // Sizes a camera offers below this width are not listed.
  static constexpr int kMinListedWidth = 320;
  // The codec the send takes: H.264.
  static constexpr int kSendCodecType = kLumoCodecH264;
  // Failure codes of 20522: the local channel, the camera, building and
  // starting the capture.
  enum CaptureError : int {
    kErrorCreateChannel = 1,
    kErrorSelectCamera = 2,
    kErrorConstructCapture = 3,
    kErrorStartCapture = 4,
  };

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

  // Sending (124, 125; pool 0): the first 124 of a media id opens its
  // device for sending (task 0), its last 125 closes it (task 1).
  int StartSendVideoData(const char* mediaId);
  int StopSendVideoData(const char* mediaId);
  // Showing a device in a view (133, 134; pool 0). For an own device: task
  // 0 (with show false the capture runs and nothing is shown) and task 1.
  // User id 0 is never the own user.
  int SetVideoHwnd(std::int64_t userId, const char* deviceId, std::int32_t window, bool show);
  int CloseVideoHwnd(std::int64_t userId, const char* deviceId, std::int32_t window);

  // Capture parameters and filters (OptrelParams.cpp; pool 0): the size
  // list (task 9, answered by 20509), a new capture size and rate (task 10,
  // waited for) and a filter on the channel a view shows (task 31).
  int GetDevSizeFormats(const char* deviceId);
  int SetCapParam(const char* deviceId, std::int32_t width, std::int32_t height, std::int32_t frameRate,
                  std::int32_t bitRate);
  int setPreprocess(std::int32_t customData, const char* filter, std::int32_t value);

  // The media-file source (OptrelFileSrc.cpp; pool 0): each waits until
  // the video thread ran its task (11 to 16). A seek is in seconds.
  int FileSrcStart(const char* path);
  int FileSrcPause();
  int FileSrcResume();
  int FileSrcStop();
  int FileSrcSeek(std::int64_t position);
  int FileSrcMicMix(std::int32_t mix);

  // Title texts of the own cameras (OptrelTitles.cpp; pool 0): shown,
  // hidden, reset to the default style and reported (20515); kept in
  // VidText.cfg. Only a camera with a capture channel shows one.
  int EnableText(const char* deviceId, std::int32_t type, const char* text, const char* parameters);
  int DisableText(const char* deviceId, std::int32_t type);
  int GetTextDefaultSettings(const char* deviceId, std::int32_t type);
  int GetTextSettings(const char* deviceId, std::int32_t type);
  // The video thread, after a camera's capture channel started: the stored
  // overlay of the type shows again when it is enabled.
  void ApplyStoredBanner(const std::string& deviceId, int type);
  optrel::TitleBannerParams* Titles() { return m_titles.get(); }

  // Local recording and the RTMP push (OptrelRecord.cpp; pool 0): the
  // recording settings reported (10526, 20516) and stored (10527), a local
  // recording started and stopped (10528, 10529: tasks 21, 22) and a push
  // (136 with its address, 137: tasks 26, 27); the audio module's mixed
  // sound (131, on its thread) goes to the recorder.
  int OnMixedPCM(hubrix::Bytes samples);
  int SetRecSetting(const char* settings);
  int GetRecSetting();
  int StartRecord();
  int StopRecord();
  int StartSendRTMP(const char* url);
  int StopSendRTMP();
  // Null until the video thread set the engine up.
  optrel::Recorder* RecorderForTest() { return m_recorder.get(); }

  // Screen sharing (OptrelScreen.cpp; on the senders' threads): the screen
  // device's id (139, at most the buffer's size less one characters), its
  // region on a display (140: 0 the primary, else the first other monitor),
  // its capture stopped (142), its sharing level (143, task 30) and the
  // process whose windows it shares (144, while it captures).
  int GetScreenCapDevName(hubrix::Bytes buffer);
  int CreateScreenCapture(std::int32_t processId, std::int32_t display);
  int CloseScreenCapture();
  int SetScreenCaptureLevel(std::int32_t level);
  int SetScreenCapturePID(std::int32_t processId);
  optrel::ScreenVideoSource& ScreenSource() { return m_screenSource; }
  // My user id, ":" and "screencapture".
  std::string ScreenDeviceId();

  // Camera controls (OptrelCamCtrl.cpp; pool 0): a PTZ camera model and
  // serial port per own device (10530, answered by 20521), its presets and
  // remote-control permission (10531, 10534, 10535, reported by 20519), the
  // commands a model offers (10532, 20520), a command to an own camera or,
  // as a control message of type 2, to another member's (10533). Another
  // member's command (PtzCmdFromOther, network threads) moves an own camera
  // only while its owner allows remote control.
  int SetCamCtrlType(const char* deviceId, std::int32_t camType, std::int32_t comm);
  int GetCamCtrl(const char* deviceId);
  int GetCamCtrlCmds(std::int32_t camType);
  int SendCamCmd(const char* deviceId, std::int32_t command, std::int32_t parameter);
  int SetCamPreset(const char* deviceId, std::int32_t number, const char* preset);
  int EnableRemotePtz(const char* deviceId, std::int32_t enable);
  void PtzCmdFromOther(const std::string& deviceId, const std::string& xml);
  optrel::CamPtz* CamControls() { return m_camPtz.get(); }

  // Video connections (OptrelRemote.cpp). 122, 123 and 126 run on their
  // sender's thread (pool 0). A 122 adds one use of the media id's
  // connection and opens it when it is the first; a 126 takes one and
  // closes it at the last. A connection the network drops keeps its uses
  // and its views and is reopened through the relay.
  int CreateVideoChannel(const char* mediaId, CONNECTIONINFO* info);
  int SendVideoMixerCtrlMsg(const char* mediaId, hubrix::Bytes data);
  int CloseVideoChannel(const char* mediaId);
  // A remote device shown in a view (133 and 134 for another user's device).
  int addRemoteRender(const std::string& deviceId, optrel::ViewId view);
  void delRemoteRender(const std::string& deviceId, optrel::ViewId view);
  // Another member's capture setting for an own device (129, pool 0).
  int SetCapParamFromOther(const char* deviceId, const char* parameters);
  // Control data of the application-sharing view for a device's owner
  // (10539, pool 0), and its arrival (20526).
  int SendCtrlMsg(const char* deviceId, const char* data);
  void OnVideoControlData(const std::string& deviceId, const std::string& data);
  // Any thread: asks the owner of a remote device (or media id) for a key
  // frame on its connection. Nothing for an own device or owner 0.
  void RequestKeyFrameFrom(const std::string& id);
  // A control message that arrived for one of the own devices (any
  // thread); one that does not parse is dropped.
  void OnCtrlMsg(const char* data, int length);
  // A video packet of a remote device (the connection's I/O thread).
  void onRcvVideoData(CMediaProxy* pProxy, const char* data, int length);
  // The view's remote channel, made by the video thread when it has none
  // (the I/O thread waits); -1 when none can be made or the view goes.
  int GetOrCreateRemoteChannel(optrel::ViewId view, std::uint32_t format, const std::string& mediaId);
  // Snapshots and render types (10536, 10538, 10521; pool 0). 10536 and
  // 10521 wait until the video thread ran their task.
  int WindowSnapshot(std::int32_t customData, const char* fileName);
  int SetDefaultRenderType(std::int32_t renderType);
  int SetRenderType(std::int32_t customData, std::int32_t renderType);
  // The video thread: every playout rebuilt with render type 1, or with
  // the default again (restore), for the recorder.
  void ApplyRenderTypeToAll(bool restore);

  // What the receive path counted, for tests and the log.
  struct ReceiveCounters {
    std::int64_t packets = 0;     // video packets taken
    std::int64_t malformed = 0;   // dropped by the header checks
    std::int64_t lost = 0;        // sequence breaks ("data lost in network")
    std::int64_t badControl = 0;  // control messages that did not parse
  };
  ReceiveCounters GetReceiveCounters() const;

  // The engine's capture thread (CMyTrans): one encoded packet of a local
  // capture channel goes to the channel's connections, counts for the
  // views that show the channel and serves its key-frame flag.
  void OnEncodedPacket(int channel, IMediaSampleEx& sample, std::uint32_t format);
  // Hands the packet (length: header and payload) to every connected
  // connection recorded for the channel's device, each with its own
  // sequence byte; the length.
  virtual int SendToConnections(int channel, const VideoPacket& packet, int length);
  // The channel's next sent packet asks for a key frame (task 18).
  void SetKeyFramePending(int channel, bool pending) { m_keyFrames.Set(channel, pending); }
  // The first H.264 record of the engine's codec list: 0, or -1 without one.
  static int GetSendCodec(LumoCodec* codec, LumoCodecRecord& record);

  // The media channels' hooks. Every video connection gets a flow
  // controller when it is made and loses it when it is released; an open
  // connection takes kSendLimit bytes waiting and learns its media id. The
  // connection requests (122, 126) and the receive path come next.
  CMediaProxy* CreateMediaProxy(bool bUseFilter) override;
  CP2PProxy* CreateP2PProxy(IOHandle* handle) override;
  void vOnWriteDataOK(CMediaProxy* pProxy, const char* data, int length) override;
  void vReleaseConnection(CMediaProxy* pProxy) override;
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void vGetReleaseData(const std::string& sMediaID, std::string& out) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;
  void vOnRecvNetMsgData(CMediaProxy* pProxy, const char* data, int length) override;
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;

  // The engine's device thread: a camera came (true) or went.
  void OnDeviceChange(bool arrived, const std::string& name);

  // The engine's interfaces that capture, showing and sending call.
  struct EngineInterfaces {
    LumoBase* base = nullptr;
    LumoDevice* device = nullptr;
    LumoVideoWindow* window = nullptr;
    LumoCodec* codec = nullptr;
    LumoNetwork* network = nullptr;
  };

  // Tests, before RegisterMessages: the report's clock, the documents
  // folder (the default recording folder's parent), and a step that may
  // put its own interfaces in front of the engine's once they are got
  // (each forwards to the one it replaces, Release included).
  void SetReportClockForTest(optrel::ReportClock* clock) { m_reportClock = clock; }
  void SetDocumentsFolderForTest(std::string folder) { m_documentsFolder = std::move(folder); }
  // Tests: the folder of CamCtrl.xml (with its "/") and the serial ports'
  // device pattern, in place of the module's folder and the setting.
  void SetCamCtrlForTest(std::string folder, std::string portPattern) {
    m_camCtrlFolder = std::move(folder);
    m_portPattern = std::move(portPattern);
  }
  void SetEngineWrapForTest(std::function<void(EngineInterfaces&)> wrap) { m_engineWrap = std::move(wrap); }
  // Tests: sees every task the video thread runs, before it runs (on the
  // video thread); set before RegisterMessages.
  void SetTaskObserverForTest(std::function<void(const optrel::VideoTask&)> observer) {
    m_taskObserver = std::move(observer);
  }
  optrel::PendingViews& PendingRemoteViews() { return m_pendingViews; }
  // The ageing step the worker runs once a second.
  void AgePendingViewsForTest() { AgePendingViews(); }
  // A media id's uses (122 less 126); 0 when unknown.
  int ChannelRefs(const std::string& mediaId);
  // The views listed for a media id's connection; none without one.
  std::optional<optrel::VideoPacelo::RemoteViews> RemoteViewsOf(const std::string& mediaId);
  // Tests: the pieces.
  optrel::VideoThread& Thread() { return *m_thread; }
  optrel::TrafficStats& Stats() { return m_stats; }
  optrel::CVideoSettings* Settings() { return m_settings.get(); }
  optrel::FileSrcMgr* FileSource() { return m_fileSource.get(); }
  optrel::ConnectionIDs& Connections() { return m_connectionIds; }
  optrel::CaptureChannelMap& Captures() { return m_captures; }
  optrel::RenderTable& Renders() { return m_renders; }
  optrel::CMyTrans& Transport() { return *m_transport; }
  QuarvLumora* Engine() { return m_engine; }
  std::vector<std::string> DeviceNames();
  // The flow controller's counters of a media id's connection; none
  // without a connection. DrainPaceloForTest empties its queue.
  std::optional<optrel::VideoPacelo::Counters> PaceloCounters(const std::string& mediaId);
  std::pair<std::int64_t, std::int64_t> DrainPaceloForTest(const std::string& mediaId);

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

  // Pool 0: the last 125 of a media id.
  void StopLocalCapture(const std::string& mediaId);

  // The video thread's task executors (OptrelTasks.cpp).
  void CallCapStart(const std::string& id, optrel::ViewId view, bool show);
  void CallCapStop(const std::string& id, optrel::ViewId view);
  void CallAddRemote(optrel::ViewId view, std::uint32_t format, int captureChannel,
                     const std::string& mediaId);
  void RemoveRemoteView(optrel::ViewId view);
  void LayoutRenderWindow(int remoteChannel, int captureChannel, optrel::ViewId view, LumoWindow window);
  void ReportVideoWindowSet(const std::string& deviceId, optrel::ViewId view);
  void StopDeviceVideo(const std::string& name);
  // Their helpers, on the video thread.
  LumoWindow GetRenderWindow(optrel::ViewId view);
  void DestroyRenderWindow(optrel::ViewId view);
  // Removes the view's entry, its statistics and its remote playout; its
  // render window is the caller's to destroy (after its playout let it go).
  std::optional<optrel::RenderEntry> TakeRenderEntry(optrel::ViewId view);
  // delRenderCh: the same, and the render window goes.
  void DelRenderCh(optrel::ViewId view);
  int EffectiveRenderType() const;
  // Remote views, control messages, snapshots and render types
  // (OptrelRemote.cpp), on the video thread.
  void CallReconstructRemote(optrel::ViewId view, int channel, std::uint32_t format,
                             const std::string& mediaId);
  void ProduceKeyFrame(int channel);
  void CallWindowSnapshot(optrel::ViewId view, const std::string& fileName);
  void SetViewRenderType(optrel::ViewId view, int renderType);
  // Rebuilds the capture channel's local playout with the render type for
  // every view that shows it.
  void RebuildLocalPlayout(int captureChannel, int renderType);
  // Rebuilds a remote view's playout; false when the engine refused it.
  bool RebuildRemotePlayout(optrel::ViewId view, const optrel::RenderEntry& entry, int renderType);
  // Opens the media id's channel; a new use counts when countUse.
  bool OpenVideoChannel(const std::string& mediaId, const CONNECTIONINFO& info, bool countUse);
  // The sizes the camera offers (kMinListedWidth and wider), asked for once.
  const std::vector<std::pair<int, int>>& SizeList(const std::string& name);

  // Title texts (OptrelTitles.cpp): an overlay drawn on a capture channel
  // (any thread), and the report 20515.
  void ShowOverlay(int channel, int type, const optrel::TitleOverlay& overlay);
  void PostTextSettings(const std::string& deviceId, int type, const std::string& text, bool enabled,
                        const std::string& parametersXml);

  // Capture parameters and filters (OptrelParams.cpp), on the video thread.
  // CallSetCapParam (tasks 10 and 17) gives the device a new capture
  // channel with the size and rate and moves the views and the sending of
  // the old one to it; a failing engine step leaves the views hidden and
  // the device without capture.
  void CallGetDevSizeFormats(const std::string& deviceId);
  void CallSetCapParam(const std::string& deviceId, int width, int height, int frameRate, int bitRate);
  void SetPreprocessFilter(optrel::ViewId view, const std::string& filter, int value);
  // The filters the settings have on for a camera, switched on for channel.
  void ApplyStoredFilters(int channel, const optrel::CaptureSettings& settings);

  // The media-file source's tasks (OptrelFileSrc.cpp), on the video thread.
  void RunFileTask(const optrel::VideoTask& task);
  void CallFileSrcStart(const std::string& path);
  void CallFileSrcStop();
  // The views that show the channel leave it (their windows taken out of
  // its playout, their entries without a capture); the ones that showed it.
  std::vector<optrel::ViewId> DetachFileViews(int channel);

  // Tasks 21, 22, 26 and 27 (OptrelRecord.cpp), on the video thread: the
  // display of the settings (the last other monitor, the primary for 0 or
  // with one monitor), every playout at render type 1 and the audio
  // module mixing while a recording or push runs; a refused start and every
  // stop put both back.
  void StartLocalRecord();
  void StopLocalRecord();
  void StartRtmpPush(const std::string& url);
  void StopRtmpPush();
  optrel::ScreenDisplayChoice RecordingDisplay(const optrel::RecParams& params);
  void BeginMixing();
  void EndMixing();
  // Any thread: the recorder's failure is cleaned up by its stop task.
  void QueueRecorderStop(bool push);

  // Task 30 (OptrelScreen.cpp), on the video thread: the screen device gets
  // a new capture channel at the level's rates, its views and its sending
  // move there.
  void SetScreenCapLevel(int level);

  // Capture and sending (OptrelCapture.cpp), on the video thread.
  int StartCapture(const std::string& deviceId);
  void StopCapture(const std::string& deviceId, bool fileSource);
  void StartSend(int channel, bool onlyFirstSender, bool toMobile);
  void StopSend(int channel, bool toMobile);

  // Events to the GUI.
  void PostWindowSet(const std::string& id, optrel::ViewId view, LumoWindow window);
  void PostRenderType(optrel::ViewId view, int renderType);
  void PostVideoSize(optrel::ViewId view, int width, int height);
  void PostCaptureError(const std::string& deviceId, int code);

  // m_paceloMutex held: the connection's flow controller, or null.
  optrel::VideoPacelo* PaceloOf(CMediaProxy* proxy);
  // The media map's lock and m_paceloMutex held: the flow controller of a
  // media id's connection.
  optrel::VideoPacelo* PaceloOfMediaID(const std::string& mediaId);
  void AddPacelo(CMediaProxy* proxy);

  Fundara::HandlerTable m_handlers;
  bool m_registered = false;
  std::string m_documentsFolder;
  optrel::ReportClock* m_reportClock = nullptr;

  // In the order they depend on each other; OnUninitialize takes them down
  // in reverse.
  std::unique_ptr<optrel::CVideoSettings> m_settings;
  std::unique_ptr<optrel::TitleBannerParams> m_titles;
  std::string m_camCtrlFolder;
  std::string m_portPattern;
  std::unique_ptr<optrel::CamPtz> m_camPtz;
  optrel::TrafficStats m_stats;
  std::unique_ptr<Fundara::ThreadPool> m_pool;
  std::unique_ptr<Fundara::Timer> m_timer;
  int m_ageingEntry = -1;
  std::unique_ptr<DevChangeReceiver> m_devChange;

  // The engine and the interfaces the module holds: made on the video
  // thread, released by OnUninitialize after it ended.
  std::function<void(EngineInterfaces&)> m_engineWrap;
  QuarvLumora* m_engine = nullptr;
  LumoBase* m_base = nullptr;
  LumoDevice* m_device = nullptr;
  LumoVideoWindow* m_window = nullptr;
  LumoCodec* m_codec = nullptr;
  LumoNetwork* m_network = nullptr;
  LumoFile* m_file = nullptr;
  LumoPreProcess* m_preProcess = nullptr;
  LumoDynamicAdjustment* m_adjustment = nullptr;
  std::vector<std::string> m_filterNames;  // the video thread's
  std::unique_ptr<optrel::FileSrcMgr> m_fileSource;
  optrel::ScreenVideoSource m_screenSource;
  // Made with the engine, gone before it; 131 takes it shared.
  std::shared_mutex m_recorderGate;
  std::unique_ptr<optrel::Recorder> m_recorder;

  std::mutex m_deviceMutex;  // the device-name lock: guards m_deviceNames
  std::vector<std::string> m_deviceNames;

  // The transport the engine hands every encoded packet to.
  std::unique_ptr<optrel::CMyTrans> m_transport;
  // Capture, views and connections (VideoTables.h).
  optrel::CaptureChannelMap m_captures;
  optrel::RenderTable m_renders;
  optrel::KeyFramePending m_keyFrames;
  optrel::LiveViews m_liveViews;
  optrel::ConnectionIDs m_connectionIds;
  // The video thread's.
  optrel::OpenUpCounts m_openUp;
  optrel::DeviceRenderTable m_deviceRenders;
  std::map<std::string, std::vector<std::pair<int, int>>> m_sizeLists;
  // Set by 10538 (with the render types): the render type of new playouts.
  std::atomic<int> m_defaultRenderType{0};
  // Media id -> 124s not yet matched by a 125.
  std::mutex m_sendRefMutex;  // guards m_sendRefs
  std::map<std::string, int> m_sendRefs;
  // Connection -> its flow controller. Lookups share m_paceloMutex, a
  // controller made or released takes it alone; it comes after the media
  // map's lock, and write reports take it without that lock.
  std::shared_mutex m_paceloMutex;
  std::map<CMediaProxy*, std::unique_ptr<optrel::VideoPacelo>> m_pacelos;

  // Media id -> its uses (122 less 126).
  std::mutex m_channelRefMutex;  // guards m_channelRefs
  std::map<std::string, int> m_channelRefs;
  // Media id -> the views of its connection while the network reopens it.
  std::mutex m_savedViewsMutex;  // guards m_savedViews
  std::map<std::string, optrel::VideoPacelo::RemoteViews> m_savedViews;
  optrel::PendingViews m_pendingViews;
  // View -> the window that had the keyboard focus when it was attached.
  std::mutex m_focusMutex;  // guards m_focusWindows
  std::map<optrel::ViewId, std::uint32_t> m_focusWindows;
  // Received data meet the engine only while this is open: from the
  // engine's set-up until the module goes (held shared per packet).
  mutable std::shared_mutex m_receiveGate;
  bool m_receiveOpen = false;
  std::atomic<std::int64_t> m_packets{0};
  std::atomic<std::int64_t> m_malformed{0};
  std::atomic<std::int64_t> m_lost{0};
  std::atomic<std::int64_t> m_badControl{0};
  std::function<void(const optrel::VideoTask&)> m_taskObserver;

  std::mutex m_pendingMutex;  // guards m_pendingLogged
  std::set<std::string> m_pendingLogged;

  std::unique_ptr<optrel::SteadyReportClock> m_steadyClock;
  std::unique_ptr<ThreadSteps> m_steps;
  std::unique_ptr<optrel::VideoThread> m_thread;  // last: stopped first
};
