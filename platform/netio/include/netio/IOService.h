#pragma once

// Palvo's network I/O layer on standalone asio.
//
// Lifetimes, the one rule every owner relies on:
//
//   After the owner closes a connection (IOHandle::Close) or releases a
//   listener (IOListener::Release) and that call returns, no event for it
//   starts, and an event that was already running on another thread has
//   finished. Called on one of the library's own threads (from inside any
//   callback, the connection's own included) the call does not wait: the
//   callback under way finishes on its own and nothing starts after it.
//   Close(released) is the form that never waits, for owners that close
//   under their own locks or from inside callbacks: released runs on a
//   library thread once no callback of the connection runs or will start.
//
// So an object may go as soon as it has closed or released everything whose
// events reach it; nobody waits for events with a time limit. The library
// checks the owner's close on the connection's strand before each event,
// which costs nothing on the data path.
//
// A handle is its owner's from the moment the owner has it
// (OpenClientIOService and IOListener::Connect return it; with
// CreateClientIOService it comes with the first event; an accepted
// connection is its listener's until it is attached) until the owner closes
// it, and every handle is closed exactly once: also after its last event
// (from inside that event or later), also before the open is reported (the
// attempt is dropped). Until then the handle stays valid, so an owner may
// close it from another thread at any time without racing with the
// connection's end.

// A connection reports everything that happens to it as numbered events to
// a sink, an IOEvent, on the library's own I/O threads:
//   - one connection's events are delivered one at a time, in order;
//   - no event is ever delivered from inside the call that caused it (Send,
//     Close, CreateClientIOService, Connect, Attach ...);
//   - IO_EVENT_OPEN_FAILED and IO_EVENT_CLOSED are a connection's last event
//     when the owner did not close it first; after it only Close is left;
//   - received data is valid only during the callback that carries it.
//
// Framing on every TCP link (types 1, 5 and the listener's connections): a
// frame is a u32 big-endian payload length, a u8 kind, then the payload
// (netio/Frame.h). Kind 1 is the first send path and arrives as
// IO_EVENT_READ_OK, kind 2 the second and arrives as IO_EVENT_READ2_OK.
// Empty payloads are frames like any other. A frame over 16 MiB, or of
// another kind, closes the connection (IO_EVENT_CLOSED).
//
// Raw mode (SetRawMode) carries bytes unframed in both directions, each read
// delivered as one IO_EVENT_READ_OK, until StartFraming switches framing on;
// the HTTP CONNECT exchange of a tunnel runs in it.
//
// Type 5 (the reliable-UDP transport) runs over TCP with the same framing
// and reports ENETWORKTYPE_UDX. Type 2 is a datagram connection (UDP, used
// for STUN): one Send is one datagram and each datagram received is one
// IO_EVENT_READ_OK.

#include <cstdint>
#include <functional>
#include <string>

class IOEvent;
class INetFilter;

// Service types of CreateClientIOService and CreateServerIOService.
enum IOServiceType {
  IO_SERVICE_TCP = 1,
  IO_SERVICE_DATAGRAM = 2,
  IO_SERVICE_UDX = 5,
  IO_SERVICE_LISTEN = 6,
};

// Event numbers handed to IOEvent::OnIOEvent (and IO_EVENT_INIT to OnP2PIOEvent).
enum IOEventType {
  IO_EVENT_INIT = 0,    // OnP2PIOEvent only: the listener handle of CreateServerIOService
  IO_EVENT_ACCEPT = 1,  // a peer connected to a listener; its events go to the listener's sink until Attach
  IO_EVENT_CLIENT_OPEN_OK = 2,  // the connection is open
  IO_EVENT_READ_OK = 3,         // data of the first kind (a whole frame, a raw read or a datagram)
  IO_EVENT_READ2_OK = 4,        // data of the second kind
  IO_EVENT_WRITE_OK = 5,        // a send made with a non-zero flag is written (its payload)
  IO_EVENT_OPEN_FAILED = 8,     // the connection could not be opened; last event
  IO_EVENT_CLOSED = 9,          // the connection closed (either side, or an error); last event
};

// What IOHandle::GetNetworkType reports.
enum ENETWORKTYPE {
  ENETWORKTYPE_TCP = 1,
  ENETWORKTYPE_UDP = 2,
  ENETWORKTYPE_UDX = 3,
};

// Keys of GetInfo.
enum IOInfoKey {
  IO_INFO_LOCAL_IP = 0,
  IO_INFO_LOCAL_PORT = 1,
  IO_INFO_PEER_IP = 2,
  IO_INFO_PEER_PORT = 3,
};

// One connection. The library frees it once its owner has closed it and its
// socket is done.
class IOHandle {
 public:
  // Any thread. Copies the bytes and queues them as one frame of kind 1 (raw
  // mode: as they are; datagram: one datagram). A non-zero flag asks for an
  // IO_EVENT_WRITE_OK with the payload once it is written. Returns 0, or -1
  // when the connection is closing or closed or the payload is over 16 MiB
  // (nothing is sent then).
  virtual int Send(const void* data, int length, int flag) = 0;
  // Any thread. The same on the second path: a frame of kind 2, no write event.
  virtual int Send(const void* data, int length) = 0;
  // Any thread. IOInfoKey: addresses as text, ports in decimal; "" for an unknown key.
  virtual std::string GetInfo(int key) = 0;
  // Any thread. ENETWORKTYPE.
  virtual int GetNetworkType() = 0;
  // Any thread: the owner lets go of the connection, once (the lifetime
  // rule above). Reading stops; what is queued is still written (for at most
  // a few seconds) before the socket closes. The sink hears nothing more,
  // not even IO_EVENT_CLOSED. Hold no lock that this connection's callbacks
  // take.
  virtual void Close() = 0;
  // Any thread, any lock held: the same, but returns at once; released
  // (when given) runs on a library thread once no callback of this
  // connection runs or will start.
  virtual void Close(std::function<void()> released) = 0;
  // Later events go to sink (none: dropped), through filter when one is given
  // (owned by the connection from now on). From inside one of this
  // connection's callbacks the change applies to the next event; from another
  // thread once the events already under way are delivered.
  virtual void Attach(IOEvent* sink, INetFilter* filter) = 0;
  // Any thread. Whether less than the send limit is waiting to be written.
  virtual bool CanSend() = 0;
  // Any thread. Sets the send limit of CanSend, in bytes (default kDefaultSendLimit).
  virtual void SetParam(int value) = 0;

  // Raw mode, from inside the open (or accept) callback, before any data is
  // read. Not for datagram connections.
  virtual void SetRawMode() = 0;
  // Switches a raw connection to framing, from inside one of its callbacks.
  // pending are bytes of the framed stream that were already read in raw mode
  // (they are parsed first); sends from now on are framed.
  virtual void StartFraming(const void* pending, int length) = 0;

  // Bytes waiting to be written above which CanSend says no, by default.
  static constexpr int kDefaultSendLimit = 4 << 20;

 protected:
  virtual ~IOHandle() = default;
};

// A listening service (CreateServerIOService). Owned by the library until Release.
class IOListener {
 public:
  // Any thread. Opens an outgoing framed TCP connection from the listening
  // address and port (so a peer behind the same NAT mapping can be reached);
  // its events go to sink as those of OpenClientIOService, and so does the
  // handle it returns (null without a sink).
  virtual IOHandle* Connect(const char* ip, int port, IOEvent* sink) = 0;
  // Any thread, the sink's own callbacks included. Stops listening (the port
  // takes no connection once it returns) and closes the accepted connections
  // that were never attached (until Attach they are the listener's; its
  // sink may close one itself to decline it); the listener's sink hears
  // nothing more (the lifetime rule above) and this handle is gone.
  virtual void Release() = 0;
  // Any thread. IO_INFO_LOCAL_IP and IO_INFO_LOCAL_PORT.
  virtual std::string GetInfo(int key) = 0;

 protected:
  virtual ~IOListener() = default;
};

// The event sink of connections and listeners. Called on the library's I/O
// threads; it must stay valid until its owner has closed the connection (or
// released the listener), or the connection's last event has returned, or
// Attach moved the events elsewhere.
class IOEvent {
 public:
  virtual ~IOEvent() = default;
  // IOEventType; callers return 0.
  virtual int OnIOEvent(IOHandle* handle, int event, const char* data, int length) = 0;
  // Listener events: IO_EVENT_INIT hands over the listener handle.
  virtual int OnP2PIOEvent(IOListener* /*listener*/, int /*event*/, int /*value1*/, int /*value2*/) {
    return 0;
  }
};

// A filter installed with Attach: sees every received data event of its
// connection (on that connection's I/O thread) and decides what the sink gets.
class INetFilter {
 public:
  class Output {
   public:
    // Hands one data event on to the connection's sink.
    virtual void Deliver(int event, const char* data, int length) = 0;

   protected:
    ~Output() = default;
  };

  virtual ~INetFilter() = default;
  virtual void OnReceive(int event, const char* data, int length, Output& out) = 0;
};

// Opens a client connection of type IO_SERVICE_TCP, IO_SERVICE_UDX or
// IO_SERVICE_DATAGRAM to remoteIp:remotePort (an address or a host name),
// from localIp:localPort when those are given ("" and 0: any). Its events go
// to sink: IO_EVENT_CLIENT_OPEN_OK or IO_EVENT_OPEN_FAILED first (also for an
// attempt that cannot start). Returns the connection's handle, the owner's
// from now on (to be closed once); null only without a sink.
IOHandle* OpenClientIOService(int type, const char* localIp, int localPort, const char* remoteIp,
                              int remotePort, IOEvent* sink) __attribute__((visibility("default")));

// OpenClientIOService without the handle (it comes with the first event).
// Returns 0, or -1 when the attempt failed at once (IO_EVENT_OPEN_FAILED
// still follows when there is a sink). The four trailing values are constants
// that the callers pass and the layer ignores.
int CreateClientIOService(int type, const char* localIp, int localPort, const char* remoteIp, int remotePort,
                          IOEvent* sink, int = 0, int = 1, int = 1, int = 0)
    __attribute__((visibility("default")));

// Listens (IO_SERVICE_LISTEN, TCP) on localIp:port ("" any address, port 0 a
// free one). The sink gets IO_EVENT_INIT through OnP2PIOEvent, then
// IO_EVENT_ACCEPT for each peer. Returns the listener, or null when the
// address cannot be bound (nothing is delivered then).
IOListener* CreateServerIOService(int type, const char* localIp, int port, IOEvent* sink, int = 0, int = 1,
                                  int = 1, int = 0) __attribute__((visibility("default")));
