// The GUI bus beside Qt's queued invokeMethod, in one run, with one payload
// (int, 64-bit int, text, bool and 64 bytes): four threads post to one
// subscriber on the GUI thread, which runs its event loop until every post
// has been delivered.
//   bus: MsgMonitor-style Post of a stream message, delivered by exact class
//   Qt:  QMetaObject::invokeMethod(Qt::QueuedConnection) to a slot of a
//        QObject on the GUI thread
// Each side builds its payload on every post, as a callback does, and each
// receiver checks the values before it counts the call; the goal is the
// bus at least as fast as Qt. Then the latency of Send to a class with five
// subscribers (no peer does that work: an absolute figure, against a goal of
// a microsecond, so that a query between forms costs nothing noticeable).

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

#include "PairedBench.h"
#include "quarv/BaseStreamQMsg.h"
#include "quarv/QMsgMonitor.h"

namespace quarv::bench {

constexpr int kThreads = 4;
constexpr double kThroughputGoal = 1.0;
constexpr double kSendGoalNs = 1000;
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

// Four threads post perThread messages each to a subscriber on this thread;
// posts per second, negative when a message went missing or wrong.
double BusThroughput(TQMsgMonitor& bus, Sink& sink, int perThread) {
  const int before = sink.done;
  const double seconds = palvo::bench::Seconds([&] {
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
  });
  return sink.wrong != 0 || sink.done != before + kThreads * perThread ? -1 : kThreads * perThread / seconds;
}

double QtThroughput(QtReceiver& receiver, Sink& sink, int perThread) {
  const int before = sink.done;
  const double seconds = palvo::bench::Seconds([&] {
    RunBurst(sink, perThread, [&receiver] {
      const Payload& p = ThePayload();
      QMetaObject::invokeMethod(
          &receiver, "onPayload", Qt::QueuedConnection, Q_ARG(int, p.number), Q_ARG(qlonglong, p.big),
          Q_ARG(QString, QString(p.text.constData(), p.text.size())), Q_ARG(bool, p.flag),
          Q_ARG(QByteArray, QByteArray(p.bytes.constData(), kBytes)));
    });
  });
  return sink.wrong != 0 || sink.done != before + kThreads * perThread ? -1 : kThreads * perThread / seconds;
}

}  // namespace quarv::bench

int main(int argc, char** argv) {
  using namespace quarv::bench;
  QCoreApplication app(argc, argv);
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);

  quarv::TQMsgMonitor bus;
  QObject owner;
  Sink busSink;
  bus.AddListener<TBenchMsg>(&owner, [&busSink](TBenchMsg& msg) {
    const Payload& p = ThePayload();
    busSink.Count(msg.Number == p.number && msg.Big == p.big && msg.Text == p.text && msg.Flag == p.flag &&
                  msg.Data() == p.bytes);
  });
  Sink qtSink;
  QtReceiver receiver(&qtSink);
  for (const int perThread : {static_cast<int>(palvo::bench::Count(options, 250, 25)),
                              static_cast<int>(palvo::bench::Count(options, 2500, 50))}) {
    table.Compare(
        "GUI bus: 4 threads x " + std::to_string(perThread) + " posts", "Qt invokeMethod by name", "posts/s",
        [&] { return BusThroughput(bus, busSink, perThread); },
        [&] { return QtThroughput(receiver, qtSink, perThread); }, kThroughputGoal);
  }

  // Send to a class with five subscribers: the synchronous query between
  // forms. Every subscriber must be called every time.
  quarv::TQMsgMonitor sendBus;
  QObject owners[5];
  long calls = 0;
  for (QObject& o : owners)
    sendBus.AddListener<TBenchMsg>(&o, [&calls](TBenchMsg& msg) { msg.Return = static_cast<int>(++calls); });
  const long sends = palvo::bench::Count(options, 200000, 100);
  std::vector<double> sendNs;
  for (long run = 0; run < palvo::bench::Count(options, 9, 1); ++run) {
    TBenchMsg msg;
    sendNs.push_back(1e9 * palvo::bench::Seconds([&] {
                       for (long i = 0; i < sends; ++i) palvo::bench::KeepValue(sendBus.Send(msg));
                     }) /
                     static_cast<double>(sends));
  }
  table.Figure("GUI bus: Send to five subscribers", "ns", sendNs, palvo::bench::Goal::AtMost, kSendGoalNs,
               calls != 5 * sends * static_cast<long>(sendNs.size()));
  return table.Finish("bench_guibus");
}

#include "bench_guibus.moc"
