/*
 * Takes one sample at a time from packet to picture: the assembler joins packets into a frame, the
 * decoder turns the frame into pictures, and Show keeps the latest one and draws it.
 * m_receiveMutex is held for that whole path, m_mutex only for short looks at state and counters,
 * so playout calls need not wait for a decode. Where both are held, m_receiveMutex comes first.
 * The calls that end or move playout change state under m_mutex, release it, and only then close
 * the render gate.
 */
#include "RemoteChannel.h"

#include <chrono>

#include "Picture.h"
#include "Trace.h"
#include "palvo/Log.h"
#include "util/RateLimitedLog.h"

namespace lumora {

namespace {

// Peers can send a flood of broken frames: a line a second tells enough.
palvo::util::RateLimitedLog& DecodeErrorLog() {
  static palvo::util::RateLimitedLog log(std::chrono::seconds(1));
  return log;
}

}  // namespace

RemoteChannel::RemoteChannel(int id) : m_id(id) {}

RemoteChannel::~RemoteChannel() { Delete(); }

// Called with m_mutex held. Only leaving Deleted is refused here; the callers check the other
// transitions themselves.
bool RemoteChannel::SetPlayoutState(PlayoutState next) {
  if (m_playoutState == PlayoutState::Deleted) return false;
  m_playoutState = next;
  return true;
}

int RemoteChannel::Receive(IMediaSampleEx* sample, int ps) {
  if (!sample) return kLumoErrorBadArgument;
  std::lock_guard<std::mutex> serial(m_receiveMutex);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_playoutState == PlayoutState::Deleted) return kLumoErrorBadState;
    ++m_counters.samples;
  }
  PacketView packet;
  std::uint8_t* data = nullptr;
  sample->GetPointer(&data);
  packet.data = data;
  packet.length = sample->GetActualDataLength();
  packet.typ = sample->GetFrameType();
  packet.gop = sample->GetGop();
  packet.ps = sample->GetPs();
  packet.pn = sample->GetPn();
  packet.siz = sample->GetSiz();
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  const HRESULT timed = sample->GetTime(&start, &stop);
  packet.time = timed == S_OK || timed == VFW_S_NO_STOP_TIME ? start : 0;
  // A used length beyond the block, or a ps that is not the sample's, is
  // no packet to read.
  if (packet.length > sample->GetSize() || ps != packet.ps) packet.data = nullptr;
  const FrameAssembler::Result result = m_assembler.Add(packet);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The assembler is guarded by m_receiveMutex alone, so its running totals are copied to where
    // Counters() can read them under m_mutex. They replace the old values; adding them would count
    // earlier samples again.
    const AssemblerCounters& counted = m_assembler.Counters();
    m_counters.samplesMalformed = counted.malformed;
    m_counters.samplesDuplicate = counted.duplicates;
    m_counters.framesComplete = counted.complete;
    m_counters.framesLost = counted.lost;
    m_counters.framesSkipped = counted.skipped;
  }
  if (result == FrameAssembler::Result::Dropped) return kLumoErrorBadArgument;
  if (result != FrameAssembler::Result::Frame) return kLumoErrorNone;

  // Opened with the first complete frame; after a failure the flag stays false and the next frame
  // tries again.
  if (!m_decoderOpen && !(m_decoderOpen = m_decoder.Open())) {
    PALVO_LOG_ERROR("Lumora: channel %d: cannot open the H.264 decoder", m_id);
    return kLumoErrorCodecFailed;
  }
  const std::vector<std::uint8_t>& frame = m_assembler.Frame();
  if (TraceFrames()) {
    PALVO_LOG_DETAIL("Lumora: channel %d received a frame: typ %d, %zu bytes", m_id, m_assembler.FrameType(),
                     frame.size());
  }
  const Decoder::Result decoded = m_decoder.Decode(frame.data(), static_cast<int>(frame.size()),
                                                   [&](const AVFrame& picture) { Show(picture); });
  if (decoded == Decoder::Result::Pictures) return kLumoErrorNone;
  // What follows cannot be decoded before the next key frame.
  m_assembler.WaitForKeyFrame();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (decoded == Decoder::Result::Oversized) {
      ++m_counters.picturesOversized;
    } else {
      ++m_counters.decodeErrors;
    }
  }
  int suppressed = 0;
  if (DecodeErrorLog().Allow(suppressed)) {
    PALVO_LOG_ERROR("Lumora: channel %d: %s (%d more such frames since the last line)", m_id,
                    decoded == Decoder::Result::Oversized ? "a picture beyond 4096 x 4096 dropped"
                                                          : "the decoder refused a frame",
                    suppressed);
  }
  return kLumoErrorBadArgument;
}

// Called from within Receive. The picture is kept even when playout is not started, so that
// Snapshot has something to return; window and session are copied out together, and m_mutex is
// free during the draw.
void RemoteChannel::Show(const AVFrame& picture) {
  LumoWindow window = 0;
  std::uint64_t session = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counters.framesDecoded;
    if (!m_latest) m_latest.reset(av_frame_alloc());
    if (m_latest) {
      av_frame_unref(m_latest.get());
      av_frame_ref(m_latest.get(), &picture);
    }
    if (m_playoutState != PlayoutState::Started || m_window == 0) return;
    window = m_window;
    session = m_renderSession;
  }
  int drawn = 0;
  // The session was read with the window, so it belongs to the opening of the gate made for that
  // window. If the gate does not run the call, drawn stays 0.
  m_renderGate.Call(session, [&] { drawn = m_renderer.Draw(picture, {window}); });
  std::lock_guard<std::mutex> lock(m_mutex);
  m_counters.picturesDrawn += drawn;
}

int RemoteChannel::ConstructPlayout(std::uint32_t format, bool renderType1) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_playoutState != PlayoutState::None) return kLumoErrorBadState;
  SetPlayoutState(PlayoutState::Constructed);
  m_format = format;
  m_renderType1 = renderType1;
  return kLumoErrorNone;
}

// Succeeds from every state but Deleted, also when nothing was constructed, and leaves the channel
// ready for ConstructPlayout again.
int RemoteChannel::DestructPlayout() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_playoutState == PlayoutState::Deleted) return kLumoErrorBadState;
    SetPlayoutState(PlayoutState::None);
    m_window = 0;
  }
  m_renderGate.Close();
  return kLumoErrorNone;
}

// Three cases: from Constructed it opens the gate; started on the same window it changes nothing;
// started on another window it closes the gate, then opens it for a new session.
int RemoteChannel::StartPlayout(LumoWindow window) {
  if (!vidsurface::SurfaceExists(window)) return kLumoErrorBadArgument;
  bool reopen = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_playoutState != PlayoutState::Constructed && m_playoutState != PlayoutState::Started)
      return kLumoErrorBadState;
    reopen = m_playoutState == PlayoutState::Started && m_window != window;
    if (!reopen) {
      m_window = window;
      if (m_playoutState == PlayoutState::Constructed) {
        SetPlayoutState(PlayoutState::Started);
        m_renderSession = m_renderGate.Open();
      }
      return kLumoErrorNone;
    }
  }
  // Another window: nothing more goes into the old one once this returns.
  m_renderGate.Close();
  std::lock_guard<std::mutex> lock(m_mutex);
  // m_mutex was free during Close, so a stop or a delete may have come in between; the new window
  // must not undo it.
  if (m_playoutState != PlayoutState::Started) return kLumoErrorBadState;
  m_window = window;
  m_renderSession = m_renderGate.Open();
  return kLumoErrorNone;
}

// Goes back to Constructed, so StartPlayout can follow without a new ConstructPlayout. Stopping
// what is not started is no error.
int RemoteChannel::StopPlayout() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_playoutState == PlayoutState::Deleted) return kLumoErrorBadState;
    if (m_playoutState != PlayoutState::Started) return kLumoErrorNone;
    SetPlayoutState(PlayoutState::Constructed);
    m_window = 0;
  }
  m_renderGate.Close();
  return kLumoErrorNone;
}

// m_window is nonzero only while playout is started, which makes it the state check here. An empty
// rectangle is accepted.
int RemoteChannel::SetWindowRect(const LumoRect& rect) {
  if (rect.Width() < 0 || rect.Height() < 0) return kLumoErrorBadArgument;
  LumoWindow window = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    window = m_window;
  }
  if (window == 0) return kLumoErrorBadState;
  return vidsurface::SetRect(window, rect) ? kLumoErrorNone : kLumoErrorBadArgument;
}

// The bytes live in m_snapshot, so data holds until the next successful snapshot or Delete. With
// playout stopped m_window is 0 and the kept picture is used.
int RemoteChannel::Snapshot(const unsigned char*& data, int& length) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return TakeSnapshot(m_window, m_latest.get(), m_snapshot, data, length) ? kLumoErrorNone
                                                                          : kLumoErrorNoPicture;
}

// The state goes first, so a StartPlayout that is between its two locks finds Deleted and gives
// up. The destructor calls this too, so it must bear being called twice.
int RemoteChannel::Delete() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    SetPlayoutState(PlayoutState::Deleted);
    m_window = 0;
  }
  m_renderGate.Close();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_latest.reset();
  m_snapshot.clear();
  return kLumoErrorNone;
}

testhooks::ReceiveCounters RemoteChannel::Counters() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_counters;
}

}  // namespace lumora
