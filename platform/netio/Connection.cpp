#include "Connection.h"

#include <algorithm>
#include <asio/bind_executor.hpp>
#include <asio/post.hpp>
#include <cstring>
#include <exception>
#include <future>
#include <utility>

#include "Engine.h"
#include "netio/Frame.h"
#include "palvo/Log.h"

namespace netio {

namespace {
// What a zero-length event points at, so that a sink never sees a null buffer.
const char kEmpty[1] = {0};
}  // namespace

Connection::Connection(asio::io_context& context, int networkType, bool framed)
    : m_strand(asio::make_strand(context)),
      m_timer(context),
      m_networkType(networkType),
      m_framedOut(framed) {}

Connection::~Connection() = default;

int Connection::Send(const void* data, int length, int flag) {
  return Queue(data, length, kFrameKindFirst, flag != 0);
}

int Connection::Send(const void* data, int length) { return Queue(data, length, kFrameKindSecond, false); }

int Connection::Queue(const void* data, int length, unsigned char kind, bool report) {
  if (length < 0 || (length > 0 && data == nullptr) ||
      static_cast<std::uint32_t>(length) > kMaxFramePayload) {
    PALVO_LOG(3, "netio: send of %d bytes refused", length);
    return -1;
  }
  // Sends from inside a delivery go out together once it is over.
  const bool collect = m_strand.running_in_this_thread() && m_delivering;
  bool start;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_acceptSends) return -1;
    std::vector<char>& bytes = m_queue.bytes;
    const std::size_t begin = bytes.size();
    if (m_framedOut) {
      unsigned char header[kFrameHeaderSize];
      EncodeFrameHeader(static_cast<std::uint32_t>(length), kind, header);
      bytes.insert(bytes.end(), header, header + kFrameHeaderSize);
    }
    const std::size_t payload = bytes.size();
    const char* from = static_cast<const char*>(data);
    if (length > 0) bytes.insert(bytes.end(), from, from + length);
    m_queue.sends.push_back(Outgoing{begin, bytes.size() - begin, payload, report});
    m_waitingBytes += bytes.size() - begin;
    start = !m_writing;
    m_writing = true;
    if (start && collect) {
      m_writeWanted = true;
      start = false;
    }
  }
  if (start) OnStrand([this] { StartWrite(); });
  return 0;
}

void Connection::EndBatch() {
  m_delivering = false;
  bool start;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    start = m_writeWanted;
    m_writeWanted = false;
  }
  if (!start) return;
  if (std::uncaught_exceptions() > 0) {
    OnStrand([this] { StartWrite(); });
  } else {
    StartWrite();
  }
}

void Connection::TakeQueued(Burst& burst) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_queue.empty()) {
    m_writing = false;
    return;
  }
  std::swap(burst, m_queue);
}

void Connection::Written(const Burst& burst, std::size_t first, std::size_t last) {
  std::size_t bytes = 0;
  for (std::size_t i = first; i < last; ++i) bytes += burst.sends[i].size;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waitingBytes -= std::min(bytes, m_waitingBytes);
  }
  for (std::size_t i = first; i < last; ++i) {
    const Outgoing& out = burst.sends[i];
    if (!out.report || m_phase == Phase::kDone || m_phase == Phase::kLingering) continue;
    const int length = static_cast<int>(out.begin + out.size - out.payload);
    ToSink(IO_EVENT_WRITE_OK, length ? burst.bytes.data() + out.payload : kEmpty, length);
  }
  DropRetiredFilters();
}

void Connection::Recycle(Burst& burst) {
  // Room for a run of very large frames is not kept for ever; up to the
  // default send limit stays, so that a busy connection never allocates.
  constexpr std::size_t kKeepBytes = static_cast<std::size_t>(kDefaultSendLimit);
  if (burst.bytes.capacity() > kKeepBytes) {
    burst = Burst();
  } else {
    burst.clear();
  }
}

std::string Connection::GetInfo(int key) {
  if (key < IO_INFO_LOCAL_IP || key > IO_INFO_PEER_PORT) return {};
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_info[key];
}

void Connection::Close() {
  if (Engine::OnIoThread() || Engine::Stopped()) {
    // A callback (of this connection or another) runs on this thread: it
    // finishes on its own, and waiting here could wait for ever.
    Close(std::function<void()>());
    return;
  }
  std::promise<void> released;
  std::future<void> done = released.get_future();
  Close([&released] { released.set_value(); });
  done.wait();
}

void Connection::Close(std::function<void()> released) {
  // The process is ending and nothing runs any more: the connection stays
  // as it is (freeing it now would touch what is gone).
  if (Engine::Stopped()) return;
  bool first;
  std::shared_ptr<Connection> ownerHold;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    first = !m_closeRequested;
    m_closeRequested = true;
    m_acceptSends = false;
    ownerHold = std::move(m_forOwner);
  }
  m_ownerClosed.store(true, std::memory_order_release);
  // Behind every handler already queued on the strand: when this runs, no
  // callback of the connection runs and every later one sees the flag. The
  // owner's hold goes with the task, also when the library stops before it
  // runs.
  OnStrand([this, first, released = std::move(released), ownerHold = std::move(ownerHold)] {
    if (first) OwnerClosed();
    if (released) released();
  });
}

void Connection::OwnerClosed() {
  switch (m_phase) {
    case Phase::kOpening:
      // Nobody hears of it: the flag keeps the event from the sink.
      Finish(IO_EVENT_OPEN_FAILED);
      break;
    case Phase::kOpen:
      m_phase = Phase::kClosing;
      BeginClose();
      break;
    default:
      break;
  }
}

bool Connection::CloseRequested() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_closeRequested;
}

void Connection::Attach(IOEvent* sink, INetFilter* filter) {
  m_attached = true;
  if (m_strand.running_in_this_thread()) {
    ApplyAttach(sink, filter);
  } else {
    OnStrand([this, sink, filter] { ApplyAttach(sink, filter); });
  }
}

void Connection::ApplyAttach(IOEvent* sink, INetFilter* filter) {
  std::unique_ptr<INetFilter> owned(filter);
  if (m_phase == Phase::kDone || m_phase == Phase::kLingering) return;
  // A filter may be replaced from inside its own OnReceive: keep it until
  // the callbacks under way have returned.
  if (m_filter) m_retiredFilters.push_back(std::move(m_filter));
  m_filter = std::move(owned);
  m_sink = sink;
  m_gate.reset();
}

void Connection::UseGate(std::shared_ptr<SinkGate> gate) { m_gate = std::move(gate); }

bool Connection::CanSend() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_acceptSends && static_cast<long>(m_waitingBytes) < m_sendLimit;
}

void Connection::SetParam(int value) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sendLimit = value;
}

void Connection::SetFramedOut(bool framed) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_framedOut = framed;
}

void Connection::Opened(int first, const std::string& localIp, int localPort, const std::string& peerIp,
                        int peerPort) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_info[IO_INFO_LOCAL_IP] = localIp;
    m_info[IO_INFO_LOCAL_PORT] = std::to_string(localPort);
    m_info[IO_INFO_PEER_IP] = peerIp;
    m_info[IO_INFO_PEER_PORT] = std::to_string(peerPort);
    m_acceptSends = !m_closeRequested;
  }
  m_phase = Phase::kOpen;
  ToSink(first, kEmpty, 0);
  DropRetiredFilters();
}

void Connection::Deliver(int event, const char* data, int length) {
  if (m_phase != Phase::kOpen) return;
  ToSink(event, length ? data : kEmpty, length);
}

void Connection::DeliverData(int event, const char* data, int length) {
  if (m_phase != Phase::kOpen) return;
  if (length == 0) data = kEmpty;
  if (m_filter) {
    m_filter->OnReceive(event, data, length, *this);
  } else {
    ToSink(event, data, length);
  }
}

void Connection::ToSink(int event, const char* data, int length) {
  if (m_ownerClosed.load(std::memory_order_acquire)) return;
  if (m_sink) {
    m_sink->OnIOEvent(this, event, data, length);
  } else if (m_gate) {
    // Held for the call: the sink may attach the connection (which lets go
    // of the gate) and the listener may go meanwhile.
    const std::shared_ptr<SinkGate> gate = m_gate;
    // Not attached, and the listener released: nobody owns the connection
    // but the library (Release closed it, or its accept came too late).
    if (!gate->Call([&](IOEvent* sink) { sink->OnIOEvent(this, event, data, length); }) && !Attached())
      Close(std::function<void()>());
  }
}

void Connection::Finish(int lastEvent, bool linger) {
  if (m_phase == Phase::kDone || m_phase == Phase::kLingering) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_acceptSends = false;
    m_queue = Burst();
    m_waitingBytes = 0;
  }
  CancelTimer();
  if (linger) {
    m_phase = Phase::kLingering;
  } else {
    CloseSocket();
    m_phase = Phase::kDone;
  }
  ToSink(lastEvent, kEmpty, 0);
  m_sink = nullptr;
  m_gate.reset();
  m_filter.reset();
  m_retiredFilters.clear();
}

void Connection::CancelTimer() {
  ++m_timerGeneration;
  m_timer.cancel();
}

}  // namespace netio
