#pragma once

// A local channel: one camera's capture (or a media file's, played as a
// camera, or a rectangle of the X screen's), its local playouts and its
// send.
// Three state machines, each changed only through its SetState, which
// refuses to leave the final state Deleted:
//   capture  None -> Constructed -> Running -> Constructed -> None
//   send     Off <-> Sending
//   playout  None -> Constructed -> Started -> None
// The capture thread (or FeedPicture's caller) has the pictures: it draws
// them into the playout's surfaces and encodes and sends them, calling the
// transport through a gate that StopSend and Delete close. A file's capture
// thread also hands the file's sound to its sink; once StopCapture or
// DestructCapture returned, the sink is not called again.
//
// Operations answer 0 or a LumoError; any thread.

#include <atomic>
#include <bitset>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CaptureSource.h"
#include "Devices.h"
#include "Encoder.h"
#include "FileSource.h"
#include "PreProcess.h"
#include "Renderer.h"
#include "ScreenGrabber.h"
#include "TitleBand.h"
#include "lumora/Lumora.h"
#include "lumora/LumoraTestHooks.h"
#include "vidsurface/CallGate.h"

namespace lumora {

// The send's bit rate: what the video settings store for a new camera, and
// the range a codec record may ask for.
inline constexpr int kDefaultBitRateKbps = 256;
inline constexpr int kMinBitRateKbps = 16;
inline constexpr int kMaxBitRateKbps = 20000;

// The codec list's one entry: H.264.
LumoCodecRecord DefaultCodec();
bool ValidCodec(const LumoCodecRecord& record);

class LocalChannel {
 public:
  explicit LocalChannel(int id);
  ~LocalChannel();
  LocalChannel(const LocalChannel&) = delete;
  LocalChannel& operator=(const LocalChannel&) = delete;

  // What a capture reads: the channel's camera, a media file or the screen.
  // Destruct, start and stop name the kind they mean and refuse the others.
  enum class SourceKind { Camera, File, Screen };

  int SetDevice(const Camera& camera);
  int ConstructCapture(int width, int height, int frameRate);
  // The file plays once at frameRate pictures a second of width x height (2
  // to 4094 each); its last picture stays. sound (may be null) gets its sound.
  int ConstructFileCapture(const std::string& path, int width, int height, int frameRate,
                           Quarv_FileAuioOutputStream* sound);
  // The screen's rectangle of the record, at its frame rate (cut to 1 to
  // 60), paced by the engine's clock; kLumoErrorDeviceFailed without an X
  // display or a rectangle on it.
  int ConstructScreenCapture(const ScreenCaptureParams& params);
  // From the next picture on only that process's windows (0: the whole
  // rectangle); kLumoErrorBadState without a screen capture.
  int SetScreenProcess(int processId);
  int DestructCapture(SourceKind kind);
  int StartCapture(SourceKind kind);
  int StopCapture(SourceKind kind);

  // The file's capture: its streams, its duration and its position in
  // 100-ns units, and a move to a percentage of it (0 to 100).
  int FileInfo(bool& hasVideo, bool& hasAudio);
  int FileDuration(std::int64_t& duration);
  int FilePosition(std::int64_t& position);
  int SeekFile(std::int64_t percent);

  int SetTransport(Quarv_Transport* transport);
  // width and height 0: the capture's size.
  int SetCodec(const LumoCodecRecord& record, int width, int height);
  int StartSend();
  int StopSend();
  int RequestKeyFrame(int interval);

  int ConstructPlayout(bool renderType1);
  int DestructPlayout();
  int StartPlayout(LumoWindow window);
  int AddWindow(LumoWindow window);
  int RemoveWindow(LumoWindow window);
  int SetWindowRect(LumoWindow window, const LumoRect& rect);

  int SetFilter(int index, bool on);
  // The caption (true) or the banner drawn into the pictures from now on,
  // or no more.
  int ShowTitle(bool caption, const TitleBannerInfo& info);
  int HideTitle(bool caption);
  // The snapshot's bytes stay valid until the next snapshot or Delete.
  int Snapshot(const unsigned char*& data, int& length);
  int Feed(const AVFrame& picture, std::int64_t time);

  // Stops everything for good. kLumoErrorBadState when called from the
  // channel's own capture thread (a callback deleting its channel).
  int Delete();
  bool OnCaptureThread() const { return m_captureThread.load() == std::this_thread::get_id(); }
  testhooks::SendCounters Counters() const;

 private:
  enum class CaptureState { None, Constructed, Running, Deleted };
  enum class SendState { Off, Sending, Deleted };
  enum class PlayoutState { None, Constructed, Started, Deleted };

  // Each under its machine's lock.
  bool SetCaptureState(CaptureState next);
  bool SetSendState(SendState next);
  bool SetPlayoutState(PlayoutState next);

  void CaptureLoop(Camera camera, int frameRate, std::int64_t start);
  void FileLoop(int frameRate, std::int64_t start);
  void ScreenLoop(int frameRate, std::int64_t start);
  // Under m_captureMutex: the capture is constructed from a source of kind.
  bool HasSource(SourceKind kind) const;
  // The work on one picture, on the thread that has it.
  void ProcessPicture(const AVFrame& picture, std::int64_t time, std::int64_t number);
  void Draw(const AVFrame& picture);
  void Send(const AVFrame& picture, std::int64_t time, std::int64_t number);
  // Under m_sendMutex: opens the encoder for the send's size and rate.
  int OpenEncoder();
  int StopCaptureThread();

  const int m_id;

  mutable std::mutex m_captureMutex;  // guards the capture fields
  CaptureState m_captureState = CaptureState::None;
  std::optional<Camera> m_camera;
  // Written under the lock, read by the send without it.
  std::atomic<int> m_width{0};
  std::atomic<int> m_height{0};
  std::atomic<int> m_frameRate{0};
  std::unique_ptr<CaptureSource> m_source;  // the capture thread's while running
  std::unique_ptr<FileSource> m_file;       // the same, for a media file
  Quarv_FileAuioOutputStream* m_fileSound = nullptr;
  std::unique_ptr<ScreenGrabber> m_screen;  // the same, for the screen
  std::atomic<int> m_screenProcess{0};
  std::thread m_thread;
  int m_feeding = 0;  // FeedPicture calls under way
  std::atomic<bool> m_stop{false};
  std::atomic<std::thread::id> m_captureThread{};

  std::mutex m_seekMutex;                // guards the two below
  std::optional<std::int64_t> m_seekTo;  // a move the file's capture thread makes next
  std::int64_t m_filePosition = 0;       // of the picture played last

  mutable std::mutex m_sendMutex;  // guards the send fields
  SendState m_sendState = SendState::Off;
  Quarv_Transport* m_transport = nullptr;
  LumoCodecRecord m_codec{};
  int m_codecWidth = 0;
  int m_codecHeight = 0;
  std::unique_ptr<Encoder> m_encoder;
  KeyFramePlan m_plan;
  std::uint64_t m_sendSession = 0;
  bool m_firstFrame = true;
  std::int64_t m_encodedFrames = 0;
  vidsurface::CallGate m_sendGate;
  EncodedFrame m_encoded;  // the picture thread's

  mutable std::mutex m_playoutMutex;  // guards the playout fields
  PlayoutState m_playoutState = PlayoutState::None;
  bool m_renderType1 = false;
  std::vector<LumoWindow> m_windows;
  std::uint64_t m_renderSession = 0;
  vidsurface::CallGate m_renderGate;
  Renderer m_renderer;  // inside m_renderGate's calls only

  std::mutex m_filterMutex;  // guards m_filters
  FilterSet m_filters;
  // Held while a picture gets its title texts: the picture thread's.
  std::mutex m_titleMutex;  // guards both below
  std::unique_ptr<TitleBand> m_caption;
  std::unique_ptr<TitleBand> m_banner;

  mutable std::mutex m_pictureMutex;  // guards the latest picture and the snapshot
  palvo::ffmpeg::FramePtr m_latest;
  std::vector<std::uint8_t> m_snapshot;
  std::atomic<std::int64_t> m_pictures{0};
  std::atomic<std::int64_t> m_encodedCount{0};
  std::atomic<std::int64_t> m_packets{0};
};

}  // namespace lumora
