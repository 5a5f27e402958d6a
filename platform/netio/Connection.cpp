#include "Connection.h"

#include <asio/bind_executor.hpp>
#include <asio/post.hpp>
#include <cstring>
#include <utility>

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
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_acceptSends) return -1;
  Outgoing out;
  const std::size_t header = m_framedOut ? kFrameHeaderSize : 0;
  out.bytes.resize(header + static_cast<std::size_t>(length));
  if (header) {
    EncodeFrameHeader(static_cast<std::uint32_t>(length), kind,
                      reinterpret_cast<unsigned char*>(out.bytes.data()));
  }
  if (length > 0) std::memcpy(out.bytes.data() + header, data, static_cast<std::size_t>(length));
  out.payloadOffset = header;
  out.report = report;
  m_waitingBytes += out.bytes.size();
  m_queue.push_back(std::move(out));
  if (!m_writing) {
    m_writing = true;
    OnStrand([this] { StartWrite(); });
  }
  return 0;
}

std::vector<Connection::Outgoing> Connection::TakeQueued(std::size_t maxBytes) {
  std::vector<Outgoing> taken;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::size_t bytes = 0;
  while (!m_queue.empty() && (taken.empty() || bytes + m_queue.front().bytes.size() <= maxBytes)) {
    bytes += m_queue.front().bytes.size();
    taken.push_back(std::move(m_queue.front()));
    m_queue.pop_front();
  }
  if (taken.empty()) m_writing = false;
  return taken;
}

void Connection::Written(const std::vector<Outgoing>& written) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Outgoing& out : written) m_waitingBytes -= out.bytes.size();
  }
  for (const Outgoing& out : written) {
    if (!out.report || m_phase == Phase::kDone || m_phase == Phase::kLingering) continue;
    const int length = static_cast<int>(out.bytes.size() - out.payloadOffset);
    ToSink(IO_EVENT_WRITE_OK, length ? out.bytes.data() + out.payloadOffset : kEmpty, length);
  }
  DropRetiredFilters();
}

std::string Connection::GetInfo(int key) {
  if (key < IO_INFO_LOCAL_IP || key > IO_INFO_PEER_PORT) return {};
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_info[key];
}

void Connection::Close() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closeRequested) return;
    m_closeRequested = true;
    m_acceptSends = false;
  }
  OnStrand([this] {
    if (m_phase == Phase::kOpen) {
      m_phase = Phase::kClosing;
      BeginClose();
    }
  });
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
    m_acceptSends = true;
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
  if (m_sink) {
    m_sink->OnIOEvent(this, event, data, length);
  } else if (m_gate) {
    m_gate->Call([&](IOEvent* sink) { sink->OnIOEvent(this, event, data, length); });
  }
}

void Connection::Finish(int lastEvent, bool linger) {
  if (m_phase == Phase::kDone || m_phase == Phase::kLingering) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_acceptSends = false;
    m_queue.clear();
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
