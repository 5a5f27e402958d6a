// Whiteboard strokes between two whiteboard modules, peer to peer: alice's
// module takes 1 KiB append records from its bus (10205) at 1,000 a second
// and sends them on its whiteboard connection; a frame relay of this
// program's own (two connections, each frame passed to the other) hands
// them to bob's module, which posts 20202. Beside it, the peer: two bare
// netio clients send the same serialised records through a relay of the
// same kind, and the receiver parses each. A pair is one run of each side;
// a side's figure is its median latency from send to arrival, and the row
// is the ratio of the peer's median to ours (higher is better), against the
// goal that ours takes at most 1.5 times the peer's: 1 / 1.5. A record that
// is lost, reordered or changed fails the row.

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HubrixImpl.h"
#include "LoadedBus.h"
#include "PairedBench.h"
#include "PoolDrain.h"
#include "Skribo.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "netio/IOService.h"
#include "util/ParamXml.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace msg = hubrix::msg;

constexpr auto kPatience = std::chrono::seconds(30);
constexpr int kPerSecond = 1000;
constexpr std::size_t kRecordBytes = 1024;
constexpr char kBoard[] = "wb-bench";

// Passes every frame of one connection to the other.
class FrameRelay : public IOEvent {
 public:
  FrameRelay() { m_listener = CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, this); }
  ~FrameRelay() override {
    if (m_listener) m_listener->Release();
    std::array<IOHandle*, 2> links{};
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      links.swap(m_links);
    }
    // Outside the lock: Close waits for a callback under way, which takes it.
    for (IOHandle* link : links)
      if (link) link->Close();
  }
  int Port() const { return m_listener ? std::stoi(m_listener->GetInfo(IO_INFO_LOCAL_PORT)) : 0; }
  bool WaitBoth() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_links[0] && m_links[1]; });
  }

  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (event == IO_EVENT_ACCEPT) {
      for (IOHandle*& link : m_links) {
        if (link) continue;
        link = handle;
        handle->Attach(this, nullptr);
        m_changed.notify_all();
        return 0;
      }
      handle->Close();  // a third client has no peer
      return 0;
    }
    const int from = m_links[0] == handle ? 0 : m_links[1] == handle ? 1 : -1;
    if (from < 0) return 0;
    if (event == IO_EVENT_CLOSED) {
      handle->Close();
      m_links[from] = nullptr;
    } else if (event == IO_EVENT_READ_OK && m_links[1 - from]) {
      m_links[1 - from]->Send(data, length, 0);
    }
    return 0;
  }

 private:
  IOListener* m_listener = nullptr;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::array<IOHandle*, 2> m_links{};
};

// When each record of a run ("<run>-<n>") arrived, and whether it came in
// order with its bytes.
class Arrivals {
 public:
  void Start(int run, std::size_t count, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_run = run;
    m_at.assign(count, Clock::time_point{});
    m_next = 0;
    m_wrong = false;
    m_bytes = bytes;
  }
  void Arrived(const std::string& dataId, std::string_view bytes) {
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string prefix = std::to_string(m_run) + "-";
    if (dataId.rfind(prefix, 0) != 0) return;  // an earlier run's
    const std::size_t n = std::strtoul(dataId.c_str() + prefix.size(), nullptr, 10);
    if (n != m_next || n >= m_at.size() || bytes != m_bytes) {
      m_wrong = true;
    } else {
      m_at[n] = now;
      ++m_next;
    }
    m_changed.notify_all();
  }
  // The median latency in microseconds, or -1 when a record went wrong.
  double Median(const std::vector<Clock::time_point>& sent) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, kPatience, [&] { return m_wrong || m_next == m_at.size(); }) || m_wrong)
      return -1;
    std::vector<double> micros;
    for (std::size_t i = 0; i < sent.size(); ++i)
      micros.push_back(std::chrono::duration<double, std::micro>(m_at[i] - sent[i]).count());
    return palvo::bench::Median(micros);
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_run = -1;
  std::vector<Clock::time_point> m_at;
  std::size_t m_next = 0;
  bool m_wrong = false;
  std::string m_bytes;
};

// Sends count records at kPerSecond through send(i); returns when each left.
template <class Send>
std::vector<Clock::time_point> Paced(std::size_t count, Send&& send) {
  std::vector<Clock::time_point> sent(count);
  const auto start = Clock::now() + std::chrono::milliseconds(20);
  const auto period = std::chrono::nanoseconds(1000000000 / kPerSecond);
  for (std::size_t i = 0; i < count; ++i) {
    std::this_thread::sleep_until(start + period * static_cast<long>(i));
    sent[i] = Clock::now();
    send(i);
  }
  return sent;
}

std::string Stroke() {
  std::string bytes(kRecordBytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('0' + i % 43);
  return bytes;
}

// One member: a whiteboard module on a bus of its own, logged in, with the
// whiteboard open to the relay.
class Member {
 public:
  Member(std::int64_t userId, int port) {
    m_bus.CreateThreadPool(hubrix::pool::kCore, 1);
    m_bus.CreateThreadPool(hubrix::pool::kGui, 1);
    m_skribo.Initialize(&m_bus);
    const QuarvMessage login = testbus::SuccessfulLogin(userId);
    m_skribo.OnRecvMessageLogin(&login);
    ParamXml open;
    open.AddInt(skribo::kBlankWhiteBoard)
        .AddString("dir\\")
        .AddString(kBoard)
        .AddString("127.0.0.1")
        .AddInt(port)
        .AddBool(false);
    m_bus.Post(msg::kCreateWBoardChannel, open.ToString(), false, hubrix::pool::kCore);
  }
  ~Member() {
    m_skribo.Uninitialize();
    m_bus.Uninit();
  }
  hubrix::HubrixImpl& Bus() { return m_bus; }
  bool Connected() { return m_skribo.IsConnected(); }

 private:
  hubrix::HubrixImpl m_bus;
  CSkribo m_skribo;
};

// Bob's GUI side: each 20202 as it arrives.
struct Receiver {
  Arrivals* arrivals;
  int OnAppend(const char*, std::int32_t, const char* dataId, hubrix::Bytes data) {
    arrivals->Arrived(dataId ? dataId : "", std::string_view(reinterpret_cast<const char*>(data.data),
                                                             static_cast<std::size_t>(data.size)));
    return 0;
  }
};

// A bare netio client of the peer side: sends frames, and on the receiving
// end parses each as a record.
class BareClient : public IOEvent {
 public:
  BareClient(int port, Arrivals* arrivals) : m_arrivals(arrivals) {
    m_handle = OpenClientIOService(IO_SERVICE_TCP, "", 0, "127.0.0.1", port, this);
  }
  ~BareClient() override {
    if (m_handle) m_handle->Close();
  }
  bool WaitOpen() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_open; });
  }
  void Send(const std::string& bytes) { m_handle->Send(bytes.data(), static_cast<int>(bytes.size()), 0); }
  int OnIOEvent(IOHandle*, int event, const char* data, int length) override {
    if (event == IO_EVENT_CLIENT_OPEN_OK) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_open = true;
      m_changed.notify_all();
    } else if (event == IO_EVENT_READ_OK && m_arrivals) {
      MWhiteBoardMessage record;
      if (record.ParseFromArray(data, length))
        m_arrivals->Arrived(record.soperid(), std::string_view(record.sdata()).substr(0, record.ndatalen()));
    }
    return 0;
  }

 private:
  Arrivals* m_arrivals;
  IOHandle* m_handle = nullptr;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_open = false;
};

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  const std::size_t count = static_cast<std::size_t>(palvo::bench::Count(options, 2000, 50));
  const std::string stroke = Stroke();

  FrameRelay moduleRelay;
  FrameRelay bareRelay;
  if (moduleRelay.Port() == 0 || bareRelay.Port() == 0) return 1;
  Arrivals moduleArrivals;
  Arrivals bareArrivals;
  Member alice(5000000101, moduleRelay.Port());
  Member bob(5000000102, moduleRelay.Port());
  Receiver receiver{&moduleArrivals};
  bob.Bus().Register(msg::kOnWBoardDataAppend, hubrix::MakeHandler<&Receiver::OnAppend>(), &receiver,
                     "Bench::OnAppend", hubrix::pool::kGui);
  BareClient sender(bareRelay.Port(), nullptr);
  BareClient reader(bareRelay.Port(), &bareArrivals);
  if (!moduleRelay.WaitBoth() || !bareRelay.WaitBoth() || !sender.WaitOpen() || !reader.WaitOpen()) {
    std::printf("the connections did not come up\n");
    return 1;
  }
  // Both registrations went through the relay before the first run.
  for (int i = 0; i < 3000 && !(alice.Connected() && bob.Connected()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  int run = 0;
  double moduleMedian = 0, bareMedian = 0;
  const palvo::bench::Side ours = [&]() -> double {
    const int id = run++;
    moduleArrivals.Start(id, count, stroke);
    const auto sent = Paced(count, [&](std::size_t i) {
      const std::string dataId = std::to_string(id) + "-" + std::to_string(i);
      ParamXml append;
      append.AddString(kBoard)
          .AddInt(1)
          .AddString(dataId)
          .AddBytes(stroke.data(), static_cast<int>(stroke.size()))
          .AddBool(false);
      alice.Bus().Post(msg::kWBoardAppendData, append.ToString(), false, hubrix::pool::kCore);
    });
    moduleMedian = moduleArrivals.Median(sent);
    return moduleMedian < 0 ? -1 : 1e6 / std::max(moduleMedian, 1.0);
  };
  const palvo::bench::Side theirs = [&]() -> double {
    const int id = run++;
    bareArrivals.Start(id, count, stroke);
    const auto sent = Paced(count, [&](std::size_t i) {
      sender.Send(skribo::records::Data(kBoard, WHITEBOARDTYPE_APPENDDATA, 1,
                                        std::to_string(id) + "-" + std::to_string(i), stroke, false));
    });
    bareMedian = bareArrivals.Median(sent);
    return bareMedian < 0 ? -1 : 1e6 / std::max(bareMedian, 1.0);
  };
  const palvo::bench::Row& row =
      table.Compare("whiteboard appends of 1 KiB at 1,000/s, module to module (1 / median latency)",
                    "bare netio clients, same relay", "1/s", ours, theirs, 1 / 1.5);
  std::printf(
      "last pair: module %.0f us, bare netio %.0f us median latency; latency ratio %.2f (goal <= 1.5)\n",
      moduleMedian, bareMedian, row.figure > 0 ? 1 / row.figure : 0.0);
  bob.Bus().Unregister(msg::kOnWBoardDataAppend, hubrix::MakeHandler<&Receiver::OnAppend>(), &receiver);
  return table.Finish("bench_whiteboard");
}
