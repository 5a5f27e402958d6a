#pragma once

// What every connection kind shares: the strand its handlers run on, the
// sink and filter its events go through, the send queue, the addresses, and
// the rule that the last event ends everything.
//
// Threads: the members marked "strand" are touched only by handlers on the
// connection's strand; those under m_mutex by any thread. The library keeps
// the connection alive through the handlers it has pending, and for its
// owner (m_forOwner) until the owner closes it; once both are gone it goes
// away.
//
// The owner's close (IOService.h, lifetimes) is one flag, set by Close and
// read on the strand before each event, and one task posted to the strand
// behind whatever runs there: once that task runs no callback runs and none
// will start, so it ends a waiting Close or runs the owner's released.

#include <asio/bind_executor.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SinkGate.h"
#include "netio/IOService.h"

namespace netio {

class Connection : public IOHandle,
                   public INetFilter::Output,
                   public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::io_context& context, int networkType, bool framed);
  ~Connection() override;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int Send(const void* data, int length, int flag) override;
  int Send(const void* data, int length) override;
  std::string GetInfo(int key) override;
  int GetNetworkType() override { return m_networkType; }
  void Close() override;
  void Close(std::function<void()> released) override;
  void Attach(IOEvent* sink, INetFilter* filter) override;
  bool CanSend() override;
  void SetParam(int value) override;

  // INetFilter::Output: strand.
  void Deliver(int event, const char* data, int length) override;

  // Any thread. Events go to the listener's sink, through gate, until Attach.
  void UseGate(std::shared_ptr<SinkGate> gate);
  bool Attached() const { return m_attached; }

 protected:
  enum class Phase {
    kOpening,    // not open yet; nothing delivered
    kOpen,       // events flow
    kClosing,    // Close was called: input is dropped, queued sends drain
    kLingering,  // IO_EVENT_CLOSED delivered; the socket drains input before it closes
    kDone,       // closed; nothing more happens
  };

  // One send in a Burst.
  struct Outgoing {
    std::size_t begin;    // where its bytes (frame header, then payload) start
    std::size_t size;     // header and payload
    std::size_t payload;  // where the payload starts
    bool report;          // IO_EVENT_WRITE_OK when written
  };
  // Sends one after the other in one buffer. Two of them take turns (the
  // queue and the one being written), so a busy connection sends without
  // allocating.
  struct Burst {
    std::vector<char> bytes;
    std::vector<Outgoing> sends;
    bool empty() const { return sends.empty(); }
    void clear() {
      bytes.clear();
      sends.clear();
    }
  };

  // Strand. Starts writing what is queued; called once per Send burst.
  virtual void StartWrite() = 0;
  // Strand. Close was called on an open connection: what is queued still
  // goes out, then the socket closes (Finish).
  virtual void BeginClose() = 0;
  // Strand. Closes the socket at once.
  virtual void CloseSocket() = 0;

  // Strand. The connection is open: sends are accepted and first is
  // delivered (IO_EVENT_CLIENT_OPEN_OK or IO_EVENT_ACCEPT).
  void Opened(int first, const std::string& localIp, int localPort, const std::string& peerIp, int peerPort);
  // Strand. A data event through the filter, then to the sink.
  void DeliverData(int event, const char* data, int length);
  // Strand. Straight to the sink (or the listener's gate).
  void ToSink(int event, const char* data, int length);
  // Strand. Delivers the last event and drops the sink and filter. The
  // socket is closed first, or with linger left open for the caller to drain
  // (kLingering).
  void Finish(int lastEvent, bool linger = false);
  // Strand. Takes every queued send into burst (empty, its room reused for
  // the queue); burst stays empty when nothing waits, which also ends the
  // write burst.
  void TakeQueued(Burst& burst);
  // Strand. Sends [first, last) of burst are written: off the queue's count,
  // their write events delivered.
  void Written(const Burst& burst, std::size_t first, std::size_t last);
  // Strand. A written burst is cleared; a large buffer goes back to the system.
  static void Recycle(Burst& burst);
  // Whether Close was called (any thread).
  bool CloseRequested();
  // Strand. Runs onExpiry after delay unless another ArmTimer or CancelTimer comes first.
  template <typename F>
  void ArmTimer(std::chrono::milliseconds delay, F onExpiry) {
    const unsigned generation = ++m_timerGeneration;
    m_timer.expires_after(delay);
    m_timer.async_wait(asio::bind_executor(
        m_strand, [self = shared_from_this(), generation, onExpiry](const std::error_code& error) {
          if (!error && generation == self->m_timerGeneration) onExpiry();
        }));
  }
  void CancelTimer();
  // Strand. Delivers received data with sends from inside the callbacks
  // collected: the write they need starts after deliver returns (one write
  // for all of them, without a task of its own).
  template <typename F>
  void DeliverBatch(F&& deliver) {
    // Also when a sink throws: the collected sends still go out.
    struct Batch {
      Connection& self;
      ~Batch() { self.EndBatch(); }
    } batch{*this};
    m_delivering = true;
    deliver();
  }
  // Strand. Frees filters replaced during the callbacks that just ran.
  void DropRetiredFilters() { m_retiredFilters.clear(); }

  // Switches the send side between framed and raw (any thread).
  void SetFramedOut(bool framed);
  // Before the handle leaves the library: kept alive until the owner's Close
  // (unless that came first: a listener may close an accepted connection
  // before it starts).
  void KeepForOwner() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_closeRequested) m_forOwner = shared_from_this();
  }

  template <typename F>
  void OnStrand(F&& work) {
    asio::post(m_strand, [self = shared_from_this(), work = std::forward<F>(work)]() mutable { work(); });
  }

  asio::strand<asio::io_context::executor_type> m_strand;
  asio::steady_timer m_timer;
  const int m_networkType;
  Phase m_phase = Phase::kOpening;  // strand

 private:
  int Queue(const void* data, int length, unsigned char kind, bool report);
  // Strand. The end of DeliverBatch: starts the write its callbacks asked for.
  void EndBatch();
  void ApplyAttach(IOEvent* sink, INetFilter* filter);
  // Strand. The owner closed the connection: an attempt still opening is
  // dropped, an open connection starts its close.
  void OwnerClosed();

  // Strand.
  IOEvent* m_sink = nullptr;
  std::shared_ptr<SinkGate> m_gate;
  std::unique_ptr<INetFilter> m_filter;
  std::vector<std::unique_ptr<INetFilter>> m_retiredFilters;
  unsigned m_timerGeneration = 0;
  bool m_delivering = false;  // inside DeliverBatch

  std::atomic<bool> m_attached{false};
  // Set by Close, read on the strand before each event: the sink hears
  // nothing once it is set.
  std::atomic<bool> m_ownerClosed{false};

  std::mutex m_mutex;  // guards everything below
  Burst m_queue;
  std::size_t m_waitingBytes = 0;  // queued or being written
  bool m_writing = false;          // a write burst is posted or running
  bool m_writeWanted = false;      // DeliverBatch starts the write burst
  bool m_acceptSends = false;      // open and not closing
  bool m_closeRequested = false;
  // Set before the handle is handed out, taken by the owner's Close.
  std::shared_ptr<Connection> m_forOwner;
  bool m_framedOut;
  long m_sendLimit = kDefaultSendLimit;
  std::string m_info[4];
};

}  // namespace netio
