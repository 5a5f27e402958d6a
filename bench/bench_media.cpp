// Framed messages through a netio connection beside a raw asio client, both
// to the same echo server on loopback (asio, one thread, in this program),
// with the same frames (netio/Frame.h) and the same number in flight. Each
// message carries its sequence number; a side that gets one back out of
// order or cut counts as failed. Rates are messages per second, each sent
// and echoed back whole.

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "PairedBench.h"
#include "netio/Frame.h"
#include "netio/IOService.h"

namespace {

using asio::ip::tcp;

// Long enough for a loaded machine; only runs out when something is broken.
constexpr auto kPatience = std::chrono::seconds(30);

void PutSequence(std::vector<char>& payload, std::uint64_t sequence) {
  if (payload.size() >= sizeof sequence) std::memcpy(payload.data(), &sequence, sizeof sequence);
}

bool HasSequence(const char* data, std::size_t length, std::size_t expectedLength, std::uint64_t sequence) {
  if (length != expectedLength) return false;
  if (length < sizeof sequence) return true;
  std::uint64_t got;
  std::memcpy(&got, data, sizeof got);
  return got == sequence;
}

// Writes back whatever each connection sends, on a thread of its own.
class EchoServer {
 public:
  EchoServer() : m_acceptor(m_context, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    Accept();
    m_thread = std::thread([this] { m_context.run(); });
  }
  ~EchoServer() {
    m_context.stop();
    m_thread.join();
  }
  int Port() const { return m_acceptor.local_endpoint().port(); }

 private:
  struct Session : std::enable_shared_from_this<Session> {
    explicit Session(tcp::socket s) : socket(std::move(s)) {}
    void Read() {
      socket.async_read_some(asio::buffer(buffer),
                             [self = shared_from_this()](std::error_code e, std::size_t n) {
                               if (e) return;
                               asio::async_write(self->socket, asio::buffer(self->buffer.data(), n),
                                                 [self](std::error_code e2, std::size_t) {
                                                   if (!e2) self->Read();
                                                 });
                             });
    }
    tcp::socket socket;
    std::vector<char> buffer = std::vector<char>(256 * 1024);
  };

  void Accept() {
    m_acceptor.async_accept([this](std::error_code e, tcp::socket socket) {
      if (e) return;
      socket.set_option(tcp::no_delay(true));
      std::make_shared<Session>(std::move(socket))->Read();
      Accept();
    });
  }

  asio::io_context m_context;
  tcp::acceptor m_acceptor;
  std::thread m_thread;
};

// A netio connection: the sink sends the next message as each echo arrives.
// Both clients open their window the same way.
class NetioClient : public IOEvent {
 public:
  NetioClient(int port, std::size_t size) : m_payload(size, 'x') {
    m_handle = OpenClientIOService(IO_SERVICE_TCP, "", 0, "127.0.0.1", port, this);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, kPatience, [&] { return m_state != kOpening; });
  }
  ~NetioClient() override {
    if (m_handle) m_handle->Close();
  }
  bool Open() const { return m_state == kOpen; }

  // Messages per second for count messages, window in flight; negative when
  // one came back wrong or the connection failed. The first message goes
  // out from here, the rest from the event thread: its echo opens the
  // window, and each later echo sends one more.
  double Run(long count, int window) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_target = count;
      m_window = window;
      m_sent = m_received = 0;
      m_wrong = false;
      m_done = false;
    }
    const double seconds = palvo::bench::Seconds([&] {
      SendNext();
      std::unique_lock<std::mutex> lock(m_mutex);
      if (!m_changed.wait_for(lock, kPatience, [&] { return m_done || m_state != kOpen; })) m_wrong = true;
    });
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wrong || m_state != kOpen ? -1 : count / seconds;
  }

  int OnIOEvent(IOHandle*, int event, const char* data, int length) override {
    switch (event) {
      case IO_EVENT_CLIENT_OPEN_OK:
        SetState(kOpen);
        break;
      case IO_EVENT_READ_OK: {
        if (!HasSequence(data, static_cast<std::size_t>(length), m_payload.size(),
                         static_cast<std::uint64_t>(m_received)))
          m_wrong = true;
        const long more = m_received++ == 0 ? m_window : 1;
        for (long i = 0; i < more && m_sent < m_target; ++i) SendNext();
        if (m_received == m_target) {
          std::lock_guard<std::mutex> lock(m_mutex);
          m_done = true;
          m_changed.notify_all();
        }
        break;
      }
      default:
        SetState(kFailed);
        break;
    }
    return 0;
  }

 private:
  enum State { kOpening, kOpen, kFailed };

  void SetState(State state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
    m_changed.notify_all();
  }
  void SendNext() {
    PutSequence(m_payload, static_cast<std::uint64_t>(m_sent++));
    if (m_handle->Send(m_payload.data(), static_cast<int>(m_payload.size()), 0) != 0) m_wrong = true;
  }

  IOHandle* m_handle = nullptr;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  State m_state = kOpening;
  bool m_done = false;
  std::atomic<bool> m_wrong{false};
  // Set under m_mutex before the first send; then the event thread's.
  std::vector<char> m_payload;
  long m_sent = 0;
  long m_received = 0;
  long m_target = 0;
  long m_window = 0;
};

// The same on plain asio, run on the calling thread: frames are appended to
// one buffer, written with one write while the next ones collect.
class AsioClient {
 public:
  AsioClient(int port, std::size_t size) : m_socket(m_context), m_payload(size, 'x') {
    std::error_code error;
    m_socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)),
                     error);
    if (!error) m_socket.set_option(tcp::no_delay(true), error);
    m_open = !error;
    m_in.resize(std::max<std::size_t>(256 * 1024, 2 * (size + netio::kFrameHeaderSize)));
  }
  bool Open() const { return m_open; }

  double Run(long count, int window) {
    m_target = count;
    m_sent = m_received = 0;
    m_wrong = false;
    m_window = window;
    const double seconds = palvo::bench::Seconds([&] {
      Append();
      Write();
      Read();
      m_context.restart();
      m_context.run();
    });
    return m_wrong || m_received != m_target ? -1 : count / seconds;
  }

 private:
  void Append() {
    PutSequence(m_payload, static_cast<std::uint64_t>(m_sent++));
    unsigned char header[netio::kFrameHeaderSize];
    netio::EncodeFrameHeader(static_cast<std::uint32_t>(m_payload.size()), netio::kFrameKindFirst, header);
    m_pending.insert(m_pending.end(), header, header + sizeof header);
    m_pending.insert(m_pending.end(), m_payload.begin(), m_payload.end());
  }
  void Write() {
    if (m_writing || m_pending.empty()) return;
    m_writing = true;
    m_onWire.swap(m_pending);
    asio::async_write(m_socket, asio::buffer(m_onWire), [this](std::error_code error, std::size_t) {
      m_writing = false;
      m_onWire.clear();
      if (error) {
        m_wrong = true;
        return;
      }
      Write();
    });
  }
  void Read() {
    m_socket.async_read_some(asio::buffer(m_in.data() + m_inEnd, m_in.size() - m_inEnd),
                             [this](std::error_code error, std::size_t n) {
                               if (error) {
                                 m_wrong = true;
                                 return;
                               }
                               m_inEnd += n;
                               Parse();
                               if (m_received < m_target && !m_wrong) Read();
                               Write();
                             });
  }
  void Parse() {
    std::size_t at = 0;
    while (m_inEnd - at >= netio::kFrameHeaderSize) {
      const netio::FrameHeader header =
          netio::DecodeFrameHeader(reinterpret_cast<const unsigned char*>(m_in.data() + at));
      if (m_inEnd - at < netio::kFrameHeaderSize + header.length) break;
      if (!HasSequence(m_in.data() + at + netio::kFrameHeaderSize, header.length, m_payload.size(),
                       static_cast<std::uint64_t>(m_received)))
        m_wrong = true;
      const long more = m_received++ == 0 ? m_window : 1;
      at += netio::kFrameHeaderSize + header.length;
      for (long i = 0; i < more && m_sent < m_target; ++i) Append();
    }
    std::memmove(m_in.data(), m_in.data() + at, m_inEnd - at);
    m_inEnd -= at;
  }

  asio::io_context m_context;
  tcp::socket m_socket;
  bool m_open = false;
  std::vector<char> m_payload;
  std::vector<char> m_pending, m_onWire, m_in;
  std::size_t m_inEnd = 0;
  bool m_writing = false;
  bool m_wrong = false;
  long m_sent = 0, m_received = 0, m_target = 0, m_window = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  EchoServer server;

  struct Case {
    const char* name;
    std::size_t size;
    long count;
    int window;
    double goal;
  };
  const Case cases[] = {
      {"netio: 1 KiB frames echoed", 1024, palvo::bench::Count(options, 200000, 200), 256, 0.8},
      {"netio: 64 KiB frames echoed", 64 * 1024, palvo::bench::Count(options, 20000, 20), 16, 0.9},
  };
  for (const Case& c : cases) {
    NetioClient netio(server.Port(), c.size);
    AsioClient raw(server.Port(), c.size);
    if (!netio.Open() || !raw.Open()) {
      std::printf("bench_media: cannot connect to the echo server\n");
      return 1;
    }
    table.Compare(
        c.name, "raw asio client", "msgs/s", [&] { return netio.Run(c.count, c.window); },
        [&] { return raw.Run(c.count, c.window); }, c.goal);
  }
  return table.Finish("bench_media");
}
