// The bus against Qt's queued invokeMethod, in one run, with one payload:
// int, longlong, string, bool and 64 bytes, from the benchmark thread to a
// receiver on a thread of its own.
//   bus: HubrixImpl::Post to a handler on a one-worker pool 0
//   Qt:  QMetaObject::invokeMethod(Qt::QueuedConnection) to a slot of a
//        QObject living on a QThread that runs its event loop
// Each side builds its payload on every post, as a real sender does (the
// bus's parameter list text; Qt's QString and a deep-copied QByteArray), and
// each receiver checks the five values before it counts the call.
//   latency:    post one, spin until the receiver has run it
//   throughput: post kBurst, spin until the receiver has run them all
// A summary after the table gives the bus/Qt ratios.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "HubrixImpl.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

constexpr int kBurst = 1000;
constexpr int kBytes = 64;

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
  void WaitFor(std::uint64_t target) const {
    while (done.load(std::memory_order_acquire) < target) {
    }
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

std::string BuildList(const Payload& p) {
  ParamXml list;
  list.AddInt(p.number).AddLongLong(p.big).AddString(p.text).AddBool(p.flag).AddBytes(p.bytes, kBytes);
  return list.ToString();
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

  void Post(const std::string& list) { m_bus.Post(hubrix::msg::test::kBenchPayload, list, false, 0); }
  Sink& sink() { return m_sink; }

 private:
  Sink m_sink;
  BusReceiver m_receiver{&m_sink};
  hubrix::HubrixImpl m_bus;
};

// ---- Qt side ----

class QtReceiver : public QObject {
  Q_OBJECT
 public:
  explicit QtReceiver(Sink* sink) : m_sink(sink) {}

 public slots:
  void onPayload(int number, qlonglong big, const QString& text, bool flag, const QByteArray& bytes) {
    const Payload& p = ThePayload();
    m_sink->Count(number == p.number && big == p.big && text == QLatin1String(p.text.c_str()) &&
                  flag == p.flag && bytes.size() == kBytes &&
                  std::memcmp(bytes.constData(), p.bytes, kBytes) == 0);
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

  void Post(const Payload& p) {
    QMetaObject::invokeMethod(&m_receiver, "onPayload", Qt::QueuedConnection, Q_ARG(int, p.number),
                              Q_ARG(qlonglong, p.big), Q_ARG(QString, QString::fromStdString(p.text)),
                              Q_ARG(bool, p.flag),
                              Q_ARG(QByteArray, QByteArray(reinterpret_cast<const char*>(p.bytes), kBytes)));
  }
  Sink& sink() { return m_sink; }

 private:
  Sink m_sink;
  QThread m_thread;
  QtReceiver m_receiver;  // destroyed before the thread object, after the thread has ended
};

void CheckDelivered(benchmark::State& state, const Sink& sink) {
  if (sink.wrong.load() != 0) state.SkipWithError("a receiver got a wrong payload");
}

// ---- latency ----

void BM_Latency_Bus(benchmark::State& state) {
  BusRig rig;
  const Payload& p = ThePayload();
  std::uint64_t sent = 0;
  for (auto _ : state) {
    rig.Post(BuildList(p));
    rig.sink().WaitFor(++sent);
  }
  CheckDelivered(state, rig.sink());
}
BENCHMARK(BM_Latency_Bus)->UseRealTime()->Unit(benchmark::kNanosecond);

void BM_Latency_Qt(benchmark::State& state) {
  QtRig rig;
  const Payload& p = ThePayload();
  std::uint64_t sent = 0;
  for (auto _ : state) {
    rig.Post(p);
    rig.sink().WaitFor(++sent);
  }
  CheckDelivered(state, rig.sink());
}
BENCHMARK(BM_Latency_Qt)->UseRealTime()->Unit(benchmark::kNanosecond);

// The bus without building the list: what parsing and queueing alone cost.
// Not part of the ratio, since the Qt side has no such shortcut.
void BM_Latency_BusPrebuiltList(benchmark::State& state) {
  BusRig rig;
  const std::string list = BuildList(ThePayload());
  std::uint64_t sent = 0;
  for (auto _ : state) {
    rig.Post(list);
    rig.sink().WaitFor(++sent);
  }
  CheckDelivered(state, rig.sink());
}
BENCHMARK(BM_Latency_BusPrebuiltList)->UseRealTime()->Unit(benchmark::kNanosecond);

// ---- throughput ----

void BM_Throughput_Bus(benchmark::State& state) {
  BusRig rig;
  const Payload& p = ThePayload();
  std::uint64_t sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i) rig.Post(BuildList(p));
    sent += kBurst;
    rig.sink().WaitFor(sent);
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  CheckDelivered(state, rig.sink());
}
BENCHMARK(BM_Throughput_Bus)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Throughput_Qt(benchmark::State& state) {
  QtRig rig;
  const Payload& p = ThePayload();
  std::uint64_t sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i) rig.Post(p);
    sent += kBurst;
    rig.sink().WaitFor(sent);
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  CheckDelivered(state, rig.sink());
}
BENCHMARK(BM_Throughput_Qt)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Throughput_BusPrebuiltList(benchmark::State& state) {
  BusRig rig;
  const std::string list = BuildList(ThePayload());
  std::uint64_t sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i) rig.Post(list);
    sent += kBurst;
    rig.sink().WaitFor(sent);
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  CheckDelivered(state, rig.sink());
}
BENCHMARK(BM_Throughput_BusPrebuiltList)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The console table as usual, plus the seconds per iteration of each
// benchmark (the median when repeated) for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: a custom reporter does not see --benchmark_color.
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      Entry& e = m_seconds[run.run_name.function_name];
      if (median || !e.median) e = Entry{seconds, median};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    auto get = [&](const char* name) {
      auto it = m_seconds.find(name);
      return it == m_seconds.end() ? 0.0 : it->second.seconds;
    };
    double busLatency = get("BM_Latency_Bus"), qtLatency = get("BM_Latency_Qt");
    double busBurst = get("BM_Throughput_Bus"), qtBurst = get("BM_Throughput_Qt");
    std::printf("\n");
    if (busLatency > 0 && qtLatency > 0) {
      std::printf(
          "latency     bus/Qt = %.2f  (bus %.0f ns, Qt %.0f ns per post; below 1: the bus is faster)\n",
          busLatency / qtLatency, busLatency * 1e9, qtLatency * 1e9);
    }
    if (busBurst > 0 && qtBurst > 0) {
      double busRate = kBurst / busBurst, qtRate = kBurst / qtBurst;
      std::printf("throughput bus/Qt = %.2f  (bus %.0f, Qt %.0f posts/s; above 1: the bus is faster)\n",
                  busRate / qtRate, busRate, qtRate);
    }
    std::fflush(stdout);
  }

 private:
  struct Entry {
    double seconds = 0;
    bool median = false;
  };
  std::map<std::string, Entry> m_seconds;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

#include "bench_bus.moc"
