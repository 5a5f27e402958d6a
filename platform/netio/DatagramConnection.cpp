/*
 * Runs one connected UDP socket as a connection whose work all happens on its strand. StartClient
 * posts the opening, which goes through a name lookup when the remote host is not a literal
 * address, and Open then binds, connects and starts a receive loop with one read pending at a
 * time. Sends leave through StartWrite, which takes the base's queue a burst at a time and is
 * called again by each completed send until nothing waits. Failures before the open end in
 * IO_EVENT_OPEN_FAILED, while a failed send or receive leaves the connection running.
 */
#include "DatagramConnection.h"

#include <utility>

#include "palvo/Log.h"

namespace netio {

namespace {
// The largest UDP payload over IPv4.
constexpr std::size_t kMaxDatagram = 65507;
// Ports that TCP offered and UDP found taken before the choice is left to
// the system.
constexpr int kTcpFreePortTries = 8;
}  // namespace

DatagramConnection::DatagramConnection(asio::io_context& context)
    : Connection(context, ENETWORKTYPE_UDP, false), m_socket(m_strand), m_resolver(m_strand) {}

void DatagramConnection::StartClient(IOEvent* sink, std::string localIp, int localPort, std::string remoteIp,
                                     int remotePort) {
  KeepForOwner();
  // The bare this is valid in the task because OnStrand holds a shared pointer until the task has
  // run.
  OnStrand([this, sink, localIp = std::move(localIp), localPort, remoteIp = std::move(remoteIp), remotePort] {
    m_localIp = localIp;
    m_localPort = localPort;
    Attach(sink, nullptr);
    // Checked before the cast to 16 bits, which would turn 70000 into port 4464.
    if (remotePort <= 0 || remotePort > 65535) {
      PALVO_LOG(3, "netio: bad port %d for %s", remotePort, remoteIp.c_str());
      Finish(IO_EVENT_OPEN_FAILED);
      return;
    }
    std::error_code error;
    const asio::ip::address address = asio::ip::make_address(remoteIp, error);
    if (!error) {
      Open(asio::ip::udp::endpoint(address, static_cast<unsigned short>(remotePort)));
      return;
    }
    m_resolver.async_resolve(
        remoteIp, std::to_string(remotePort),
        asio::bind_executor(
            m_strand,
            [self = std::static_pointer_cast<DatagramConnection>(shared_from_this())](
                const std::error_code& error, const asio::ip::udp::resolver::results_type& results) {
              // The attempt may have ended during the lookup; going on would open a socket for a
              // finished connection.
              if (self->m_phase != Phase::kOpening) return;
              if (error || results.empty()) {
                PALVO_LOG(3, "netio: cannot resolve the remote host: %s", error.message().c_str());
                self->Finish(IO_EVENT_OPEN_FAILED);
                return;
              }
              self->Open(results.begin()->endpoint());
            }));
  });
}

void DatagramConnection::Open(const asio::ip::udp::endpoint& remote) {
  std::error_code error;
  m_socket.open(remote.protocol(), error);
  if (!error && (!m_localIp.empty() || m_localPort != 0)) {
    // A malformed local address sets error, which skips both bind and connect and ends in
    // IO_EVENT_OPEN_FAILED.
    asio::ip::address local = m_localIp.empty() ? asio::ip::address(asio::ip::address_v4::any())
                                                : asio::ip::make_address(m_localIp, error);
    // A given port is bound as it is. With port 0 the TCP-free search comes first, and only if it
    // fails does this bind let the system choose.
    if (!error && (m_localPort != 0 || !BindToTcpFreePort(local)))
      m_socket.bind(asio::ip::udp::endpoint(local, static_cast<unsigned short>(m_localPort)), error);
  } else if (!error) {
    // The result can be ignored: connect gives a socket that is still unbound a port of its own.
    BindToTcpFreePort(remote.address().is_v6() ? asio::ip::address(asio::ip::address_v6::any())
                                               : asio::ip::address(asio::ip::address_v4::any()));
  }
  if (!error) m_socket.connect(remote, error);
  if (error) {
    PALVO_LOG(3, "netio: cannot open the datagram socket: %s", error.message().c_str());
    Finish(IO_EVENT_OPEN_FAILED);
    return;
  }
  const auto local = m_socket.local_endpoint(error);
  Opened(IO_EVENT_CLIENT_OPEN_OK, local.address().to_string(), local.port(), remote.address().to_string(),
         remote.port());
  // Opened runs the sink's callback, so the phase is read again before the first read.
  if (m_phase == Phase::kOpen) Receive();
}

bool DatagramConnection::BindToTcpFreePort(const asio::ip::address& local) {
  for (int i = 0; i < kTcpFreePortTries; ++i) {
    std::error_code error;
    asio::ip::tcp::socket probe(m_socket.get_executor());
    probe.open(local.is_v6() ? asio::ip::tcp::v6() : asio::ip::tcp::v4(), error);
    if (!error) probe.bind(asio::ip::tcp::endpoint(local, 0), error);
    // The probe holds the TCP port until this pass ends, so it stays taken while UDP tries the
    // same number. If TCP offers 50000 and UDP has it in use, the next pass asks for another; a
    // failure on the TCP side gives up at once.
    const unsigned short port = error ? 0 : probe.local_endpoint(error).port();
    if (error || port == 0) return false;
    m_socket.bind(asio::ip::udp::endpoint(local, port), error);
    if (!error) return true;
  }
  return false;
}

void DatagramConnection::Receive() {
  m_in.resize(kMaxDatagram);
  // The next read starts only after the sink has returned, since the data it is given lies in
  // m_in.
  m_socket.async_receive(
      asio::buffer(m_in),
      asio::bind_executor(m_strand, [self = std::static_pointer_cast<DatagramConnection>(shared_from_this())](
                                        const std::error_code& error, std::size_t bytes) {
        if (self->m_phase != Phase::kOpen) return;
        if (error == asio::error::operation_aborted) return;
        // An ICMP error from an earlier datagram (nobody listens there yet)
        // is no reason to stop: the caller decides how long to wait.
        if (!error) self->DeliverData(IO_EVENT_READ_OK, self->m_in.data(), static_cast<int>(bytes));
        self->DropRetiredFilters();
        if (self->m_phase == Phase::kOpen) self->Receive();
      }));
}

void DatagramConnection::StartWrite() {
  if (m_phase == Phase::kDone || m_phase == Phase::kLingering) return;
  if (m_sending) return;  // a datagram is under way
  // With three sends in the burst m_next runs 0, 1, 2; at 3 the burst is used up and the queue is
  // taken. Both start at 0, so the first call refills too.
  if (m_next == m_onWire.sends.size()) {
    Recycle(m_onWire);
    m_next = 0;
    TakeQueued(m_onWire);
    if (m_onWire.empty()) {
      // Reached only with the queue empty, so a closing connection sends what was queued before
      // its last event.
      if (m_phase == Phase::kClosing) Finish(IO_EVENT_CLOSED);
      return;
    }
  }
  const Outgoing& out = m_onWire.sends[m_next];
  m_sending = true;
  m_socket.async_send(
      asio::buffer(m_onWire.bytes.data() + out.begin, out.size),
      asio::bind_executor(m_strand, [self = std::static_pointer_cast<DatagramConnection>(shared_from_this())](
                                        const std::error_code& error, std::size_t) {
        if (self->m_phase == Phase::kDone) return;
        // A datagram that cannot go out is lost like one dropped on the way.
        if (error) PALVO_LOG_DETAIL("netio: datagram not sent: %s", error.message().c_str());
        const std::size_t sent = self->m_next++;
        // Runs for a failed datagram as well, so its bytes leave the queue's count. m_sending is
        // still set here: a StartWrite reached from a callback returns at once, and the call below
        // carries on.
        self->Written(self->m_onWire, sent, sent + 1);
        self->m_sending = false;
        self->StartWrite();
      }));
}

void DatagramConnection::BeginClose() { StartWrite(); }

// Pending handlers still run after this, with an error, and stop at their phase checks.
void DatagramConnection::CloseSocket() {
  std::error_code ignored;
  m_resolver.cancel();
  m_socket.close(ignored);
}

}  // namespace netio
