#include "quarv/PalvoIdle.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include "quarv/PalvoLog.h"

namespace quarv {

TPalvoIdle::TPalvoIdle(TSoundPlayer* oncePlayer, TPlayerFactory loopFactory)
    : m_oncePlayer(oncePlayer), m_loopFactory(std::move(loopFactory)) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
  Q_ASSERT(dispatcher);
  connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TPalvoIdle::ApplicationIdle,
          Qt::DirectConnection);
  m_flushTimer.SetSingleShot(true);
  m_flushTimer.SetInterval(kFlushAgeMs);
  connect(&m_flushTimer, &TGuiTimer::Timeout, this, &TPalvoIdle::BoundedFlush);
}

TPalvoIdle::~TPalvoIdle() = default;

void TPalvoIdle::SetConnection(TDBConnection* connection) {
  m_connection = connection;
  TrackQueue();
  Rearm();
}

void TPalvoIdle::AddQuery(std::unique_ptr<TDBQuery> query) {
  m_queue.push_back(std::move(query));
  TrackQueue();
  if (m_connection && static_cast<int>(m_queue.size()) >= kFlushCount) BoundedFlush();
  Rearm();
}

void TPalvoIdle::TrackQueue() {
  if (!m_connection || m_queue.empty()) {
    m_flushTimer.Stop();
  } else if (!m_flushTimer.IsActive()) {
    m_flushTimer.Start();
  }
}

void TPalvoIdle::BoundedFlush() {
  try {
    Flush();
  } catch (const EQuarvError& e) {
    PalvoLog().Log(
        QStringLiteral("TPalvoIdle"), QStringLiteral("Flush"), lmtError,
        QStringLiteral("%1 statements wait for the next flush: %2").arg(m_queue.size()).arg(e.Message()));
  }
  TrackQueue();
}

void TPalvoIdle::PlaySoundOnce(const QString& fileName) {
  m_soundOnce = fileName;
  Rearm();
}

void TPalvoIdle::PlaySoundLoop(const QString& fileName) {
  m_soundLoop = fileName;
  Rearm();
}

void TPalvoIdle::StopLoopSound() {
  // A loop asked for but not started yet must not start after the stop.
  m_soundLoop.clear();
  if (m_loopPlayer) m_loopPlayer->Stop();
}

void TPalvoIdle::RunQuery(TDBQuery& query) {
  try {
    query.ExecSQL();
  } catch (const EQuarvError& e) {
    // Retrying for ever would block every statement behind it.
    PalvoLog().Log(QStringLiteral("TPalvoIdle"), QStringLiteral("ApplicationIdle"), lmtError,
                   QStringLiteral("dropped a failed statement: %1\r\n%2").arg(e.Message(), query.SQL()));
  }
}

void TPalvoIdle::ApplicationIdle() {
  if (m_inPass) return;
  m_inPass = true;
  m_rearmed = false;
  if (!m_soundOnce.isEmpty()) {
    (m_oncePlayer ? *m_oncePlayer : SoundPlayer()).Play(m_soundOnce, false);
    m_soundOnce.clear();
  }
  if (!m_soundLoop.isEmpty()) {
    if (!m_loopPlayer) m_loopPlayer = m_loopFactory ? m_loopFactory() : std::make_unique<TSoundPlayer>();
    m_loopPlayer->Play(m_soundLoop, true);
    m_soundLoop.clear();
  }
  if (m_connection && !m_queue.empty()) {
    std::unique_ptr<TDBQuery> query = std::move(m_queue.front());
    m_queue.pop_front();
    RunQuery(*query);
    TrackQueue();
  }
  m_inPass = false;
  if (m_connection && !m_queue.empty()) Rearm();
}

void TPalvoIdle::Rearm() {
  if (m_rearmed) return;
  m_rearmed = true;
  // An event of our own keeps the loop from blocking; once it has run, the
  // loop is idle again and the next pass comes.
  QMetaObject::invokeMethod(
      this, [this] { m_rearmed = false; }, Qt::QueuedConnection);
}

void TPalvoIdle::Flush() {
  if (!m_connection || m_queue.empty()) return;
  TSQLiteTransaction transaction(*m_connection);
  // Kept until the commit: a commit that fails undoes them all, and they
  // wait in the queue again.
  std::deque<std::unique_ptr<TDBQuery>> batch;
  batch.swap(m_queue);
  try {
    for (const std::unique_ptr<TDBQuery>& query : batch) RunQuery(*query);
    transaction.Commit();
  } catch (...) {
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) m_queue.push_front(std::move(*it));
    throw;
  }
  TrackQueue();
}

TPalvoIdle& PalvoIdle() {
  // Lives to the end of the process; the application flushes it before then.
  static TPalvoIdle* idle = new TPalvoIdle();
  return *idle;
}

}  // namespace quarv
