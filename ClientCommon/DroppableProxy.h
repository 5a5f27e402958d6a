#pragma once

// Proxies whose connection the module can drop as if the peer had closed it:
// the media layer then reports the close and runs its reconnect path, which
// CloseConnect (a close this side asked for) never does.

#include "HttpTunnelMediaProxy.h"
#include "MediaProxy.h"

namespace palvo::media {

class Droppable {
 public:
  virtual ~Droppable() = default;
  // Any thread. False when there was no connection to drop.
  virtual bool Drop() = 0;
};

template <class Base>
class DroppableProxy final : public Base, public Droppable {
 public:
  using Base::Base;
  bool Drop() override {
    if (!this->HasConnection() || this->IsClosing()) return false;
    this->CloseHandle();
    return true;
  }
};

// Media-map lock held. Drops the proxy's connection when it is one of ours.
inline bool DropConnection(CMediaProxy* proxy) {
  auto* droppable = dynamic_cast<Droppable*>(proxy);
  return droppable != nullptr && droppable->Drop();
}

}  // namespace palvo::media
