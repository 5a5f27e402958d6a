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
}

TPalvoIdle::~TPalvoIdle() = default;

void TPalvoIdle::SetConnection(TDBConnection* connection) {
  m_connection = connection;
  Rearm();
}

void TPalvoIdle::AddQuery(std::unique_ptr<TDBQuery> query) {
  m_queue.push_back(std::move(query));
  Rearm();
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
  while (!m_queue.empty()) {
    std::unique_ptr<TDBQuery> query = std::move(m_queue.front());
    m_queue.pop_front();
    RunQuery(*query);
  }
  transaction.Commit();
}

TPalvoIdle& PalvoIdle() {
  // Lives to the end of the process; the application flushes it before then.
  static TPalvoIdle* idle = new TPalvoIdle();
  return *idle;
}

}  // namespace quarv
