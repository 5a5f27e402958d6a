#include "Listener.h"

#include <sys/socket.h>

#include <asio/bind_executor.hpp>
#include <asio/post.hpp>
#include <future>

#include "Engine.h"
#include "StreamConnection.h"
#include "palvo/Log.h"

namespace netio {

Listener::Listener(asio::io_context& context, IOEvent* sink)
    : m_strand(asio::make_strand(context)), m_acceptor(m_strand), m_gate(std::make_shared<SinkGate>(sink)) {}

bool Listener::Bind(const std::string& ip, int port) {
  std::error_code error;
  if (port < 0 || port > 65535) return false;
  const asio::ip::address address =
      ip.empty() ? asio::ip::address(asio::ip::address_v4::any()) : asio::ip::make_address(ip, error);
  if (error) {
    PALVO_LOG(3, "netio: cannot listen on \"%s\": not an address", ip.c_str());
    return false;
  }
  const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  m_acceptor.open(endpoint.protocol(), error);
  if (!error) m_acceptor.set_option(asio::socket_base::reuse_address(true), error);
  // Outgoing connections share the listening port (Connect).
  int one = 1;
  if (!error && ::setsockopt(m_acceptor.native_handle(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0) {
    error = std::error_code(errno, std::system_category());
  }
  if (!error) m_acceptor.bind(endpoint, error);
  if (!error) m_acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    PALVO_LOG(3, "netio: cannot listen on %s:%d: %s", ip.c_str(), port, error.message().c_str());
    return false;
  }
  const auto local = m_acceptor.local_endpoint(error);
  m_localIp = local.address().to_string();
  m_localPort = local.port();
  m_bindIp = ip;
  return true;
}

void Listener::Start() {
  m_self = shared_from_this();
  asio::post(m_strand, [self = shared_from_this()] {
    self->m_gate->Call([&](IOEvent* sink) { sink->OnP2PIOEvent(self.get(), IO_EVENT_INIT, 0, 0); });
    self->Accept();
  });
}

void Listener::Accept() {
  if (m_released) return;
  auto connection = std::make_shared<StreamConnection>(Engine::Get().Context(), ENETWORKTYPE_TCP);
  m_acceptor.async_accept(
      connection->Socket(),
      asio::bind_executor(m_strand, [self = shared_from_this(), connection](const std::error_code& error) {
        if (self->m_released) return;
        if (!error) {
          self->m_gate->Track(connection);
          connection->StartAccepted(self->m_gate);
        } else if (error != asio::error::operation_aborted) {
          PALVO_LOG(3, "netio: accept failed: %s", error.message().c_str());
        }
        self->Accept();
      }));
}

IOHandle* Listener::Connect(const char* ip, int port, IOEvent* sink) {
  if (sink == nullptr) return nullptr;
  auto connection = std::make_shared<StreamConnection>(Engine::Get().Context(), ENETWORKTYPE_TCP);
  // Kept alive by the task it posts until its owner or its last event lets go.
  connection->StartClient(sink, m_bindIp, m_localPort, ip ? ip : "", port, true);
  return connection.get();
}

void Listener::Release() {
  if (m_released.exchange(true)) return;
  for (const std::weak_ptr<Connection>& weak : m_gate->Close()) {
    // Never attached: still the listener's. Closing twice (the sink may
    // have declined it already) does nothing more.
    if (auto connection = weak.lock(); connection && !connection->Attached())
      connection->Close(std::function<void()>());
  }
  // Closed on the strand (the acceptor is not thread-safe), and waited for:
  // once Release returns the port takes no more connections. (The strand
  // runs no callback but the first one, so this wait is short.) Each I/O
  // context has one thread: on that thread nothing of the strand can run
  // meanwhile, so the acceptor is closed here; waiting would wait for ever.
  auto closeAcceptor = [self = shared_from_this()] {
    std::error_code ignored;
    self->m_acceptor.close(ignored);
  };
  if (m_strand.running_in_this_thread() || m_strand.get_inner_executor().running_in_this_thread()) {
    closeAcceptor();
  } else {
    std::promise<void> closed;
    asio::post(m_strand, [&closed, closeAcceptor] {
      closeAcceptor();
      closed.set_value();
    });
    closed.get_future().wait();
  }
  m_self.reset();
}

std::string Listener::GetInfo(int key) {
  if (key == IO_INFO_LOCAL_IP) return m_localIp;
  if (key == IO_INFO_LOCAL_PORT) return std::to_string(m_localPort);
  return {};
}

}  // namespace netio
