#pragma once

// Sinks and peers for the tests of the network library.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "netio/IOService.h"

namespace netio_test {

// Generous bound for waits that only fail when the code under test is broken
// (a 16 MiB frame under ThreadSanitizer on a busy machine takes seconds).
inline constexpr auto kPatience = std::chrono::seconds(60);

// Set on a thread while it is inside a library call, so that a sink can
// tell whether an event was delivered from inside that call.
inline thread_local bool t_insideCall = false;
struct InsideCall {
  InsideCall() { t_insideCall = true; }
  ~InsideCall() { t_insideCall = false; }
};

struct Event {
  IOHandle* handle;
  int event;
  std::string data;
};

// Records every event; an optional reaction runs inside the callback. It
// closes each handle at the handle's last event (its owner's duty).
class RecordingSink : public IOEvent {
 public:
  using Reaction = std::function<void(IOHandle*, int, const char*, int)>;

  explicit RecordingSink(Reaction reaction = {}) : m_reaction(std::move(reaction)) {}

  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (t_insideCall) ++m_fromInsideCalls;
      if (m_inCallback) ++m_overlaps;
      m_inCallback = true;
      if (m_ended.count(handle)) ++m_afterLast;
      if (event == IO_EVENT_OPEN_FAILED || event == IO_EVENT_CLOSED) {
        m_ended.insert(handle);
        // The connection's end: the sink lets go of the handle.
        handle->Close();
      }
    }
    std::string copy(data, static_cast<std::size_t>(length));
    if (m_reaction) m_reaction(handle, event, data, length);
    // Published last and notified under the lock: a test that sees the event
    // may destroy the sink as soon as it gets the lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(Event{handle, event, std::move(copy)});
    m_inCallback = false;
    m_changed.notify_all();
    return 0;
  }

  int OnP2PIOEvent(IOListener* listener, int event, int, int) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (event == IO_EVENT_INIT) m_listener = listener;
    m_changed.notify_all();
    return 0;
  }

  template <typename Pred>
  bool WaitUntil(Pred pred, std::chrono::milliseconds limit = kPatience) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return pred(m_events); });
  }
  bool WaitForEvent(int event, std::size_t count = 1) {
    return WaitUntil([&](const std::vector<Event>& events) { return Count(events, event) >= count; });
  }
  static std::size_t Count(const std::vector<Event>& events, int event) {
    std::size_t n = 0;
    for (const Event& e : events) n += e.event == event;
    return n;
  }

  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
  }
  std::vector<int> Numbers() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> numbers;
    for (const Event& e : m_events) numbers.push_back(e.event);
    return numbers;
  }
  // The owner's close: returns once it is done, and from then on any event
  // of the handle breaks the rule.
  void Close(IOHandle* handle) {
    {
      InsideCall inside;
      handle->Close();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended.insert(handle);
  }
  IOListener* Listener() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, kPatience, [&] { return m_listener != nullptr; });
    return m_listener;
  }
  // Broken rules seen so far: events from inside a call, overlapping
  // callbacks of this sink, events after a handle's last one or after its
  // owner closed it.
  int Violations() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fromInsideCalls + m_overlaps + m_afterLast;
  }

 private:
  Reaction m_reaction;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Event> m_events;
  std::set<IOHandle*> m_ended;
  IOListener* m_listener = nullptr;
  bool m_inCallback = false;
  int m_fromInsideCalls = 0;
  int m_overlaps = 0;
  int m_afterLast = 0;
};

// A plain POSIX TCP server on 127.0.0.1 that runs script once on the first
// connection it accepts, on a thread of its own.
class RawServer {
 public:
  explicit RawServer(std::function<void(int fd)> script) {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listen, 4);
    socklen_t size = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, script = std::move(script)] {
      const int fd = ::accept(m_listen, nullptr, nullptr);
      if (fd < 0) return;
      script(fd);
      ::close(fd);
    });
  }
  ~RawServer() {
    ::shutdown(m_listen, SHUT_RDWR);
    Wait();
    ::close(m_listen);
  }
  // Returns once the script has run (or no peer came and the server was shut).
  void Wait() {
    if (m_thread.joinable()) m_thread.join();
  }
  int port() const { return m_port; }

  static void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // Reads until the peer closes or limit bytes came.
  static std::string ReadAll(int fd, std::size_t limit = std::size_t(-1)) {
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < limit) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int m_listen;
  int m_port = 0;
  std::thread m_thread;
};

// A port on 127.0.0.1 that nobody listens on (bound, never listening).
class ClosedPort {
 public:
  ClosedPort() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
  }
  ~ClosedPort() { ::close(m_fd); }
  int port() const { return m_port; }

 private:
  int m_fd;
  int m_port;
};

// Polls until pred holds or patience runs out.
template <typename Pred>
bool Eventually(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline std::string Frame(const std::string& payload, unsigned char kind) {
  std::string bytes(5, '\0');
  const auto length = static_cast<std::uint32_t>(payload.size());
  bytes[0] = static_cast<char>(length >> 24);
  bytes[1] = static_cast<char>(length >> 16);
  bytes[2] = static_cast<char>(length >> 8);
  bytes[3] = static_cast<char>(length);
  bytes[4] = static_cast<char>(kind);
  return bytes + payload;
}

// A payload whose bytes depend on its size and seed, so that a swapped or
// cut message shows.
inline std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed * 2654435761u + static_cast<std::uint32_t>(size);
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

}  // namespace netio_test
