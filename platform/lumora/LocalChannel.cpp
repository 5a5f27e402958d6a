/*
 * Turns pictures into local views, snapshots and packets for a transport. They come from a camera,
 * a media file or the X screen, read by a loop on the channel's capture thread, or from Feed on
 * its caller's thread. Either way ProcessPicture applies filters and titles, keeps the result for
 * Snapshot, draws it and passes it to Send, which encodes and splits it. Capture, sending and
 * playout each have a state and a mutex of their own, so they start and stop independently.
 * Callbacks and drawing run through gates with no state mutex held; closing a gate ends them.
 * Delete is final for all three.
 */
#include "LocalChannel.h"

#include <algorithm>
#include <cstring>

#include "Stamp.h"
#include "TestClock.h"
#include "Trace.h"
#include "palvo/Log.h"

namespace lumora {

namespace {

// One macroblock: the encoder's smallest picture.
constexpr int kMinCaptureSide = 16;
// The format word holds width and height in 12 bits each: 4094 is the
// largest even side it tells.
constexpr int kMaxCaptureSide = 4094;
// A media file's picture may be as small as its stream: one 4:2:0 block.
constexpr int kMinFileSide = 2;
// Beyond what cameras in calls deliver.
constexpr int kMaxFrameRate = 60;
// Frame rate of a send whose capture has none yet (a codec size alone).
constexpr int kDefaultFrameRate = 15;
// A packet's payload at most: with the 57-byte header and the connection's
// framing it fits one Ethernet frame.
constexpr int kMaxPacketPayload = 1200;
// pn is 16 bits.
constexpr int kMaxPacketsPerFrame = 65535;

// Even sides are needed because 4:2:0 colour covers blocks of two by two pixels. 640x480 passes;
// 641x480 and 4096x2160 do not.
bool ValidSize(int width, int height) {
  return width >= kMinCaptureSide && height >= kMinCaptureSide && width <= kMaxCaptureSide &&
         height <= kMaxCaptureSide && width % 2 == 0 && height % 2 == 0;
}

}  // namespace

LumoCodecRecord DefaultCodec() {
  LumoCodecRecord record{};
  record.type = kLumoCodecH264;
  // The record starts zeroed and the copy leaves out the last byte, so the name is always
  // terminated.
  std::strncpy(record.name, "H264", sizeof record.name - 1);
  record.keyFrameInterval = kDefaultKeyFrameInterval;
  record.bitRateKbps = kDefaultBitRateKbps;
  return record;
}

// The key frame interval is not judged here: SetCodec accepts a record with one out of range and
// keeps the plan's present interval.
bool ValidCodec(const LumoCodecRecord& record) {
  return record.type == kLumoCodecH264 && record.bitRateKbps >= kMinBitRateKbps &&
         record.bitRateKbps <= kMaxBitRateKbps;
}

LocalChannel::LocalChannel(int id) : m_id(id), m_codec(DefaultCodec()) {}

// Destroying a std::thread that is still joinable ends the program, so Delete joins the capture
// thread here. After an earlier Delete this finds nothing left to stop.
LocalChannel::~LocalChannel() { Delete(); }

// Deleted is final: once set, no later change gets through, here and in the two setters below. The
// caller holds the mutex of the state it changes.
bool LocalChannel::SetCaptureState(CaptureState next) {
  if (m_captureState == CaptureState::Deleted) return false;
  m_captureState = next;
  return true;
}

bool LocalChannel::SetSendState(SendState next) {
  if (m_sendState == SendState::Deleted) return false;
  m_sendState = next;
  return true;
}

bool LocalChannel::SetPlayoutState(PlayoutState next) {
  if (m_playoutState == PlayoutState::Deleted) return false;
  m_playoutState = next;
  return true;
}

int LocalChannel::SetDevice(const Camera& camera) {
  // Asked before the lock: StopCapture and DestructCapture hold m_captureMutex while they join the
  // capture thread, so a callback on that thread waiting for the mutex would block both for good.
  if (OnCaptureThread()) return kLumoErrorBadState;
  std::lock_guard<std::mutex> lock(m_captureMutex);
  // The camera is fixed while a capture exists, since StartCapture hands *m_camera to the loop
  // together with the source that was opened from it.
  if (m_captureState != CaptureState::None) return kLumoErrorBadState;
  m_camera = camera;
  return kLumoErrorNone;
}

int LocalChannel::ConstructCapture(int width, int height, int frameRate) {
  if (OnCaptureThread()) return kLumoErrorBadState;
  if (!ValidSize(width, height) || frameRate < 1 || frameRate > kMaxFrameRate) return kLumoErrorBadArgument;
  std::lock_guard<std::mutex> lock(m_captureMutex);
  if (m_captureState != CaptureState::None) return kLumoErrorBadState;
  if (!m_camera) return kLumoErrorNoDevice;
  auto source = std::make_unique<CaptureSource>();
  std::string error;
  // The source is opened into a local and stored after success, so a camera that fails leaves the
  // channel in None, ready for another try.
  if (!source->Open(*m_camera, width, height, frameRate, error)) {
    PALVO_LOG_ERROR("Lumora: channel %d: camera \"%s\": %s", m_id, m_camera->name.c_str(), error.c_str());
    return kLumoErrorDeviceFailed;
  }
  if (!SetCaptureState(CaptureState::Constructed)) return kLumoErrorBadState;
  m_source = std::move(source);
  m_width = width;
  m_height = height;
  m_frameRate = frameRate;
  return kLumoErrorNone;
}

int LocalChannel::ConstructFileCapture(const std::string& path, int width, int height, int frameRate,
                                       Quarv_FileAuioOutputStream* sound) {
  if (OnCaptureThread()) return kLumoErrorBadState;
  // Odd sides are allowed here, unlike for a camera; OpenEncoder rounds them down for sending.
  if (width < kMinFileSide || height < kMinFileSide || width > kMaxCaptureSide || height > kMaxCaptureSide ||
      frameRate < 1 || frameRate > kMaxFrameRate)
    return kLumoErrorBadArgument;
  std::lock_guard<std::mutex> lock(m_captureMutex);
  if (m_captureState != CaptureState::None) return kLumoErrorBadState;
  auto file = std::make_unique<FileSource>();
  std::string error;
  if (!file->Open(path, width, height, error)) {
    PALVO_LOG_ERROR("Lumora: channel %d: %s", m_id, error.c_str());
    return kLumoErrorFileFailed;
  }
  if (!SetCaptureState(CaptureState::Constructed)) return kLumoErrorBadState;
  m_file = std::move(file);
  // Kept as a plain pointer and called from the capture thread, so the receiver must live until
  // DestructCapture or Delete has returned.
  m_fileSound = sound;
  {
    std::lock_guard<std::mutex> seek(m_seekMutex);
    // FileLoop starts from m_filePosition and obeys m_seekTo, so what an earlier file left in them
    // must not reach this one.
    m_seekTo.reset();
    m_filePosition = 0;
  }
  m_width = width;
  m_height = height;
  m_frameRate = frameRate;
  return kLumoErrorNone;
}

int LocalChannel::ConstructScreenCapture(const ScreenCaptureParams& params) {
  if (OnCaptureThread()) return kLumoErrorBadState;
  std::lock_guard<std::mutex> lock(m_captureMutex);
  if (m_captureState != CaptureState::None) return kLumoErrorBadState;
  auto screen = std::make_unique<ScreenGrabber>();
  std::string error;
  if (!screen->Open(params, error)) {
    PALVO_LOG_ERROR("Lumora: channel %d: screen capture: %s", m_id, error.c_str());
    return kLumoErrorDeviceFailed;
  }
  if (!SetCaptureState(CaptureState::Constructed)) return kLumoErrorBadState;
  m_width = screen->Width();
  m_height = screen->Height();
  // A frame rate out of range is clamped, not refused as for the other sources: 0 becomes 1 and
  // 120 becomes 60.
  m_frameRate = std::clamp(params.frameRate, 1, kMaxFrameRate);
  m_screenProcess = params.processId;
  m_screen = std::move(screen);
  return kLumoErrorNone;
}

int LocalChannel::SetScreenProcess(int processId) {
  std::lock_guard<std::mutex> lock(m_captureMutex);
  if (!m_screen) return kLumoErrorBadState;
  // ScreenLoop reads this before each grab, so a running capture follows the change from its next
  // picture on without a restart.
  m_screenProcess = processId;
  return kLumoErrorNone;
}

// While a capture is constructed, one of the three pointers is set. The check keeps the calls for
// one kind of source from starting, stopping or destroying a capture of another kind.
bool LocalChannel::HasSource(SourceKind kind) const {
  switch (kind) {
    case SourceKind::File:
      return m_file != nullptr;
    case SourceKind::Screen:
      return m_screen != nullptr;
    case SourceKind::Camera:
      break;
  }
  return m_source != nullptr;
}

int LocalChannel::DestructCapture(SourceKind kind) {
  if (OnCaptureThread()) return kLumoErrorBadState;
  std::lock_guard<std::mutex> lock(m_captureMutex);
  if (m_captureState == CaptureState::Deleted) return kLumoErrorBadState;
  if (m_captureState == CaptureState::None) return kLumoErrorNone;
  if (!HasSource(kind)) return kLumoErrorBadState;
  // The thread must have ended before the resets below, because the loops use the source through a
  // plain pointer taken at their start.
  StopCaptureThread();
  m_source.reset();
  m_file.reset();
  m_screen.reset();
  m_fileSound = nullptr;
  SetCaptureState(CaptureState::None);
  return kLumoErrorNone;
}

int LocalChannel::StartCapture(SourceKind kind) {
  if (OnCaptureThread()) return kLumoErrorBadState;
  std::lock_guard<std::mutex> lock(m_captureMutex);
  if (m_captureState == CaptureState::Running) return HasSource(kind) ? kLumoErrorNone : kLumoErrorBadState;
  // A Feed in progress blocks the start: its picture and the capture thread's would otherwise go
  // through ProcessPicture at the same time and share m_encoded, which Send reads without a lock.
  if (m_captureState != CaptureState::Constructed || m_feeding > 0 || !HasSource(kind))
    return kLumoErrorBadState;
  if (!SetCaptureState(CaptureState::Running)) return kLumoErrorBadState;
  m_stop = false;
  // A test-pattern camera or a file owes its first picture from now on:
  // WaitForCaptures counts it before the thread runs.
  const std::int64_t start = TestClock::Instance().Now();
  if (kind == SourceKind::File) {
    TestClock::Instance().Register(this, start);
    m_thread = std::thread([this, frameRate = m_frameRate.load(), start] { FileLoop(frameRate, start); });
    return kLumoErrorNone;
  }
  if (kind == SourceKind::Screen) {
    TestClock::Instance().Register(this, start);
    m_thread = std::thread([this, frameRate = m_frameRate.load(), start] { ScreenLoop(frameRate, start); });
    return kLumoErrorNone;
  }
  // A V4L2 camera is not registered: its driver sets the pace, and CaptureLoop does not wait for
  // the clock.
  if (m_camera->kind == CameraKind::TestPattern) TestClock::Instance().Register(this, start);
  m_thread = std::thread([this, camera = *m_camera, frameRate = m_frameRate.load(), start] {
    CaptureLoop(camera, frameRate, start);
  });
  return kLumoErrorNone;
}

// The source stays open, so StartCapture can run it again; a file goes on where it stopped.
// Stopping a capture that is not running succeeds.
int LocalChannel::StopCapture(SourceKind kind) {
  if (OnCaptureThread()) return kLumoErrorBadState;
  std::lock_guard<std::mutex> lock(m_captureMutex);
  if (m_captureState != CaptureState::None && m_captureState != CaptureState::Deleted && !HasSource(kind))
    return kLumoErrorBadState;
  if (m_captureState != CaptureState::Running) return kLumoErrorNone;
  StopCaptureThread();
  SetCaptureState(CaptureState::Constructed);
  return kLumoErrorNone;
}

// Under m_captureMutex, which the capture thread never takes (nor, through
// a callback, an operation that does: those answer kLumoErrorBadState on it).
int LocalChannel::StopCaptureThread() {
  if (!m_thread.joinable()) return kLumoErrorNone;
  // The flag is set before the wake-up, so that a loop woken in WaitUntil finds it set and leaves.
  m_stop = true;
  TestClock::Instance().Wake();
  m_thread.join();
  return kLumoErrorNone;
}

// Takes pictures until stopped or until the camera fails. A paced picture gets its due time as its
// time, not the moment it was handled, so late handling does not shift the times.
void LocalChannel::CaptureLoop(Camera camera, int frameRate, std::int64_t start) {
  m_captureThread = std::this_thread::get_id();
  CaptureSource* source = m_source.get();
  TestClock& clock = TestClock::Instance();
  // A test-pattern camera has each picture at once: the clock paces it. A
  // V4L2 camera's driver paces it.
  const bool paced = camera.kind == CameraKind::TestPattern;
  const std::uint16_t tag = StampTagOf(camera.name);
  // Counted from the start each time, so rounding does not add up: at 15 a second, picture 1 is
  // due after 666666 units and picture 3 after exactly 2000000.
  const auto due = [&](std::int64_t frame) { return start + frame * kTicksPerSecond / frameRate; };
  palvo::ffmpeg::FramePtr picture(av_frame_alloc());
  std::int64_t frame = 0;
  while (picture && !m_stop.load()) {
    if (paced && !clock.WaitUntil(due(frame), m_stop)) break;
    if (source->Next(*picture) != CaptureSource::Read::Picture) {
      PALVO_LOG_ERROR("Lumora: channel %d: camera \"%s\" stopped delivering pictures", m_id,
                      camera.name.c_str());
      break;
    }
    const std::int64_t time = paced ? due(frame) : clock.Now();
    // The picture's buffer may be shared, for one with m_latest from the round before, so it is
    // made writable before the stamp is drawn. If that fails, the picture goes on without a stamp.
    if (paced && av_frame_make_writable(picture.get()) == 0)
      DrawStamp(*picture, testhooks::Stamp{static_cast<std::uint32_t>(frame), tag});
    ProcessPicture(*picture, time, frame);
    av_frame_unref(picture.get());
    ++frame;
    // Registered after ProcessPicture, so the clock is told of the next picture once this one has
    // been drawn and sent.
    if (paced) clock.Register(this, due(frame));
  }
  if (paced) clock.Unregister(this);
  // The system may give an ended thread's id to a new one, so it is not left behind here.
  m_captureThread = std::thread::id();
}

// Maps the clock to the file with two anchors: at clockBase the file is at fileBase. Resuming at
// 30000000 with 25 pictures a second, picture 10 is due 4000000 after the start and shows file
// time 34000000. A move to 100000000 at that picture sets both anchors anew, and picture 11 shows
// 100400000.
void LocalChannel::FileLoop(int frameRate, std::int64_t start) {
  m_captureThread = std::this_thread::get_id();
  FileSource* file = m_file.get();
  Quarv_FileAuioOutputStream* sound = m_fileSound;
  TestClock& clock = TestClock::Instance();
  const std::int64_t duration = file->Duration();
  const auto due = [&](std::int64_t frame) { return start + frame * kTicksPerSecond / frameRate; };
  // The file's time runs with the clock from where the last run stopped (the
  // reader is still there), and from each move on.
  std::int64_t fileBase = 0;
  {
    std::lock_guard<std::mutex> lock(m_seekMutex);
    fileBase = m_filePosition;
  }
  std::int64_t clockBase = start;
  const auto hear = [&](const std::int16_t* samples, int bytes, std::int64_t time) {
    // The same mapping backwards: sound from file time 100200000, after a move to 100000000, is
    // given the clock time clockBase + 200000. This puts sound and pictures on one time line.
    if (sound) sound->OnFileAudio(samples, bytes, clockBase + (time - fileBase));
  };
  std::int64_t frame = 0;
  while (!m_stop.load()) {
    if (!clock.WaitUntil(due(frame), m_stop)) break;
    std::optional<std::int64_t> seekTo;
    {
      std::lock_guard<std::mutex> lock(m_seekMutex);
      // Taking and clearing the request in one step under the lock carries it out once. Of several
      // requests made since the last picture, the latest counts.
      seekTo.swap(m_seekTo);
    }
    if (seekTo) {
      fileBase = *seekTo;
      clockBase = due(frame);
      file->Seek(fileBase);
    }
    const std::int64_t fileTime = fileBase + (due(frame) - clockBase);
    const AVFrame* picture = file->Advance(fileTime, hear);
    {
      std::lock_guard<std::mutex> lock(m_seekMutex);
      // A move asked for during Advance is still pending, so the old place is not written over it.
      // If the loop stops first, the next run carries it out on its first picture.
      if (!m_seekTo) m_filePosition = duration > 0 ? std::min(fileTime, duration) : fileTime;
    }
    // Advance gives the same picture again until the next is due, so a slow file still yields
    // frameRate pictures a second and its last picture goes on being sent after the end. Before
    // the first picture nothing is processed.
    if (picture) ProcessPicture(*picture, due(frame), frame);
    ++frame;
    clock.Register(this, due(frame));
  }
  clock.Unregister(this);
  m_captureThread = std::thread::id();
}

void LocalChannel::ScreenLoop(int frameRate, std::int64_t start) {
  m_captureThread = std::this_thread::get_id();
  ScreenGrabber* screen = m_screen.get();
  TestClock& clock = TestClock::Instance();
  const auto due = [&](std::int64_t frame) { return start + frame * kTicksPerSecond / frameRate; };
  palvo::ffmpeg::FramePtr picture(av_frame_alloc());
  std::int64_t frame = 0;
  while (picture && !m_stop.load()) {
    if (!clock.WaitUntil(due(frame), m_stop)) break;
    // The first failure ends the loop, with no further try. The thread stays joinable until
    // StopCapture, DestructCapture or Delete joins it.
    if (!screen->Grab(m_screenProcess.load()) || !screen->ToPicture(*picture)) {
      PALVO_LOG_ERROR("Lumora: channel %d: the X screen gave no picture; the screen capture stops", m_id);
      break;
    }
    ProcessPicture(*picture, due(frame), frame);
    av_frame_unref(picture.get());
    ++frame;
    clock.Register(this, due(frame));
  }
  clock.Unregister(this);
  m_captureThread = std::thread::id();
}

int LocalChannel::FileInfo(bool& hasVideo, bool& hasAudio) {
  std::lock_guard<std::mutex> lock(m_captureMutex);
  if (!m_file) return kLumoErrorBadState;
  // FileLoop may be reading the file meanwhile, but which streams it has was settled in Open, as
  // was its duration, so neither changes under the reader.
  hasVideo = m_file->HasVideo();
  hasAudio = m_file->HasAudio();
  return kLumoErrorNone;
}

int LocalChannel::FileDuration(std::int64_t& duration) {
  std::lock_guard<std::mutex> lock(m_captureMutex);
  if (!m_file) return kLumoErrorBadState;
  duration = m_file->Duration();
  return kLumoErrorNone;
}

int LocalChannel::FilePosition(std::int64_t& position) {
  {
    std::lock_guard<std::mutex> lock(m_captureMutex);
    if (!m_file) return kLumoErrorBadState;
  }
  std::lock_guard<std::mutex> lock(m_seekMutex);
  // A move not yet carried out already counts as the position, so a caller that has just moved
  // does not read the old place.
  position = m_seekTo ? *m_seekTo : m_filePosition;
  return kLumoErrorNone;
}

int LocalChannel::SeekFile(std::int64_t percent) {
  if (percent < 0 || percent > 100) return kLumoErrorBadArgument;
  std::int64_t duration = 0;
  {
    std::lock_guard<std::mutex> lock(m_captureMutex);
    if (!m_file) return kLumoErrorBadState;
    duration = m_file->Duration();
  }
  std::lock_guard<std::mutex> lock(m_seekMutex);
  // In a file of one minute, 600000000 units, 25 percent is 150000000. A file that tells no
  // duration has 0 here, so any percent goes to its start. FileLoop makes the move at its next
  // picture, or at the first one if the capture is not running.
  m_seekTo = duration * percent / 100;
  return kLumoErrorNone;
}

// Processes the picture on the caller's thread and returns when it has been drawn and sent. No
// constructed capture is needed. The mutex is released during the work, as drawing and the
// transport run in it; m_feeding keeps StartCapture out meanwhile.
int LocalChannel::Feed(const AVFrame& picture, std::int64_t time) {
  if (picture.format != AV_PIX_FMT_YUV420P || !ValidSize(picture.width, picture.height))
    return kLumoErrorBadArgument;
  {
    std::lock_guard<std::mutex> lock(m_captureMutex);
    if (m_captureState == CaptureState::Running || m_captureState == CaptureState::Deleted)
      return kLumoErrorBadState;
    ++m_feeding;
  }
  // The count before this picture serves as its number, so the first one fed to a new channel is
  // 0.
  ProcessPicture(picture, time, m_pictures.load());
  std::lock_guard<std::mutex> lock(m_captureMutex);
  --m_feeding;
  return kLumoErrorNone;
}

void LocalChannel::ProcessPicture(const AVFrame& captured, std::int64_t time, std::int64_t number) {
  ++m_pictures;
  FilterSet filters;
  {
    std::lock_guard<std::mutex> lock(m_filterMutex);
    // Copied so that SetFilter need not wait while a picture is filtered; a change applies from
    // the next picture.
    filters = m_filters;
  }
  // What the filters make of the picture is what the views, the snapshot
  // and the receivers get.
  palvo::ffmpeg::FramePtr filtered = ApplyFilters(captured, filters);
  {
    // The title texts go on top, into a copy of their own when no filter
    // made one.
    std::lock_guard<std::mutex> lock(m_titleMutex);
    if (m_caption || m_banner) {
      // The captured picture stays untouched: it may be the file's shown frame, which comes round
      // again, or belong to Feed's caller. The banner is drawn first, so the caption lies on top
      // where they overlap. Without memory for the copy the picture goes on without titles.
      if (!filtered) filtered = CopyPicture(captured);
      if (filtered && m_banner) m_banner->Draw(*filtered, time);
      if (filtered && m_caption) m_caption->Draw(*filtered, time);
    }
  }
  const AVFrame& picture = filtered ? *filtered : captured;
  {
    std::lock_guard<std::mutex> lock(m_pictureMutex);
    if (!m_latest) m_latest.reset(av_frame_alloc());
    if (m_latest) {
      // The old picture is let go first because av_frame_ref expects an empty target. The new one
      // is shared by reference, not copied.
      av_frame_unref(m_latest.get());
      av_frame_ref(m_latest.get(), &picture);
    }
  }
  Draw(picture);
  Send(picture, time, number);
}

void LocalChannel::Draw(const AVFrame& picture) {
  std::vector<LumoWindow> windows;
  std::uint64_t session = 0;
  {
    std::lock_guard<std::mutex> lock(m_playoutMutex);
    if (m_playoutState != PlayoutState::Started || m_windows.empty()) return;
    // The list and its session are copied together under the lock and the drawing is done without
    // it. If RemoveWindow closes the gate in between, the session is out of date and the old list
    // is not drawn.
    windows = m_windows;
    session = m_renderSession;
  }
  m_renderGate.Call(session, [&] { m_renderer.Draw(picture, windows); });
}

// Encoding runs under m_sendMutex, because StopSend, SetCodec and Delete may replace or drop the
// encoder. The packets go out without it, so a transport that calls back into the channel does not
// block on it. The transport and session read here belong to this one picture.
void LocalChannel::Send(const AVFrame& picture, std::int64_t time, std::int64_t number) {
  Quarv_Transport* transport = nullptr;
  std::uint64_t session = 0;
  KeyFramePlan::Frame plan;
  bool first = false;
  int fir = 0;
  std::uint32_t format = 0;
  std::int64_t duration = 0;
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (m_sendState != SendState::Sending || !m_encoder || !m_transport) return;
    plan = m_plan.Next();
    if (!m_encoder->Encode(picture, plan.key, m_encodedFrames++, m_encoded)) {
      // The receivers need the key frame that did not come out.
      if (plan.key) m_plan.Restart();
      return;
    }
    transport = m_transport;
    session = m_sendSession;
    first = m_firstFrame;
    m_firstFrame = false;
    fir = m_plan.Requests();
    format = LumoFormatWord(m_encoder->Width(), m_encoder->Height(), kLumoCodecH264);
    // At 15 pictures a second each one lasts 666666 units. Without a capture, as when pictures are
    // fed and a codec size is set, the default rate applies.
    const int frameRate = m_frameRate > 0 ? m_frameRate.load() : kDefaultFrameRate;
    duration = kTicksPerSecond / frameRate;
  }
  ++m_encodedCount;
  const int size = static_cast<int>(m_encoded.data.size());
  // Rounded up: 3000 bytes make (3000 + 1199) / 1200 = 3 packets of 1200, 1200 and 600 bytes. An
  // encoder that gave no bytes makes 0 packets, and nothing is sent.
  const int count = (size + kMaxPacketPayload - 1) / kMaxPacketPayload;
  if (count <= 0 || count > kMaxPacketsPerFrame) return;
  if (TraceFrames()) {
    PALVO_LOG_DETAIL("Lumora: channel %d sends frame %lld: typ %d gop %d, %d bytes in %d packets", m_id,
                     static_cast<long long>(number), plan.typ, plan.gop, size, count);
  }
  for (int ps = 0; ps < count; ++ps) {
    const int offset = ps * kMaxPacketPayload;
    const int length = std::min(kMaxPacketPayload, size - offset);
    const bool sent = m_sendGate.Call(session, [&] {
      // The sample starts with one reference, which the Release below gives up. A transport that
      // wants to keep it beyond SendPacket must take its own.
      auto* sample = new LumoMediaSample(length);
      std::uint8_t* data = nullptr;
      sample->GetPointer(&data);
      std::memcpy(data, m_encoded.data.data() + offset, static_cast<std::size_t>(length));
      sample->SetActualDataLength(length);
      REFERENCE_TIME start = time;
      REFERENCE_TIME stop = time + duration;
      sample->SetTime(&start, &stop);
      // Media time counts pictures, not 100-ns units. All packets of a picture carry the same
      // times, total size and packet count; the packet number ps tells them apart.
      std::int64_t mediaStart = number;
      std::int64_t mediaStop = number + 1;
      sample->SetMediaTime(&mediaStart, &mediaStop);
      sample->SetSyncPoint(plan.key);
      sample->SetDiscontinuity(first);
      sample->SetFrameType(plan.typ);
      sample->SetDr(plan.typ == 2);
      sample->SetGop(plan.gop);
      sample->SetPs(static_cast<std::uint16_t>(ps));
      sample->SetPn(static_cast<std::uint16_t>(count));
      sample->SetSiz(size);
      sample->SetFir(fir);
      transport->SendPacket(m_id, sample, 0, format, 0);
      sample->Release();
    });
    // The gate was closed by StopSend, SetTransport or Delete, so the rest of this picture is
    // given up too.
    if (!sent) return;
    ++m_packets;
  }
}

int LocalChannel::SetTransport(Quarv_Transport* transport) {
  bool sending = false;
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (m_sendState == SendState::Deleted) return kLumoErrorBadState;
    // Null is accepted: Send then returns before encoding, and StartSend refuses until a transport
    // is set.
    m_transport = transport;
    sending = m_sendState == SendState::Sending;
  }
  if (!sending) return kLumoErrorNone;
  // The old transport hears nothing more once this returns.
  m_sendGate.Close();
  std::lock_guard<std::mutex> lock(m_sendMutex);
  // The lock was released for the close, since a callback inside the gate may itself want
  // m_sendMutex. StopSend or Delete may have come in between, so the gate is opened again only if
  // the channel still sends.
  if (m_sendState == SendState::Sending) m_sendSession = m_sendGate.Open();
  return kLumoErrorNone;
}

// Under m_sendMutex. The size set with the codec wins over the capture's; with neither, sending
// cannot start. The new encoder replaces the old one after it has opened, so a failure leaves a
// running one in place. The key frame plan restarts because receivers cannot decode the new stream
// from its middle.
int LocalChannel::OpenEncoder() {
  int width = m_codecWidth;
  int height = m_codecHeight;
  if (width == 0) {
    width = m_width;
    height = m_height;
  }
  int frameRate = m_frameRate;
  // x264 codes 4:2:0 pictures of even sides: an odd side of a file's picture
  // loses its last line or column.
  width &= ~1;
  // A picture of 353x241 is encoded as 352x240.
  height &= ~1;
  if (width == 0 || height == 0) return kLumoErrorBadState;
  if (frameRate == 0) frameRate = kDefaultFrameRate;
  auto encoder = std::make_unique<Encoder>();
  std::string error;
  if (!encoder->Open(width, height, frameRate, m_codec.bitRateKbps, error)) {
    PALVO_LOG_ERROR("Lumora: channel %d: %s", m_id, error.c_str());
    return kLumoErrorCodecFailed;
  }
  m_encoder = std::move(encoder);
  m_plan.Restart();
  return kLumoErrorNone;
}

int LocalChannel::SetCodec(const LumoCodecRecord& record, int width, int height) {
  // Zero for both sides means that the encoder follows the capture's size; one side alone is
  // refused.
  if (!ValidCodec(record) || ((width != 0 || height != 0) && !ValidSize(width, height)))
    return kLumoErrorBadArgument;
  if (OnCaptureThread()) return kLumoErrorBadState;
  std::lock_guard<std::mutex> lock(m_sendMutex);
  if (m_sendState == SendState::Deleted) return kLumoErrorBadState;
  m_codec = record;
  m_codecWidth = width;
  m_codecHeight = height;
  if (record.keyFrameInterval >= 1 && record.keyFrameInterval <= kMaxKeyFrameInterval)
    m_plan.SetInterval(record.keyFrameInterval);
  // While sending, the change takes effect at once through a new encoder; otherwise StartSend uses
  // it.
  return m_sendState == SendState::Sending ? OpenEncoder() : kLumoErrorNone;
}

int LocalChannel::StartSend() {
  if (OnCaptureThread()) return kLumoErrorBadState;
  std::lock_guard<std::mutex> lock(m_sendMutex);
  if (m_sendState == SendState::Sending) return kLumoErrorNone;
  if (m_sendState == SendState::Deleted || !m_transport) return kLumoErrorBadState;
  if (const int error = OpenEncoder(); error != kLumoErrorNone) return error;
  SetSendState(SendState::Sending);
  m_firstFrame = true;
  // Opened last, when the encoder and the state are ready. Until the lock is released Send cannot
  // read the new session.
  m_sendSession = m_sendGate.Open();
  return kLumoErrorNone;
}

int LocalChannel::StopSend() {
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (m_sendState != SendState::Sending) return m_sendState == SendState::Deleted ? kLumoErrorBadState : 0;
    SetSendState(SendState::Off);
    // Send encodes under the same lock, so the encoder is not in use here. The gate is closed
    // after the lock is released, as a callback still running may need it.
    m_encoder.reset();
  }
  m_sendGate.Close();
  return kLumoErrorNone;
}

int LocalChannel::RequestKeyFrame(int interval) {
  std::lock_guard<std::mutex> lock(m_sendMutex);
  if (m_sendState == SendState::Deleted) return kLumoErrorBadState;
  m_plan.Request(interval);
  return kLumoErrorNone;
}

int LocalChannel::ConstructPlayout(bool renderType1) {
  std::lock_guard<std::mutex> lock(m_playoutMutex);
  if (m_playoutState != PlayoutState::None) return kLumoErrorBadState;
  SetPlayoutState(PlayoutState::Constructed);
  m_renderType1 = renderType1;
  return kLumoErrorNone;
}

int LocalChannel::DestructPlayout() {
  {
    std::lock_guard<std::mutex> lock(m_playoutMutex);
    if (m_playoutState == PlayoutState::Deleted) return kLumoErrorBadState;
    // With the list empty and the state changed, a later Draw returns early; closing the gate then
    // ends one that already holds a copy of the list.
    m_windows.clear();
    SetPlayoutState(PlayoutState::None);
  }
  m_renderGate.Close();
  return kLumoErrorNone;
}

// May be called again to show the picture in more windows: the gate is opened by the first call
// only. A window already listed is not added twice, as it would be drawn twice for each picture.
int LocalChannel::StartPlayout(LumoWindow window) {
  if (!vidsurface::SurfaceExists(window)) return kLumoErrorBadArgument;
  std::lock_guard<std::mutex> lock(m_playoutMutex);
  if (m_playoutState != PlayoutState::Constructed && m_playoutState != PlayoutState::Started)
    return kLumoErrorBadState;
  if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end()) m_windows.push_back(window);
  if (m_playoutState == PlayoutState::Constructed) {
    SetPlayoutState(PlayoutState::Started);
    m_renderSession = m_renderGate.Open();
  }
  return kLumoErrorNone;
}

int LocalChannel::AddWindow(LumoWindow window) {
  if (!vidsurface::SurfaceExists(window)) return kLumoErrorBadArgument;
  std::lock_guard<std::mutex> lock(m_playoutMutex);
  if (m_playoutState != PlayoutState::Started) return kLumoErrorBadState;
  // The gate stays as it is: the next Draw copies the longer list.
  if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end()) m_windows.push_back(window);
  return kLumoErrorNone;
}

int LocalChannel::RemoveWindow(LumoWindow window) {
  {
    std::lock_guard<std::mutex> lock(m_playoutMutex);
    const auto it = std::find(m_windows.begin(), m_windows.end(), window);
    if (it == m_windows.end()) return kLumoErrorBadArgument;
    m_windows.erase(it);
    if (m_playoutState != PlayoutState::Started) return kLumoErrorNone;
  }
  // Nothing more is drawn into the window once this returns.
  m_renderGate.Close();
  std::lock_guard<std::mutex> lock(m_playoutMutex);
  // The other windows go on under a new session. The state is looked at again because
  // DestructPlayout or Delete may have run while the lock was free, and their closed gate must
  // stay closed.
  if (m_playoutState == PlayoutState::Started) m_renderSession = m_renderGate.Open();
  return kLumoErrorNone;
}

int LocalChannel::SetWindowRect(LumoWindow window, const LumoRect& rect) {
  // An empty rectangle is accepted; one with its edges crossed is refused.
  if (rect.Width() < 0 || rect.Height() < 0) return kLumoErrorBadArgument;
  return vidsurface::SetRect(window, rect) ? kLumoErrorNone : kLumoErrorBadArgument;
}

int LocalChannel::SetFilter(int index, bool on) {
  if (index < 0 || index >= kFilterCount) return kLumoErrorBadArgument;
  std::lock_guard<std::mutex> lock(m_filterMutex);
  m_filters.set(static_cast<std::size_t>(index), on);
  return kLumoErrorNone;
}

int LocalChannel::ShowTitle(bool caption, const TitleBannerInfo& info) {
  std::lock_guard<std::mutex> lock(m_titleMutex);
  std::unique_ptr<TitleBand>& band = caption ? m_caption : m_banner;
  // A title already shown keeps its band and takes the new settings. ProcessPicture draws under
  // the same mutex, so no picture mixes old and new ones.
  if (band)
    band->Set(info);
  else
    band = std::make_unique<TitleBand>(info, -1);
  return kLumoErrorNone;
}

int LocalChannel::HideTitle(bool caption) {
  std::lock_guard<std::mutex> lock(m_titleMutex);
  (caption ? m_caption : m_banner).reset();
  return kLumoErrorNone;
}

int LocalChannel::Snapshot(const unsigned char*& data, int& length) {
  LumoWindow first = 0;
  {
    std::lock_guard<std::mutex> lock(m_playoutMutex);
    // The first window of the list is passed on, or 0 without one. The playout lock is released
    // before the picture lock is taken, so the two are not held together.
    if (!m_windows.empty()) first = m_windows.front();
  }
  std::lock_guard<std::mutex> lock(m_pictureMutex);
  return TakeSnapshot(first, m_latest.get(), m_snapshot, data, length) ? kLumoErrorNone : kLumoErrorNoPicture;
}

// Sending and playout end first, so a capture thread still running has nowhere to deliver while it
// is being joined. The kept picture goes last, because ProcessPicture on that thread writes it.
// Refused on the capture thread, which cannot join itself. A second call finds all of it done and
// succeeds.
int LocalChannel::Delete() {
  if (OnCaptureThread()) return kLumoErrorBadState;
  {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    SetSendState(SendState::Deleted);
    m_encoder.reset();
    m_transport = nullptr;
  }
  m_sendGate.Close();
  {
    std::lock_guard<std::mutex> lock(m_playoutMutex);
    SetPlayoutState(PlayoutState::Deleted);
    m_windows.clear();
  }
  m_renderGate.Close();
  {
    std::lock_guard<std::mutex> lock(m_captureMutex);
    StopCaptureThread();
    m_source.reset();
    m_file.reset();
    m_screen.reset();
    m_fileSound = nullptr;
    SetCaptureState(CaptureState::Deleted);
  }
  std::lock_guard<std::mutex> lock(m_pictureMutex);
  m_latest.reset();
  m_snapshot.clear();
  return kLumoErrorNone;
}

// The three values are read one after another without a lock, so during a capture they may belong
// to different moments. Pictures count whether or not the channel sends, encoded ones after the
// encoder succeeded, and packets after the gate let them through.
testhooks::SendCounters LocalChannel::Counters() const {
  testhooks::SendCounters counters;
  counters.pictures = m_pictures.load();
  counters.encoded = m_encodedCount.load();
  counters.packets = m_packets.load();
  return counters;
}

}  // namespace lumora
