/*
 * Turns posts into tasks on a mutex-guarded deque that one thread drains into two callbacks. The
 * public post methods each fill a task and pass it to Post; Run takes tasks from the front, and
 * Handle forwards their bytes or ids, or first builds and serialises a stroke from raw points. The
 * mutex guards the queue and the stopping and busy flags, but is released while a callback runs,
 * so a slow one does not hold up posting.
 */
#include "quarv/StrokeWorker.h"

#include "quarv/EraseLineMeta.h"
#include "quarv/HighlightLineMeta.h"
#include "quarv/MetaPayload.h"
#include "quarv/PalvoLog.h"

namespace quarv {

std::unique_ptr<TFreedomLineMeta> TStrokeWorker::NewStroke(TWBCmdTypeEnum tool) {
  switch (tool) {
    case cteNormalPen:
      return New<TFreedomLineMeta>();
    case cteAlphaPen:
      return New<THighlightLineMeta>();
    case cteErasePen:
      return New<TEraseLineMeta>();
    default:
      return nullptr;
  }
}

TStrokeWorker::TStrokeWorker(TDataSink dataSink, TRemoveSink removeSink)
    : m_dataSink(std::move(dataSink)), m_removeSink(std::move(removeSink)), m_thread([this] { Run(); }) {}

TStrokeWorker::~TStrokeWorker() { Stop(); }

void TStrokeWorker::PostBatch(TWBCmdTypeEnum tool, int pageId, const QString& dataId, QVector<QPointF> points,
                              std::unique_ptr<TQuarvPen> pen) {
  TTask task;
  task.kind = TTask::Batch;
  task.tool = tool;
  task.pageId = pageId;
  task.dataId = dataId;
  task.points = std::move(points);
  task.pen = std::move(pen);
  task.op = otAppend;
  Post(std::move(task));
}

void TStrokeWorker::PostData(int pageId, const QString& dataId, QByteArray payload, TMetaOpType op,
                             bool needReturn) {
  TTask task;
  task.kind = TTask::Data;
  task.pageId = pageId;
  task.dataId = dataId;
  task.payload = std::move(payload);
  task.op = op;
  task.needReturn = needReturn;
  Post(std::move(task));
}

void TStrokeWorker::PostRemove(int pageId, QStringList dataIds) {
  TTask task;
  task.kind = TTask::Remove;
  task.pageId = pageId;
  task.dataIds = std::move(dataIds);
  Post(std::move(task));
}

void TStrokeWorker::Post(TTask task) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested under the lock that Stop takes to set it: a task is either queued before the stop and
    // still handled, or dropped here, so none lands in the queue after Run has left its loop.
    if (m_stopping) return;
    m_queue.push_back(std::move(task));
  }
  m_wake.notify_one();
}

void TStrokeWorker::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_one();
  // After the first join the thread is no longer joinable, so the destructor may follow an
  // explicit Stop.
  if (m_thread.joinable()) m_thread.join();
}

bool TStrokeWorker::Running() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return !m_stopping;
}

void TStrokeWorker::WaitIdle() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // An empty queue is not enough: with one task posted, the queue is empty from the pop on, while
  // m_busy stays true until Handle is done. A sink must not call this, as it would wait for
  // itself.
  m_idle.wait(lock, [this] { return (m_queue.empty() && !m_busy) || !m_thread.joinable(); });
}

void TStrokeWorker::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    // Once stopping, this no longer blocks: with three tasks left, the loop handles three and
    // breaks on the fourth pass.
    m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
    if (m_queue.empty()) break;  // stopping, and everything handed over
    TTask task = std::move(m_queue.front());
    m_queue.pop_front();
    m_busy = true;
    lock.unlock();
    // An exception leaving the thread function would terminate the process; caught here, it costs
    // only this task.
    try {
      Handle(task);
    } catch (const std::exception& e) {
      PalvoLog().Log(QStringLiteral("TStrokeWorker"), QStringLiteral("Run"), lmtError,
                     QString::fromUtf8(e.what()));
    }
    lock.lock();
    m_busy = false;
    if (m_queue.empty()) m_idle.notify_all();
  }
  m_idle.notify_all();
}

void TStrokeWorker::Handle(const TTask& task) {
  switch (task.kind) {
    case TTask::Remove:
      if (m_removeSink) m_removeSink(task.pageId, task.dataIds);
      return;
    case TTask::Data:
      if (m_dataSink) m_dataSink(task.pageId, task.dataId, task.payload, task.op, task.needReturn);
      return;
    case TTask::Batch:
      break;
  }
  std::unique_ptr<TFreedomLineMeta> stroke = NewStroke(task.tool);
  if (!stroke) return;
  stroke->ID = task.dataId;
  for (const QPointF& point : task.points)
    stroke->Points().AddPoint(static_cast<float>(point.x()), static_cast<float>(point.y()));
  if (task.pen) stroke->Pen().Assign(task.pen.get());
  const QByteArray payload = TMetaPayload::Write(*stroke);
  // A batch beyond the payload's limits is never sent: no member could read it.
  if (payload.isEmpty()) return;
  if (m_dataSink) m_dataSink(task.pageId, task.dataId, payload, otAppend, false);
}

}  // namespace quarv
