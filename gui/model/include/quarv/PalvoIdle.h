#pragma once

// Small pieces of work for when the GUI thread has nothing else to do: a
// sound asked for during an event, a ringing loop, and the history's
// deferred statements, one per idle pass, so that storing a chat message
// never delays the event that produced it. Idle passes come from the event
// dispatcher's aboutToBlock; while statements wait, each pass re-arms the
// next one, so the queue drains without further input.
//
// A busy loop has no idle passes, so the queue does not wait for them
// alone: it is also flushed in one transaction once its oldest statement is
// kFlushAgeMs old (a GUI timer, which runs while the loop is busy) or once
// it holds kFlushCount statements (at once, in AddQuery). A statement is
// thus durable within a bounded time whatever the loop does; a process
// killed loses at most what came in the last of those intervals.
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

#include "quarv/GuiTimer.h"
#include "quarv/PalvoDBClasses.h"
#include "quarv/SoundPlayer.h"

namespace quarv {

class TPalvoIdle : public QObject {
  Q_OBJECT

 public:
  // The oldest queued statement waits at most this long: a received text
  // the user saw is on disk a moment later, even in a burst that keeps the
  // loop busy.
  static constexpr int kFlushAgeMs = 200;
  // A queue of this many is flushed at once: a burst of 10,000 texts a
  // second then costs a commit every 10 ms, not one per text.
  static constexpr int kFlushCount = 100;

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
  // Every queued statement now, in order, in one transaction. Raises
  // ESQLiteException, keeping the queue, when the transaction cannot begin.
  void Flush();

  // Remembered for the next idle pass; a second call before it replaces the first.
  void PlaySoundOnce(const QString& fileName);
  void PlaySoundLoop(const QString& fileName);
  // Stops the ringing loop when there is one, and drops one not started yet.
  void StopLoopSound();

  // One idle pass: the sounds asked for, then at most one statement.
  void ApplicationIdle();

 private:
  void Rearm();
  void RunQuery(TDBQuery& query);
  // The queue's flush timer runs while statements wait on a connection.
  void TrackQueue();
  // A flush that the bounds ask for: a failure to begin is logged and the
  // statements wait for the next one.
  void BoundedFlush();

  TDBConnection* m_connection = nullptr;
  std::deque<std::unique_ptr<TDBQuery>> m_queue;
  QString m_soundOnce;
  QString m_soundLoop;
  TSoundPlayer* m_oncePlayer;
  TPlayerFactory m_loopFactory;
  std::unique_ptr<TSoundPlayer> m_loopPlayer;
  // Started when a statement comes into an empty queue: when it fires, the
  // oldest statement is kFlushAgeMs old (or younger, when the first went
  // meanwhile).
  TGuiTimer m_flushTimer;
  bool m_inPass = false;
  bool m_rearmed = false;
};

// The program's queue, created on first use on the GUI thread.
TPalvoIdle& PalvoIdle();

}  // namespace quarv
