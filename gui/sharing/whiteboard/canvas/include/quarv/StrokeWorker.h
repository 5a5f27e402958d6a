#pragma once

// The one worker thread of a canvas: everything the canvas generates (the
// batches of a stroke, the payloads of shapes, texts and lasers, removals)
// leaves through its first-in, first-out queue, so that the other members
// get it in the order the user made it, and no serialising or sending runs
// on the GUI thread. A stroke batch is made into its object and written
// here; the other items arrive as bytes.
//
// The sinks run on the worker thread; they copy what they keep and return.
// Stop hands over everything still queued, then joins the thread.
//
// Post and Stop: GUI thread. The sinks: the worker thread.

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "quarv/QuarvPen.h"
#include "quarv/WBDataRecall.h"

namespace quarv {

class TFreedomLineMeta;

enum TMetaOpType { otAdd, otAppend, otChange };

class TStrokeWorker {
 public:
  using TDataSink = std::function<void(int pageId, const QString& dataId, const QByteArray& payload,
                                       TMetaOpType op, bool needReturn)>;
  using TRemoveSink = std::function<void(int pageId, const QStringList& dataIds)>;

  // Starts the thread.
  TStrokeWorker(TDataSink dataSink, TRemoveSink removeSink);
  ~TStrokeWorker();
  TStrokeWorker(const TStrokeWorker&) = delete;
  TStrokeWorker& operator=(const TStrokeWorker&) = delete;

  // One batch of a freehand, highlighter or eraser stroke, sent as an
  // append; any other tool is dropped. The pen is a copy of the GUI's.
  void PostBatch(TWBCmdTypeEnum tool, int pageId, const QString& dataId, QVector<QPointF> points,
                 std::unique_ptr<TQuarvPen> pen);
  // A payload written on the GUI thread.
  void PostData(int pageId, const QString& dataId, QByteArray payload, TMetaOpType op, bool needReturn);
  void PostRemove(int pageId, QStringList dataIds);
  // An empty stroke of the tool's kind: freehand, highlighter or eraser;
  // null for any other tool. Any thread.
  static std::unique_ptr<TFreedomLineMeta> NewStroke(TWBCmdTypeEnum tool);
  // Hands over what is queued and joins the thread; later posts are
  // dropped. Safe to call twice.
  void Stop();
  bool Running() const;
  // Returns once the queue is empty and the last item was handed over (tests
  // and the benchmark).
  void WaitIdle();

 private:
  struct TTask {
    enum Kind { Batch, Data, Remove } kind = Data;
    TWBCmdTypeEnum tool = cteNone;
    int pageId = 0;
    QString dataId;
    QVector<QPointF> points;
    std::shared_ptr<TQuarvPen> pen;
    QByteArray payload;
    TMetaOpType op = otAdd;
    bool needReturn = false;
    QStringList dataIds;
  };

  void Post(TTask task);
  void Run();
  void Handle(const TTask& task);

  TDataSink m_dataSink;
  TRemoveSink m_removeSink;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<TTask> m_queue;
  bool m_stopping = false;
  bool m_busy = false;
  // Last: started when everything above exists.
  std::thread m_thread;
};

}  // namespace quarv
