/*
 * Carries one TCP connection from open to close as a chain of asio operations on the connection's
 * strand. A client socket is resolved if need be, then connected, while an accepted one starts out
 * connected; both meet in OpenedStream, which reports the opening and starts the read loop. Each
 * read is appended to m_in, cut into frames or passed on raw, and followed by the next read. A
 * write loop sends what is queued and shuts our side once a closing connection has nothing left.
 * Completion handlers look at m_phase first, since the connection may have ended while they
 * waited.
 */
#include "StreamConnection.h"

#include <sys/socket.h>

#include <asio/connect.hpp>
#include <asio/write.hpp>
#include <cstring>
#include <utility>

#include "netio/Frame.h"
#include "palvo/Log.h"

namespace netio {

namespace {

// Give up an open that neither succeeds nor fails by then (a silent address
// would otherwise wait for the kernel's two minutes).
constexpr auto kConnectLimit = std::chrono::seconds(20);
// After Close, what is queued has this long to go out before the socket is
// cut.
constexpr auto kCloseFlushLimit = std::chrono::seconds(5);
// After our side is shut, unread input is drained for this long so that the
// close goes out as a FIN (a socket closed with unread input resets the
// connection and the peer may lose what we sent last).
constexpr auto kLingerLimit = std::chrono::seconds(2);
// Read size: room for many small frames or a few large ones per system
// call; a frame larger than this gets room for the whole frame.
constexpr std::size_t kReadChunk = 256 * 1024;
// A receive buffer grown for a large frame is given back above this size.
constexpr std::size_t kKeepBuffer = 1024 * 1024;

}  // namespace

StreamConnection::StreamConnection(asio::io_context& context, int networkType)
    : Connection(context, networkType, true), m_socket(m_strand), m_resolver(m_strand) {}

void StreamConnection::StartClient(IOEvent* sink, std::string localIp, int localPort, std::string remoteIp,
                                   int remotePort, bool reusePort) {
  KeepForOwner();
  OnStrand([this, sink, localIp = std::move(localIp), localPort, remoteIp = std::move(remoteIp), remotePort,
            reusePort] {
    m_localIp = localIp;
    m_localPort = localPort;
    m_reusePort = reusePort;
    // Attached before anything can fail, so that IO_EVENT_OPEN_FAILED has a sink to go to.
    Attach(sink, nullptr);
    std::error_code error;
    // An error here only means that remoteIp is not a numeric address; it is then resolved as a
    // host name below.
    const asio::ip::address address = asio::ip::make_address(remoteIp, error);
    // Checked before the casts to unsigned short, which would turn 65536 into 0.
    if (remotePort <= 0 || remotePort > 65535) {
      PALVO_LOG(3, "netio: bad port %d for %s", remotePort, remoteIp.c_str());
      Finish(IO_EVENT_OPEN_FAILED);
      return;
    }
    if (!error) {
      Connect(asio::ip::tcp::endpoint(address, static_cast<unsigned short>(remotePort)));
      return;
    }
    m_resolver.async_resolve(
        remoteIp, std::to_string(remotePort),
        asio::bind_executor(m_strand, [self = std::static_pointer_cast<StreamConnection>(shared_from_this())](
                                          const std::error_code& error,
                                          const asio::ip::tcp::resolver::results_type& results) {
          if (self->m_phase != Phase::kOpening) return;
          if (error || results.empty()) {
            PALVO_LOG(3, "netio: cannot resolve the remote host: %s", error.message().c_str());
            self->Finish(IO_EVENT_OPEN_FAILED);
            return;
          }
          self->Connect(results.begin()->endpoint());
        }));
  });
}

void StreamConnection::Connect(const asio::ip::tcp::endpoint& remote) {
  std::error_code error;
  m_socket.open(remote.protocol(), error);
  // The sharing options count only if they are set before bind.
  if (!error && m_reusePort) {
    m_socket.set_option(asio::socket_base::reuse_address(true), error);
    int one = 1;
    if (!error && ::setsockopt(m_socket.native_handle(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0) {
      error = std::error_code(errno, std::system_category());
    }
  }
  // With neither given, the system picks both at the connect; with an address alone, port 0 leaves
  // just the port to it.
  if (!error && (!m_localIp.empty() || m_localPort != 0)) {
    asio::ip::address local = m_localIp.empty() ? asio::ip::address(asio::ip::address_v4::any())
                                                : asio::ip::make_address(m_localIp, error);
    if (!error)
      m_socket.bind(asio::ip::tcp::endpoint(local, static_cast<unsigned short>(m_localPort)), error);
  }
  if (error) {
    PALVO_LOG(3, "netio: cannot prepare the socket: %s", error.message().c_str());
    Finish(IO_EVENT_OPEN_FAILED);
    return;
  }
  auto self = std::static_pointer_cast<StreamConnection>(shared_from_this());
  // Timer and connect race: a connect that completes first cancels the timer, and one that
  // completes after the timeout finds the phase changed and does nothing.
  ArmTimer(std::chrono::duration_cast<std::chrono::milliseconds>(kConnectLimit), [this] {
    PALVO_LOG(3, "netio: open timed out");
    Finish(IO_EVENT_OPEN_FAILED);
  });
  m_socket.async_connect(remote, asio::bind_executor(m_strand, [self](const std::error_code& error) {
                           if (self->m_phase != Phase::kOpening) return;
                           self->CancelTimer();
                           if (error) {
                             PALVO_LOG_DETAIL("netio: open failed: %s", error.message().c_str());
                             self->Finish(IO_EVENT_OPEN_FAILED);
                             return;
                           }
                           self->OpenedStream(IO_EVENT_CLIENT_OPEN_OK);
                         }));
}

void StreamConnection::StartAccepted(std::shared_ptr<SinkGate> gate) {
  KeepForOwner();
  OnStrand([this, gate = std::move(gate)]() mutable {
    UseGate(std::move(gate));
    OpenedStream(IO_EVENT_ACCEPT);
  });
}

void StreamConnection::OpenedStream(int first) {
  std::error_code error;
  const auto local = m_socket.local_endpoint(error);
  const auto peer = m_socket.remote_endpoint(error);
  // Turns Nagle's algorithm off, so a small frame does not wait for the peer to acknowledge
  // earlier data.
  m_socket.set_option(asio::ip::tcp::no_delay(true), error);
  Opened(first, local.address().to_string(), local.port(), peer.address().to_string(), peer.port());
  // Reading starts only after the open event, so a SetRawMode made in it holds from the first
  // byte. The owner may also have closed by now, hence the check.
  if (m_phase == Phase::kOpen || m_phase == Phase::kClosing) ReadSome();
}

void StreamConnection::SetRawMode() {
  SetFramedOut(false);
  // m_framedIn belongs to the strand. Already on it, the change is made at once and holds for the
  // next bytes ProcessInput looks at; otherwise it is queued.
  if (m_strand.running_in_this_thread()) {
    m_framedIn = false;
  } else {
    OnStrand([this] { m_framedIn = false; });
  }
}

void StreamConnection::StartFraming(const void* pending, int length) {
  SetFramedOut(true);
  // Copied because pending may point into a receive buffer that is valid only during the callback.
  std::vector<char> bytes;
  if (pending && length > 0) {
    bytes.assign(static_cast<const char*>(pending), static_cast<const char*>(pending) + length);
  }
  // Only notes the switch: m_in may still back the data of the callback under way, so ProcessInput
  // joins the bytes once that callback has returned.
  auto apply = [this](std::vector<char> bytes) {
    m_framedIn = true;
    m_switchedToFraming = true;
    m_pendingFramed.insert(m_pendingFramed.end(), bytes.begin(), bytes.end());
  };
  if (m_strand.running_in_this_thread()) {
    apply(std::move(bytes));
  } else {
    OnStrand([apply, bytes = std::move(bytes)]() mutable { apply(std::move(bytes)); });
  }
}

// Starts the next read; one at a time, because m_in must not move while asio writes into it. The
// buffer is rewound or given back only when no undelivered bytes are left.
void StreamConnection::ReadSome() {
  if (m_inBegin == m_inEnd) {
    m_inBegin = m_inEnd = 0;
    if (m_in.size() > kKeepBuffer) std::vector<char>().swap(m_in);
  }
  std::size_t want = kReadChunk;
  const std::size_t have = m_inEnd - m_inBegin;
  // Makes room for the rest of a large frame at once. With 100000 bytes held and a payload of
  // 1000000, whole is 1000005, more than the 362144 a normal read could reach, so want becomes
  // 900005.
  if (m_framedIn && have >= kFrameHeaderSize) {
    const FrameHeader header =
        DecodeFrameHeader(reinterpret_cast<const unsigned char*>(m_in.data() + m_inBegin));
    const std::size_t whole = kFrameHeaderSize + header.length;
    if (whole > have + want) want = whole - have;
  }
  if (m_in.size() - m_inEnd < want) {
    // Moving the undelivered bytes to the front may free enough room; the buffer grows only if it
    // does not.
    if (m_inBegin > 0) {
      std::memmove(m_in.data(), m_in.data() + m_inBegin, have);
      m_inBegin = 0;
      m_inEnd = have;
    }
    if (m_in.size() - m_inEnd < want) m_in.resize(m_inEnd + want);
  }
  m_socket.async_read_some(
      asio::buffer(m_in.data() + m_inEnd, m_in.size() - m_inEnd),
      asio::bind_executor(
          m_strand, [self = std::static_pointer_cast<StreamConnection>(shared_from_this())](
                        const std::error_code& error, std::size_t bytes) { self->OnRead(error, bytes); }));
}

void StreamConnection::OnRead(const std::error_code& error, std::size_t bytes) {
  switch (m_phase) {
    case Phase::kDone:
    case Phase::kOpening:
      return;
    // Input is thrown away here; the peer's end of stream, or an error, closes the socket before
    // the linger timer does.
    case Phase::kLingering:
      if (error) {
        CloseSocket();
        CancelTimer();
        m_phase = Phase::kDone;
      } else {
        m_inBegin = m_inEnd = 0;
        ReadSome();
      }
      return;
    case Phase::kClosing:
      if (error) {
        // The peer went away before our queue drained.
        Finish(IO_EVENT_CLOSED);
        return;
      }
      // Discards the input but keeps reading, so that the peer's close is still noticed.
      m_inBegin = m_inEnd = 0;
      ReadSome();
      return;
    case Phase::kOpen:
      break;
  }
  if (error) {
    if (error != asio::error::eof) PALVO_LOG_DETAIL("netio: read failed: %s", error.message().c_str());
    Finish(IO_EVENT_CLOSED);
    return;
  }
  m_inEnd += bytes;
  DeliverBatch([this] { ProcessInput(); });
  DropRetiredFilters();
  if (m_phase == Phase::kOpen || m_phase == Phase::kClosing) ReadSome();
}

void StreamConnection::ProcessInput() {
  // Each delivery runs owner code that may close the connection, so the phase is tested again
  // before the next one.
  while (m_phase == Phase::kOpen) {
    if (m_switchedToFraming) {
      // Bytes of the framed stream that the owner read in raw mode come first.
      m_switchedToFraming = false;
      if (!m_pendingFramed.empty()) {
        std::vector<char> joined = std::move(m_pendingFramed);
        m_pendingFramed.clear();
        joined.insert(joined.end(), m_in.begin() + static_cast<long>(m_inBegin),
                      m_in.begin() + static_cast<long>(m_inEnd));
        m_in = std::move(joined);
        m_inBegin = 0;
        m_inEnd = m_in.size();
      }
    }
    const std::size_t have = m_inEnd - m_inBegin;
    if (have == 0) return;
    if (!m_framedIn) {
      const char* data = m_in.data() + m_inBegin;
      // Consumed before delivery: if the owner calls StartFraming from this event, the join above
      // adds no byte a second time.
      m_inBegin = m_inEnd;
      DeliverData(IO_EVENT_READ_OK, data, static_cast<int>(have));
      continue;
    }
    const FrameCut cut = CutFrame(m_in.data() + m_inBegin, have);
    const FrameHeader& header = cut.header;
    if (cut.result == FrameCut::kRefused) {
      PALVO_LOG(3, "netio: bad frame (length %u, kind %u) from %s:%s; closing", header.length, header.kind,
                GetInfo(IO_INFO_PEER_IP).c_str(), GetInfo(IO_INFO_PEER_PORT).c_str());
      Finish(IO_EVENT_CLOSED);
      return;
    }
    // The partial frame stays in m_in for the next read. With 12 bytes and a payload length of 4,
    // one pass consumes 9 and the next stops here with 3 left.
    if (cut.result == FrameCut::kIncomplete) return;
    const char* payload = m_in.data() + m_inBegin + kFrameHeaderSize;
    m_inBegin += kFrameHeaderSize + header.length;
    DeliverData(header.kind == kFrameKindFirst ? IO_EVENT_READ_OK : IO_EVENT_READ2_OK, payload,
                static_cast<int>(header.length));
  }
}

void StreamConnection::StartWrite() {
  // A non-empty m_onWire means a write is under way; its completion calls StartWrite again and
  // picks up what was queued meanwhile.
  if (m_phase == Phase::kDone || m_phase == Phase::kLingering || !m_onWire.empty()) return;
  TakeQueued(m_onWire);
  if (m_onWire.empty()) {
    if (m_phase == Phase::kClosing) CloseGracefully();
    return;
  }
  // Everything queued, in one buffer: one system call for many frames.
  asio::async_write(
      m_socket, asio::buffer(m_onWire.bytes),
      asio::bind_executor(m_strand, [self = std::static_pointer_cast<StreamConnection>(shared_from_this())](
                                        const std::error_code& error, std::size_t) {
        if (self->m_phase == Phase::kDone || self->m_phase == Phase::kLingering) return;
        if (error) {
          PALVO_LOG_DETAIL("netio: write failed: %s", error.message().c_str());
          Recycle(self->m_onWire);
          self->Finish(IO_EVENT_CLOSED);
          return;
        }
        // Still marked as under way while the write events run.
        self->Written(self->m_onWire, 0, self->m_onWire.sends.size());
        // Must come before StartWrite, which returns at once while m_onWire holds anything.
        Recycle(self->m_onWire);
        self->StartWrite();
      }));
}

void StreamConnection::BeginClose() {
  // Nothing more is delivered; what is queued still goes out, for a while.
  ArmTimer(std::chrono::duration_cast<std::chrono::milliseconds>(kCloseFlushLimit), [this] {
    PALVO_LOG(3, "netio: queued data did not go out in time; cutting the connection");
    Finish(IO_EVENT_CLOSED);
  });
  // With a write under way, its completion handler carries on to the graceful close instead.
  if (m_onWire.empty()) StartWrite();
}

// Reached from StartWrite once the queue is empty. Only the sending side is shut, so input can
// still be drained until the peer ends or the timer cuts the socket.
void StreamConnection::CloseGracefully() {
  std::error_code ignored;
  m_socket.shutdown(asio::socket_base::shutdown_send, ignored);
  Finish(IO_EVENT_CLOSED, true);
  ArmTimer(std::chrono::duration_cast<std::chrono::milliseconds>(kLingerLimit), [this] {
    CloseSocket();
    m_phase = Phase::kDone;
  });
}

// Operations still pending complete with an error, and their handlers still run.
void StreamConnection::CloseSocket() {
  std::error_code ignored;
  m_resolver.cancel();
  m_socket.close(ignored);
}

}  // namespace netio
