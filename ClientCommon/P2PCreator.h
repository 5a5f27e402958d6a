#pragma once

// The sink of a module's listening service: keeps the listening handle,
// through which every outgoing peer-to-peer connect is made, and turns every
// accepted connection into a new CP2PProxy of its controller.
//
// Threads: its events run on the network library's I/O threads; the
// listening handle is read under the controller's listener lock, which also
// guards the acceptor's life (StartListen / StopListen).

#include <atomic>

#include "netio/IOService.h"

class CP2PNetController;

class CP2PCreator : public IOEvent {
 public:
  explicit CP2PCreator(CP2PNetController* pController);
  // Releases the listening handle; returns once no callback of this sink
  // runs any more.
  ~CP2PCreator() override;
  CP2PCreator(const CP2PCreator&) = delete;
  CP2PCreator& operator=(const CP2PCreator&) = delete;

  int OnP2PIOEvent(IOListener* handle, int event, int value1, int value2) override;
  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override;

  IOListener* GetListenHandle() const { return m_pListenHandle; }

 private:
  CP2PNetController* const m_pController;
  std::atomic<IOListener*> m_pListenHandle{nullptr};
};
