#pragma once

// Small pieces of work for when the GUI thread has nothing else to do: a
// sound asked for during an event, a ringing loop, and the history's
// deferred statements, one per idle pass, so that storing a chat message
// never delays the event that produced it. Idle passes come from the event
// dispatcher's aboutToBlock; while statements wait, each pass re-arms the
// next one, so the queue drains without further input.
//
// A statement that fails is logged with its SQL once and dropped. Queued
// statements wait until a connection is set. Flush runs everything queued
// in one transaction; the owner of the connection flushes before it closes
// it (queued statements are prepared on it).
//
// GUI thread only.

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

#include "quarv/PalvoDBClasses.h"
#include "quarv/SoundPlayer.h"

namespace quarv {

class TPalvoIdle : public QObject {
  Q_OBJECT

 public:
  using TPlayerFactory = std::function<std::unique_ptr<TSoundPlayer>()>;

  // oncePlayer: the player of single sounds (the shared one when null);
  // loopFactory makes the ringing loop's own player on first use.
  explicit TPalvoIdle(TSoundPlayer* oncePlayer = nullptr, TPlayerFactory loopFactory = {});
  ~TPalvoIdle() override;

  TDBConnection* Connection() const { return m_connection; }
  void SetConnection(TDBConnection* connection);
  // A prepared, fully bound statement; the queue owns it from now on.
  void AddQuery(std::unique_ptr<TDBQuery> query);
  int QueuedCount() const { return static_cast<int>(m_queue.size()); }
  // Every queued statement now, in order, in one transaction.
  void Flush();

  // Remembered for the next idle pass; a second call before it replaces the first.
  void PlaySoundOnce(const QString& fileName);
  void PlaySoundLoop(const QString& fileName);
  // Stops the ringing loop when there is one.
  void StopLoopSound();

  // One idle pass: the sounds asked for, then at most one statement.
  void ApplicationIdle();

 private:
  void Rearm();
  void RunQuery(TDBQuery& query);

  TDBConnection* m_connection = nullptr;
  std::deque<std::unique_ptr<TDBQuery>> m_queue;
  QString m_soundOnce;
  QString m_soundLoop;
  TSoundPlayer* m_oncePlayer;
  TPlayerFactory m_loopFactory;
  std::unique_ptr<TSoundPlayer> m_loopPlayer;
  bool m_inPass = false;
  bool m_rearmed = false;
};

// The program's queue, created on first use on the GUI thread.
TPalvoIdle& PalvoIdle();

}  // namespace quarv
