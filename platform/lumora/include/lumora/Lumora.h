#pragma once

// Lumora: Palvo's video engine, on FFmpeg. It captures cameras, encodes
// H.264, cuts the frames into packets for the video module's transport,
// reassembles and decodes received packets, and draws pictures into render
// surfaces (vidsurface/VidSurface.h).
//
// Use: QuarvLumora::Create, then each interface with its GetInterface
// (LumoBase also as Lumo_GetInterface) and Release once done with it;
// LumoBase::Init before the first channel, Terminate at the end, then
// QuarvLumora::Delete (refused while interfaces are held, unless told to
// ignore them). Operations answer 0 (or a count) on success and -1 on
// failure; GetEngineError then gives the reason (LumoError).
//
// Channels: a local channel captures one camera (Lumo_SetVideoDevice,
// construct/start/stop/destruct device capturing), shows it in local
// playouts and sends it (Lumo_SetExternalTransport, Lumo_SetSendCodec,
// Lumo_StartSend); a remote channel takes received samples
// (Lumo_ReceiveMediaSampleEx) and shows them in its remote playout.
// Windows are render surfaces: a LumoWindow is a vidsurface::SurfaceId.
//
// The screen: LumoScrnVideo captures the X screen into a local channel;
// LumoRecorder records it into a file, LumoHttpPush pushes it to an RTMP
// server.
//
// Cameras: V4L2 nodes that capture video, named by their card name, and the
// test-pattern cameras that PALVO_SYNTHETIC_CAMERAS names (comma-separated;
// none without it), which go through the same capture path on FFmpeg's
// test source, paced by the engine's test clock (lumora/LumoraTestHooks.h).
// A camera named "9999" or whose name contains "screencapture" (names that
// mean the media-file source and the screen capture to the video module) is
// listed with " (camera)" added, "screencapture" written "screen capture".
//
// Threads: every operation may be called from any thread. One capture thread
// per capturing channel captures, draws the local playouts and encodes;
// Quarv_Transport::SendPacket is called on it. Lumo_ReceiveMediaSampleEx
// reassembles, decodes and draws on the calling thread. One device thread per
// engine watches for cameras coming and going and calls
// Quarv_VideoDevChange::OnDevChange. The engine holds none of its own locks
// while it calls back.
//
// Lifetimes: once Lumo_StopSend or Lumo_DeleteChannel returned, SendPacket is
// not called for that channel again; once Lumo_SetDevChangeNotify (with
// another receiver or null) or Terminate returned, the old receiver is not
// called again; once a playout is stopped or destructed, nothing more is
// drawn into its surfaces. Each holds also when the call comes from inside
// the callback, whose own call then finishes. A callback must not delete the
// channel it is called for (answered with -1).

#include <cstddef>
#include <cstdint>

#include "lumora/MediaSample.h"
#include "vidsurface/VidSurface.h"

class QuarvLumora;

using LumoWindow = vidsurface::SurfaceId;
using LumoRect = vidsurface::Rect;

// GetEngineError's answers.
enum LumoError : int {
  kLumoErrorNone = 0,
  kLumoErrorNotInitialised = 12001,  // Init not called, or Terminate called
  kLumoErrorBadChannel = 12002,      // no such channel (or one of the other kind)
  kLumoErrorBadArgument = 12003,
  kLumoErrorBadState = 12004,  // out of order: start before construct, a second construct, ...
  kLumoErrorNoDevice = 12005,
  kLumoErrorDeviceFailed = 12006,  // the camera did not open or stopped working
  kLumoErrorCodecFailed = 12007,
  kLumoErrorNotSupported = 12008,  // the operation is not offered yet
  kLumoErrorNoPicture = 12009,     // nothing captured or decoded yet
  kLumoErrorInjected = 12010,      // a test made this call fail (LumoraTestHooks.h)
  kLumoErrorReferences = 12011,    // Delete while interfaces are still held
  kLumoErrorFileFailed = 12012,    // the media file did not open, or holds no picture or sound
};

// Sample times count 100-ns units.
inline constexpr std::int64_t kLumoTicksPerSecond = 10000000;

// The codec type of H.264 in LumoCodecRecord::type.
inline constexpr std::int32_t kLumoCodecH264 = 5;

// One entry of the codec list, 76 bytes: the type at 0 and the bit rate at
// 68 are what the video module reads and writes.
struct LumoCodecRecord {
  std::int32_t type;
  char name[32];  // UTF-8, zero-terminated
  // Frames from one key frame to the next; Lumo_RequestKeyFrame changes it.
  std::int32_t keyFrameInterval;
  std::int32_t reserved[7];
  std::int32_t bitRateKbps;
  std::int32_t reserved2;
};
static_assert(sizeof(LumoCodecRecord) == 76, "a codec record is 76 bytes");
static_assert(offsetof(LumoCodecRecord, bitRateKbps) == 68, "the bit rate sits at byte 68");

// The format word of a stream: width << 20 | height << 8 | codec tag.
inline constexpr std::uint32_t LumoFormatWord(int width, int height, int tag) {
  return (static_cast<std::uint32_t>(width) & 0xFFF) << 20 |
         (static_cast<std::uint32_t>(height) & 0xFFF) << 8 | (static_cast<std::uint32_t>(tag) & 0xFF);
}
inline constexpr int LumoFormatWidth(std::uint32_t format) { return static_cast<int>(format >> 20); }
inline constexpr int LumoFormatHeight(std::uint32_t format) {
  return static_cast<int>((format >> 8) & 0xFFF);
}

// The part of a display a screen capture grabs, and its rates: eleven
// 32-bit integers.
struct ScreenCaptureParams {
  std::int32_t left;
  std::int32_t right;
  std::int32_t top;
  std::int32_t bottom;
  std::int32_t bitRate;
  std::int32_t frameRate;
  std::int32_t display;
  std::int32_t reserved;
  std::int32_t width;
  std::int32_t height;
  std::int32_t processId;
};
static_assert(sizeof(ScreenCaptureParams) == 44, "the screen record is 44 bytes");

// The record of one title text, defined with the title banners.
struct TitleBannerInfo;

// The video module's transport: every encoded packet of a sending channel.
class Quarv_Transport {
 public:
  // sample: one packet (see MediaSample.h), valid during the call only;
  // format: the stream's format word. The answer is not looked at.
  virtual int SendPacket(int channel, IMediaSampleEx* sample, int reserved1, std::uint32_t format,
                         int reserved2) = 0;
  virtual ~Quarv_Transport() = default;
};

// Cameras arriving (true) and leaving (false), by their listed name.
class Quarv_VideoDevChange {
 public:
  virtual void OnDevChange(bool arrived, const char16_t* name) = 0;
  virtual ~Quarv_VideoDevChange() = default;
};

// The sound of a media file played as a camera: one block at a time, on the
// channel's capture thread, as the file plays. samples: bytes bytes of PCM
// in the audio format of audioterm/AudioFormat.h (16 kHz mono 16-bit, one
// 20-ms block), valid during the call; time: the engine time of its first
// sample, as the pictures' times count.
class Quarv_FileAuioOutputStream {
 public:
  virtual void OnFileAudio(const void* samples, int bytes, std::int64_t time) = 0;
  virtual ~Quarv_FileAuioOutputStream() = default;
};

// The recorder's reports.
class Lumo_RecorderObserver {
 public:
  virtual void OnRecordingStatus(int code) = 0;
  virtual ~Lumo_RecorderObserver() = default;
};

class LUMORA_EXPORT QuarvLumora {
 public:
  // A new engine, or null when it cannot be made.
  static QuarvLumora* Create();
  // Frees the engine (terminating it first) and sets the pointer to null;
  // false, keeping it, while interfaces are held and ignoreReferences is
  // false. A null engine is true.
  static bool Delete(QuarvLumora*& engine, bool ignoreReferences);

 protected:
  QuarvLumora() = default;
  virtual ~QuarvLumora() = default;
};

class LUMORA_EXPORT LumoBase {
 public:
  static LumoBase* GetInterface(QuarvLumora* engine);
  static LumoBase* Lumo_GetInterface(QuarvLumora* engine) { return GetInterface(engine); }

  // Each interface: gives back one reference got with GetInterface; the
  // references still held.
  virtual int Release() = 0;
  virtual int Init() = 0;
  // Deletes every channel and stops the device thread; Init may follow.
  virtual int Terminate() = 0;
  // The detail of the engine's own log lines: 0 normal; 1 and more add a
  // line for every frame sent and received (for the whole process).
  virtual int SetTraceLevel(int level) = 0;
  virtual int GetEngineError() = 0;
  virtual int Lumo_CreateLocalChannel(int& channel) = 0;
  virtual int Lumo_CreateRemoteChannel(int& channel) = 0;
  virtual int Lumo_DeleteChannel(int channel) = 0;
  virtual int Lumo_DeleteRemoteChannel(int channel) = 0;
  // renderType1: the playout is drawn with render type 1 (the same
  // drawing as type 0).
  virtual int Lumo_ConstructLocalPlayout(int channel, bool renderType1, int reserved) = 0;
  virtual int Lumo_DestructLocalPlayout(int channel) = 0;
  virtual int Lumo_StartLocalPlayout(int channel, LumoWindow window) = 0;
  virtual int Lumo_ConstructRemotePlayout(int channel, std::uint32_t format, bool renderType1,
                                          int reserved) = 0;
  virtual int Lumo_DestructRemotePlayout(int channel) = 0;
  virtual int Lumo_StartRemotePlayout(int channel, LumoWindow window) = 0;
  virtual int Lumo_StopRemotePlayout(int channel) = 0;
  // Opens the channel's camera at width x height (even, 16 to 4094) and
  // frameRate (1 to 60) frames a second.
  virtual int Lumo_ConstructDeviceCapturing(int channel, int width, int height, int frameRate,
                                            int reserved) = 0;
  virtual int Lumo_DestructDeviceCapturing(int channel) = 0;
  virtual int Lumo_StartDeviceCapturing(int channel) = 0;
  virtual int Lumo_StopDeviceCapturing(int channel) = 0;
  // toMobile: kept for the caller; a channel has one send either way.
  virtual int Lumo_StartSend(int channel, bool toMobile) = 0;
  virtual int Lumo_StopSend(int channel, bool toMobile) = 0;
  virtual int Lumo_AddLocalPlayoutWindow(int channel, LumoWindow window) = 0;
  virtual int Lumo_RemoveLocalPlayoutWindow(int channel, LumoWindow window) = 0;
  // A window message for the playout drawn into window: surfaces need none
  // (a display change is picked up with the next frame), so it only checks
  // the channel.
  virtual int Lumo_WindowMessage(int channel, LumoWindow window, int message, std::intptr_t first,
                                 std::intptr_t second) = 0;

 protected:
  ~LumoBase() = default;
};

class LUMORA_EXPORT LumoDevice {
 public:
  static LumoDevice* GetInterface(QuarvLumora* engine);
  virtual int Release() = 0;
  // Lists the cameras afresh and gives their number.
  virtual int NumberOfCaptureDevices() = 0;
  // The name of a camera of the last list, zero-terminated, cut to capacity
  // characters.
  virtual int GetCaptureDevice(int index, char16_t* name, int capacity) = 0;
  virtual int Lumo_SetVideoDevice(int channel, const char16_t* name) = 0;
  // null: no more notifications.
  virtual int Lumo_SetDevChangeNotify(Quarv_VideoDevChange* receiver) = 0;
  virtual int Lumo_GetCaptureSizeCount(const char16_t* name) = 0;
  virtual int Lumo_GetCaptureSize(const char16_t* name, int index, int& width, int& height) = 0;

 protected:
  ~LumoDevice() = default;
};

class LUMORA_EXPORT LumoPreProcess {
 public:
  static LumoPreProcess* GetInterface(QuarvLumora* engine);
  virtual int Release() = 0;
  virtual int NumberOfFilters() = 0;
  virtual int GetFilterName(int index, char16_t* name, int capacity) = 0;
  virtual int Lumo_EnableFilterByName(int channel, const char16_t* name) = 0;
  virtual int Lumo_EnableFilter(int channel, int index) = 0;
  virtual int Lumo_DisableFilter(int channel, int index) = 0;

 protected:
  ~LumoPreProcess() = default;
};

class LUMORA_EXPORT LumoNetwork {
 public:
  static LumoNetwork* GetInterface(QuarvLumora* engine);
  virtual int Release() = 0;
  // null: packets of the channel go nowhere.
  virtual int Lumo_SetExternalTransport(int channel, Quarv_Transport* transport) = 0;
  // One received packet, ps its index in its frame; the engine reads the
  // sample during the call only.
  virtual int Lumo_ReceiveMediaSampleEx(int channel, IMediaSampleEx* sample, int ps, int reserved) = 0;

 protected:
  ~LumoNetwork() = default;
};

class LUMORA_EXPORT LumoCodec {
 public:
  static LumoCodec* GetInterface(QuarvLumora* engine);
  virtual int Release() = 0;
  virtual int NumberOfCodecs() = 0;
  virtual int GetCodec(int index, LumoCodecRecord& record) = 0;
  // At the capture's size.
  virtual int Lumo_SetSendCodec(int channel, const LumoCodecRecord& record) = 0;
  // At width x height, scaled from the capture.
  virtual int Lumo_SetSendCodec(int channel, const LumoCodecRecord& record, int width, int height) = 0;
  // The next frame sent is a key frame, and interval (1 to 65535) the
  // key-frame interval from then on.
  virtual int Lumo_RequestKeyFrame(int channel, int interval, int reserved) = 0;

 protected:
  ~LumoCodec() = default;
};

class LUMORA_EXPORT LumoVideoWindow {
 public:
  static LumoVideoWindow* GetInterface(QuarvLumora* engine);
  virtual int Release() = 0;
  // The rectangle a playout draws into: sets the surface's rectangle.
  virtual int Lumo_SetLocalWindowRect(int channel, LumoWindow window, const LumoRect& rect) = 0;
  virtual int Lumo_SetRemoteWindowRect(int channel, const LumoRect& rect) = 0;

 protected:
  ~LumoVideoWindow() = default;
};

class LUMORA_EXPORT LumoSnapshot {
 public:
  static LumoSnapshot* GetInterface(QuarvLumora* engine);
  virtual int Release() = 0;
  // The latest picture as the bytes of a 24-bit BMP file, at the size of the
  // playout's first surface (the picture's own size without one). The bytes
  // stay the engine's until the channel's next snapshot or its deletion.
  virtual int Lumo_GetLocalSnapshot(int channel, const unsigned char*& data, int& length, int reserved) = 0;
  virtual int Lumo_GetRemoteSnapshot(int channel, const unsigned char*& data, int& length) = 0;

 protected:
  ~LumoSnapshot() = default;
};

// No operation yet.
class LUMORA_EXPORT LumoDynamicAdjustment {
 public:
  static LumoDynamicAdjustment* GetInterface(QuarvLumora* engine);
  virtual int Release() = 0;

 protected:
  ~LumoDynamicAdjustment() = default;
};

// A media file played as a local channel's camera: libavformat reads it and
// its pictures go through the channel's capture path (pre-processing,
// previews, encoder) like a camera's; its sound goes to the file-audio sink.
// The file plays once, at the frame rate asked for and at the pace of the
// engine's clock (the test-pattern clock of LumoraTestHooks.h); at its end
// the last picture stays. Times and positions count 100-ns units.
class LUMORA_EXPORT LumoFile {
 public:
  static LumoFile* GetInterface(QuarvLumora* engine);
  virtual int Release() = 0;
  // Opens path (UTF-16) on a local channel without a capture, its pictures
  // at width x height (2 to 4094 each) and frameRate (1 to 60). loop is kept
  // for the caller (a file plays once); audio, which may be null, gets the
  // sound. kLumoErrorFileFailed for a file that is not media.
  virtual int ConstructFileCapturing(int channel, const char16_t* path, int width, int height, int frameRate,
                                     int loop, int reserved, Quarv_FileAuioOutputStream* audio) = 0;
  virtual int DestructFileCapturing(int channel) = 0;
  virtual int StartFileCapturing(int channel) = 0;
  virtual int StopFileCapturing(int channel) = 0;
  // Whether the file has a picture and a sound stream (1 or 0 each).
  virtual int GetPlayingFileInfo(int channel, std::uint8_t& hasVideo, std::uint8_t& hasAudio) = 0;
  // 0 when the file does not tell.
  virtual int GetFileDuration(int channel, std::int64_t& duration) = 0;
  // To percent (0 to 100) of the duration: the next picture is the file's
  // there.
  virtual int SetFilePosition(int channel, std::int64_t percent) = 0;
  // The time in the file of the picture played last (where a move goes,
  // until it is made); at most the duration.
  virtual int GetFilePosition(int channel, std::int64_t& position) = 0;

 protected:
  ~LumoFile() = default;
};

// The title texts of a local channel (TitleBanner.h holds the record):
// each shown over the captured pictures until it is hidden; a new record
// replaces the one shown.
class LUMORA_EXPORT LumoTitleBanner {
 public:
  static LumoTitleBanner* GetInterface(QuarvLumora* engine);
  virtual int Release() = 0;
  virtual int ShowCaption(int channel, const TitleBannerInfo* info) = 0;
  virtual int ShowBanner(int channel, const TitleBannerInfo* info) = 0;
  virtual int HideCaption(int channel) = 0;
  virtual int HideBanner(int channel) = 0;

 protected:
  ~LumoTitleBanner() = default;
};

// The X screen as a local channel's capture (an X desktop, XWayland or
// Xvfb; DISPLAY names it): ConfigureCapture takes the record's rectangle of
// its display (lumora/Displays.h: 0 the primary monitor, else the first
// other one), cut to the monitor and to even sides of 16 to 4094, at its
// frame rate (cut to 1 to 60); BeginCapture starts grabbing it, HaltCapture
// stops, EndCapture frees it. With a process id (in the record or set
// later) only the viewable top-level windows of that process (_NET_WM_PID)
// keep their pixels, the rest is black. Pictures go through the channel's
// capture path like a camera's; kLumoErrorDeviceFailed without an X display
// or with a rectangle on no monitor.
class LUMORA_EXPORT LumoScrnVideo {
 public:
  static LumoScrnVideo* GetInterface(QuarvLumora* engine);
  virtual int Release() = 0;
  virtual int ConfigureCapture(int channel, const ScreenCaptureParams* params) = 0;
  virtual int EndCapture(int channel) = 0;
  virtual int BeginCapture(int channel) = 0;
  virtual int HaltCapture(int channel) = 0;
  virtual int SetCaptureProcess(int channel, int processId) = 0;

 protected:
  ~LumoScrnVideo() = default;
};

// The recorder observer's codes: 1 and 2 tell progress (this engine sends
// neither); the others are failures of a running recording or push, after
// which it records nothing more until it is finished.
enum LumoRecordStatus : int {
  kLumoRecordStarted = 1,
  kLumoRecordStopped = 2,
  kLumoRecordOutputFailed = 5,  // the recording's file could not be written
  kLumoRecordPushBroken = 6,    // the live push's connection broke
};

// The recording's bit-rate setting counts steps of this many kbit/s; a
// push's bit rate is in kbit/s.
inline constexpr int kLumoRecordingBitRateStep = 32;

// A recording of the screen (the record's rectangle and frame rate, as
// LumoScrnVideo takes them) with the sound pushed to it (PushAudioSamples:
// 16-bit PCM in the format of audioterm/AudioFormat.h), H.264 and AAC
// through Mediolo into an MP4 file that the engine names after the local
// date and time (".mp4") in the folder SetRecordingDirectory set (an
// existing folder). One recording at a time; Finish answers 0 when it ran
// without a failure. The observer InitRecorder set (null: none) hears the
// failures on the recording's own thread; it is not called once the
// recording is finished or UninitRecorder returned.
class LUMORA_EXPORT LumoRecorder {
 public:
  static LumoRecorder* GetInterface(QuarvLumora* engine);
  virtual int Release() = 0;
  virtual int InitRecorder(Lumo_RecorderObserver* observer) = 0;
  virtual int UninitRecorder(int reserved) = 0;
  virtual int SetRecordingDirectory(const char16_t* folder) = 0;
  virtual int PushAudioSamples(const void* samples, int bytes) = 0;
  virtual int StartRecording(const ScreenCaptureParams* params, int reserved1, int reserved2) = 0;
  virtual int FinishRecording() = 0;
  virtual int StartRecordingWithAudio(const ScreenCaptureParams* params, int reserved1, int reserved2) = 0;
  virtual int FinishRecordingWithAudio() = 0;

 protected:
  ~LumoRecorder() = default;
};

// The same picture and sound pushed live as FLV to an "rtmp://" URL (any
// other name is refused with kLumoErrorBadArgument), the record's bit rate
// in kbit/s; StartPush answers -1 when the server does not take the
// stream. One push at a time, beside a recording; its failures reach the
// recorder's observer.
class LUMORA_EXPORT LumoHttpPush {
 public:
  static LumoHttpPush* GetInterface(QuarvLumora* engine);
  virtual int Release() = 0;
  virtual int StopPush() = 0;
  virtual int PushAudioSamples(const void* samples, int bytes, int channels) = 0;
  virtual int StartPush(const ScreenCaptureParams* params, int reserved1, const char16_t* url, int reserved2,
                        int reserved3, int reserved4) = 0;

 protected:
  ~LumoHttpPush() = default;
};
