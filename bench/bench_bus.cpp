// The bus against Qt's queued invokeMethod, in one run, with one payload:
// int, longlong, string, bool and 64 bytes, from the benchmark thread to a
// receiver on a thread of its own.
//   bus: HubrixImpl::Post to a handler on a one-worker pool 0
//   Qt:  QMetaObject::invokeMethod(Qt::QueuedConnection) to a slot of a
//        QObject living on a QThread that runs its event loop, in both
//        forms: by method name with Q_ARGs, and with a lambda that carries
//        the values
// Each side builds its payload on every post, as a real sender does (the
// bus's parameter list, posted as built (PostList) or as its text; Qt's
// QString and a deep-copied QByteArray), and each receiver checks the five
// values before it counts the call; a call lost or run twice fails the row.
//   latency:    post one, spin until the receiver has run it. The bus's
//               pool worker watches its queue for 20 us after a run, Qt's
//               thread goes to sleep in its event loop at once;
//   asleep:     the same with a pause before each post, long enough for
//               both receivers to sleep: each post wakes its receiver;
//   throughput: post kBurst, spin until the receiver has run them all
// Rates are posts per second; the ratio is bus/Qt, above 1 the bus is faster.
// Goals: the latency at least 1.0 times Qt's lambda form and 1.2 times its
// by-name form, each post to a sleeping receiver at least 1.0 times either;
// the burst at least 1.0 times the lambda form and 1.3 times the by-name
// form, and a list posted as its text at least as fast as the lambda form.

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "HubrixImpl.h"
#include "PairedBench.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

constexpr int kBurst = 1000;
constexpr int kBytes = 64;
// Long enough for a receiver to go to sleep.
constexpr std::chrono::microseconds kSleep{200};
// A call that has not arrived after this long was lost.
constexpr auto kPatience = std::chrono::seconds(30);

// The one payload both sides carry.
struct Payload {
  std::int32_t number = 123456;
  std::int64_t big = 0x1234567890LL;
  std::string text = "buddy@example.org/desktop";
  bool flag = true;
  std::uint8_t bytes[kBytes];

  Payload() {
    for (int i = 0; i < kBytes; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  }
};

const Payload& ThePayload() {
  static const Payload payload;
  return payload;
}

// Written by the receiving thread, read by the benchmark thread.
struct Sink {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> wrong{0};

  void Count(bool ok) {
    if (!ok) wrong.fetch_add(1, std::memory_order_relaxed);
    done.fetch_add(1, std::memory_order_release);
  }
  // False when the target is never reached. Now and then it yields: on a
  // machine busy with other work the receiver may share this thread's CPU,
  // and a waiter that never yields would keep it from running (the same for
  // both sides).
  bool WaitFor(std::uint64_t target) const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (int spins = 1; done.load(std::memory_order_acquire) < target; ++spins) {
      if (spins % 256 == 0) std::this_thread::yield();
      if (spins % 4096 == 0 && std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
  }
  // The rate, when exactly target calls arrived, each with the right values.
  double Checked(std::uint64_t target, double rate) const {
    if (!WaitFor(target)) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return wrong.load() == 0 && done.load() == target ? rate : -1;
  }
};

// ---- bus side ----

struct BusReceiver {
  Sink* sink;
  void OnPayload(std::int32_t number, std::int64_t big, const char* text, bool flag, hubrix::Bytes bytes) {
    const Payload& p = ThePayload();
    sink->Count(number == p.number && big == p.big && text && p.text == text && flag == p.flag &&
                bytes.size == kBytes && std::memcmp(bytes.data, p.bytes, kBytes) == 0);
  }
};

void BuildList(ParamXml& list, const Payload& p) {
  list.AddInt(p.number).AddLongLong(p.big).AddString(p.text).AddBool(p.flag).AddBytes(p.bytes, kBytes);
}

// A bus with pool 0 of one worker and the receiver registered on it.
class BusRig {
 public:
  BusRig() {
    m_bus.CreateThreadPool(hubrix::pool::kCore, 1);
    m_bus.Register(hubrix::msg::test::kBenchPayload, hubrix::MakeHandler<&BusReceiver::OnPayload>(),
                   &m_receiver, "Bench::OnPayload", hubrix::pool::kCore);
  }
  ~BusRig() { m_bus.Uninit(); }

  // The list as built, or its text.
  void Post(const Payload& p) {
    ParamXml list;
    BuildList(list, p);
    m_bus.PostList(hubrix::msg::test::kBenchPayload, list, false, 0);
  }
  void PostText(const Payload& p) {
    ParamXml list;
    BuildList(list, p);
    m_bus.Post(hubrix::msg::test::kBenchPayload, list.ToString(), false, 0);
  }
  Sink& sink() { return m_sink; }

 private:
  Sink m_sink;
  BusReceiver m_receiver{&m_sink};
  hubrix::HubrixImpl m_bus;
};

// ---- Qt side ----

// Qt hands a queued call to the receiving thread under its own futex-based
// locks, which ThreadSanitizer cannot see. In its builds the sender announces
// each call once it is done with everything of it (its own copies destroyed),
// and the receiver starts on a call only once it has been announced; other
// builds measure Qt as it is.
#if defined(__SANITIZE_THREAD__)
class Handoff {
 public:
  void Announce() { m_announced.fetch_add(1, std::memory_order_release); }
  // The receiving thread only.
  void Take() {
    ++m_taken;
    while (m_announced.load(std::memory_order_acquire) < m_taken) {
    }
  }

 private:
  std::atomic<std::uint64_t> m_announced{0};
  std::uint64_t m_taken = 0;
};
#else
class Handoff {
 public:
  void Announce() {}
  void Take() {}
};
#endif

// One receiving thread: the call takes its turn before it reads anything of
// its own, the pointer to its receiver included.
Handoff& TheHandoff() {
  static Handoff handoff;
  return handoff;
}

class QtReceiver : public QObject {
  Q_OBJECT
 public:
  explicit QtReceiver(Sink* sink) : m_sink(sink) {}

  void Check(int number, qlonglong big, const QString& text, bool flag, const QByteArray& bytes) {
    const Payload& p = ThePayload();
    m_sink->Count(number == p.number && big == p.big && text == QLatin1String(p.text.c_str()) &&
                  flag == p.flag && bytes.size() == kBytes &&
                  std::memcmp(bytes.constData(), p.bytes, kBytes) == 0);
  }

 public slots:
  void onPayload(int number, qlonglong big, const QString& text, bool flag, const QByteArray& bytes) {
    TheHandoff().Take();
    Check(number, big, text, flag, bytes);
  }

 private:
  Sink* m_sink;
};

// A receiver living on a thread of its own that runs its event loop.
class QtRig {
 public:
  QtRig() : m_receiver(&m_sink) {
    m_receiver.moveToThread(&m_thread);
    m_thread.start();
  }
  ~QtRig() {
    m_thread.quit();
    m_thread.wait();
  }

  void PostByName(const Payload& p) {
    QMetaObject::invokeMethod(&m_receiver, "onPayload", Qt::QueuedConnection, Q_ARG(int, p.number),
                              Q_ARG(qlonglong, p.big), Q_ARG(QString, QString::fromStdString(p.text)),
                              Q_ARG(bool, p.flag),
                              Q_ARG(QByteArray, QByteArray(reinterpret_cast<const char*>(p.bytes), kBytes)));
    TheHandoff().Announce();
  }
  void PostLambda(const Payload& p) {
    QMetaObject::invokeMethod(
        &m_receiver,
        [receiver = &m_receiver, number = p.number, big = qlonglong{p.big},
         text = QString::fromStdString(p.text), flag = p.flag,
         bytes = QByteArray(reinterpret_cast<const char*>(p.bytes), kBytes)] {
          TheHandoff().Take();
          receiver->Check(number, big, text, flag, bytes);
        },
        Qt::QueuedConnection);
    TheHandoff().Announce();
  }
  Sink& sink() { return m_sink; }

 private:
  Sink m_sink;
  QThread m_thread;
  QtReceiver m_receiver;  // destroyed before the thread object, after the thread has ended
};

// post() sends one payload to rig; the receiver counts it in sink. One at a
// time, after a pause when one is given; only post-to-run is timed.
template <typename PostFn>
double Latency(long posts, std::chrono::microseconds pause, Sink& sink, PostFn post) {
  const std::uint64_t base = sink.done.load();
  double seconds = 0;
  for (long i = 1; i <= posts; ++i) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    bool arrived = true;
    seconds += palvo::bench::Seconds([&] {
      post();
      arrived = sink.WaitFor(base + static_cast<std::uint64_t>(i));
    });
    if (!arrived) return -1;
  }
  return sink.Checked(base + static_cast<std::uint64_t>(posts), posts / seconds);
}

template <typename PostFn>
double Throughput(long rounds, Sink& sink, PostFn post) {
  const std::uint64_t base = sink.done.load();
  bool arrived = true;
  const double seconds = palvo::bench::Seconds([&] {
    for (long r = 1; r <= rounds && arrived; ++r) {
      for (int i = 0; i < kBurst; ++i) post();
      arrived = sink.WaitFor(base + static_cast<std::uint64_t>(r * kBurst));
    }
  });
  if (!arrived) return -1;
  return sink.Checked(base + static_cast<std::uint64_t>(rounds * kBurst), rounds * kBurst / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  const long posts = palvo::bench::Count(options, 20000, 50);
  const long asleepPosts = palvo::bench::Count(options, 1000, 10);
  const long rounds = palvo::bench::Count(options, 30, 1);
  constexpr std::chrono::microseconds kNoPause{0};

  BusRig bus;
  QtRig qt;
  const Payload& p = ThePayload();
  auto busList = [&] { bus.Post(p); };
  auto busText = [&] { bus.PostText(p); };
  auto qtName = [&] { qt.PostByName(p); };
  auto qtLambda = [&] { qt.PostLambda(p); };

  table.Compare(
      "bus: post latency (pool watches)", "Qt invokeMethod lambda", "posts/s",
      [&] { return Latency(posts, kNoPause, bus.sink(), busList); },
      [&] { return Latency(posts, kNoPause, qt.sink(), qtLambda); }, 1.0);
  table.Compare(
      "bus: post latency (pool watches)", "Qt invokeMethod by name", "posts/s",
      [&] { return Latency(posts, kNoPause, bus.sink(), busList); },
      [&] { return Latency(posts, kNoPause, qt.sink(), qtName); }, 1.2);
  table.Compare(
      "bus: post to a sleeping pool", "Qt invokeMethod lambda", "posts/s",
      [&] { return Latency(asleepPosts, kSleep, bus.sink(), busList); },
      [&] { return Latency(asleepPosts, kSleep, qt.sink(), qtLambda); }, 1.0);
  table.Compare(
      "bus: post to a sleeping pool", "Qt invokeMethod by name", "posts/s",
      [&] { return Latency(asleepPosts, kSleep, bus.sink(), busList); },
      [&] { return Latency(asleepPosts, kSleep, qt.sink(), qtName); }, 1.0);
  table.Compare(
      "bus: 1000-post burst", "Qt invokeMethod lambda", "posts/s",
      [&] { return Throughput(rounds, bus.sink(), busList); },
      [&] { return Throughput(rounds, qt.sink(), qtLambda); }, 1.0);
  table.Compare(
      "bus: 1000-post burst", "Qt invokeMethod by name", "posts/s",
      [&] { return Throughput(rounds, bus.sink(), busList); },
      [&] { return Throughput(rounds, qt.sink(), qtName); }, 1.3);
  table.Compare(
      "bus: 1000-post burst, list text", "Qt invokeMethod lambda", "posts/s",
      [&] { return Throughput(rounds, bus.sink(), busText); },
      [&] { return Throughput(rounds, qt.sink(), qtLambda); }, 1.0);
  return table.Finish("bench_bus");
}

#include "bench_bus.moc"
