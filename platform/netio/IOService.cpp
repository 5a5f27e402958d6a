/*
 * Turns the public open calls into connection and listener objects, each placed on the engine's
 * next I/O context. The caller gets a raw pointer while the objects keep themselves alive, a
 * listener until its Release. Opening a client only posts work, so its outcome arrives as events
 * on the sink, possibly before the call has returned; a listener is bound before its call returns.
 */
#include "netio/IOService.h"

#include <memory>

#include "DatagramConnection.h"
#include "Engine.h"
#include "Listener.h"
#include "StreamConnection.h"
#include "palvo/Log.h"

IOHandle* OpenClientIOService(int type, const char* localIp, int localPort, const char* remoteIp,
                              int remotePort, IOEvent* sink) {
  if (sink == nullptr) return nullptr;
  asio::io_context& context = netio::Engine::Get().Context();
  const std::string local = localIp ? localIp : "";
  const std::string remote = remoteIp ? remoteIp : "";
  // Each connection is kept alive by the task its start posts, until its
  // owner or its last event lets go.
  switch (type) {
    case IO_SERVICE_DATAGRAM: {
      auto connection = std::make_shared<netio::DatagramConnection>(context);
      connection->StartClient(sink, local, localPort, remote, remotePort);
      return connection.get();
    }
    case IO_SERVICE_TCP:
    case IO_SERVICE_UDX: {
      auto connection = std::make_shared<netio::StreamConnection>(
          context, type == IO_SERVICE_UDX ? ENETWORKTYPE_UDX : ENETWORKTYPE_TCP);
      connection->StartClient(sink, local, localPort, remote, remotePort, false);
      return connection.get();
    }
    default: {
      // Still one event, so that a sink that frees itself on failure does.
      PALVO_LOG(3, "netio: unknown service type %d", type);
      auto connection = std::make_shared<netio::StreamConnection>(context, ENETWORKTYPE_TCP);
      connection->StartClient(sink, local, localPort, remote, 0, false);
      return connection.get();
    }
  }
}

// Returns 0 when an attempt was started, not when it has connected. After -1 with a sink that is
// not null, a connection was still made and holds that sink, as with an unknown type or an empty
// host.
int CreateClientIOService(int type, const char* localIp, int localPort, const char* remoteIp, int remotePort,
                          IOEvent* sink, int, int, int, int) {
  if (OpenClientIOService(type, localIp, localPort, remoteIp, remotePort, sink) == nullptr) return -1;
  const bool known = type == IO_SERVICE_DATAGRAM || type == IO_SERVICE_TCP || type == IO_SERVICE_UDX;
  return known && remoteIp != nullptr && *remoteIp != '\0' ? 0 : -1;
}

IOListener* CreateServerIOService(int type, const char* localIp, int port, IOEvent* sink, int, int, int,
                                  int) {
  if (type != IO_SERVICE_LISTEN || sink == nullptr) return nullptr;
  auto listener = std::make_shared<netio::Listener>(netio::Engine::Get().Context(), sink);
  // On failure the local pointer is the last owner, so the listener goes away here and the sink
  // hears nothing.
  if (!listener->Bind(localIp ? localIp : "", port)) return nullptr;
  // Start makes the listener hold itself, which keeps the returned pointer valid after the local
  // one is gone.
  listener->Start();
  return listener.get();
}
