#pragma once

// A listening TCP service. Accepted connections are framed; until their
// owner attaches them, their events go to the listener's sink through the
// listener's gate.

#include <asio/ip/tcp.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <memory>
#include <string>

#include "SinkGate.h"
#include "netio/IOService.h"

namespace netio {

class Listener final : public IOListener, public std::enable_shared_from_this<Listener> {
 public:
  Listener(asio::io_context& context, IOEvent* sink);

  // Caller's thread, before Start. False when the address cannot be bound.
  bool Bind(const std::string& ip, int port);
  // Keeps the listener alive until Release, hands the sink its handle and
  // starts accepting.
  void Start();

  IOHandle* Connect(const char* ip, int port, IOEvent* sink) override;
  void Release() override;
  std::string GetInfo(int key) override;

 private:
  // Strand.
  void Accept();

  asio::strand<asio::io_context::executor_type> m_strand;
  asio::ip::tcp::acceptor m_acceptor;
  std::shared_ptr<SinkGate> m_gate;
  std::shared_ptr<Listener> m_self;  // the owner's reference, until Release
  std::atomic<bool> m_released{false};
  // Set by Bind, read-only afterwards.
  std::string m_localIp;
  int m_localPort = 0;
  std::string m_bindIp;  // as given ("" for any)
};

}  // namespace netio
