// The GUI bus beside Qt's queued invokeMethod, in one run, with one payload
// (int, 64-bit int, text, bool and 64 bytes): four threads post to one
// subscriber on the GUI thread, which runs its event loop until every post
// has been delivered.
//   bus: MsgMonitor-style Post of a stream message, delivered by exact class
//   Qt:  QMetaObject::invokeMethod(Qt::QueuedConnection) to a slot of a
//        QObject on the GUI thread
// Each side builds its payload on every post, as a callback does, and each
// receiver checks the values before it counts the call. Then the latency of
// Send to a class with five subscribers (no peer does that work: an absolute
// figure). The summary gives the bus/Qt throughput ratio of the medians.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "quarv/BaseStreamQMsg.h"
#include "quarv/QMsgMonitor.h"

namespace quarv::bench {

constexpr int kThreads = 4;
constexpr int kBytes = 64;

struct Payload {
  int number = 123456;
  qint64 big = 0x1234567890LL;
  QString text = QStringLiteral("buddy@example.org/desktop");
  bool flag = true;
  QByteArray bytes;
  Payload() {
    for (int i = 0; i < kBytes; ++i) bytes.append(static_cast<char>(i * 7 + 1));
  }
};

const Payload& ThePayload() {
  static const Payload payload;
  return payload;
}

class TBenchMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TBenchMsg)

 public:
  int Number = 0;
  int64_t Big = 0;
  QString Text;
  bool Flag = false;
};

QUARV_QMSG_INFO(TBenchMsg, TBaseStreamQMsg)
QUARV_QMSG_FIELD(Number)
QUARV_QMSG_FIELD(Big)
QUARV_QMSG_FIELD(Text)
QUARV_QMSG_FIELD(Flag)
QUARV_QMSG_END(TBenchMsg)

struct Sink {
  int done = 0;  // GUI thread only
  int wrong = 0;
  void Count(bool ok) {
    if (!ok) ++wrong;
    ++done;
  }
};

class QtReceiver : public QObject {
  Q_OBJECT
 public:
  explicit QtReceiver(Sink* sink) : m_sink(sink) {}

 public slots:
  void onPayload(int number, qlonglong big, const QString& text, bool flag, const QByteArray& bytes) {
    const Payload& p = ThePayload();
    m_sink->Count(number == p.number && big == p.big && text == p.text && flag == p.flag && bytes == p.bytes);
  }

 private:
  Sink* m_sink;
};

// Four threads post perThread each; the GUI thread delivers until all arrived.
template <class PostOne>
void RunBurst(Sink& sink, int perThread, PostOne post) {
  const int target = sink.done + kThreads * perThread;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < perThread; ++i) post();
    });
  while (sink.done < target) QCoreApplication::processEvents(QEventLoop::AllEvents);
  for (std::thread& thread : threads) thread.join();
}

void BM_Throughput_Bus(benchmark::State& state) {
  const int perThread = static_cast<int>(state.range(0));
  TQMsgMonitor bus;
  QObject owner;
  Sink sink;
  bus.AddListener<TBenchMsg>(&owner, [&sink](TBenchMsg& msg) {
    const Payload& p = ThePayload();
    sink.Count(msg.Number == p.number && msg.Big == p.big && msg.Text == p.text && msg.Flag == p.flag &&
               msg.Data() == p.bytes);
  });
  for (auto _ : state) {
    RunBurst(sink, perThread, [&bus] {
      const Payload& p = ThePayload();
      auto msg = std::make_unique<TBenchMsg>();
      msg->Number = p.number;
      msg->Big = p.big;
      msg->Text = QString(p.text.constData(), p.text.size());  // a deep copy, as a callback decodes its text
      msg->Flag = p.flag;
      msg->SetData(p.bytes.constData(), p.bytes.size());
      bus.Post(std::move(msg));
    });
  }
  state.SetItemsProcessed(state.iterations() * kThreads * perThread);
  if (sink.wrong != 0) state.SkipWithError("a subscriber got a wrong payload");
}
BENCHMARK(BM_Throughput_Bus)->Arg(250)->Arg(2500)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Throughput_Qt(benchmark::State& state) {
  const int perThread = static_cast<int>(state.range(0));
  Sink sink;
  QtReceiver receiver(&sink);
  for (auto _ : state) {
    RunBurst(sink, perThread, [&receiver] {
      const Payload& p = ThePayload();
      QMetaObject::invokeMethod(
          &receiver, "onPayload", Qt::QueuedConnection, Q_ARG(int, p.number), Q_ARG(qlonglong, p.big),
          Q_ARG(QString, QString(p.text.constData(), p.text.size())), Q_ARG(bool, p.flag),
          Q_ARG(QByteArray, QByteArray(p.bytes.constData(), kBytes)));
    });
  }
  state.SetItemsProcessed(state.iterations() * kThreads * perThread);
  if (sink.wrong != 0) state.SkipWithError("a receiver got a wrong payload");
}
BENCHMARK(BM_Throughput_Qt)->Arg(250)->Arg(2500)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Send to a class with five subscribers: the synchronous query between forms.
void BM_SendLatency_FiveHandlers(benchmark::State& state) {
  TQMsgMonitor bus;
  QObject owners[5];
  int calls = 0;
  for (QObject& owner : owners)
    bus.AddListener<TBenchMsg>(&owner, [&calls](TBenchMsg& msg) { msg.Return = ++calls; });
  TBenchMsg msg;
  for (auto _ : state) benchmark::DoNotOptimize(bus.Send(msg));
  if (calls != 5 * static_cast<int>(state.iterations())) state.SkipWithError("a subscriber was not called");
}
BENCHMARK(BM_SendLatency_FiveHandlers)->UseRealTime()->Unit(benchmark::kNanosecond);

// The console table, plus the median seconds per iteration of each
// throughput pair for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      Entry& e = m_seconds[run.run_name.function_name + "/" + run.run_name.args];
      if (median || !e.median) e = Entry{seconds, median};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\n");
    for (const char* size : {"250", "2500"}) {
      const auto bus = m_seconds.find(std::string("BM_Throughput_Bus/") + size);
      const auto qt = m_seconds.find(std::string("BM_Throughput_Qt/") + size);
      if (bus == m_seconds.end() || qt == m_seconds.end() || bus->second.seconds <= 0 ||
          qt->second.seconds <= 0)
        continue;
      const double posts = kThreads * std::atof(size);
      const double busRate = posts / bus->second.seconds;
      const double qtRate = posts / qt->second.seconds;
      std::printf(
          "throughput (4 x %s) bus/Qt = %.2f  (bus %.0f, Qt %.0f messages/s; above 1: the bus is faster)\n",
          size, busRate / qtRate, busRate, qtRate);
    }
    const auto send = m_seconds.find("BM_SendLatency_FiveHandlers/");
    if (send != m_seconds.end())
      std::printf("Send to five subscribers: %.0f ns\n", send->second.seconds * 1e9);
    std::fflush(stdout);
  }

 private:
  struct Entry {
    double seconds = 0;
    bool median = false;
  };
  std::map<std::string, Entry> m_seconds;
};

}  // namespace quarv::bench

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Five interleaved pairs unless the caller says otherwise (later flags win).
  std::vector<char*> args(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=5";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions, interleave});
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  quarv::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

#include "bench_guibus.moc"
