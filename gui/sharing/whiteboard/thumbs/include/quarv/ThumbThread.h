#pragma once

// TThumbThread: the worker that renders a thumbnail list's missing
// thumbnails from their page pictures, so that large pictures never block
// the GUI. Woken by the list, it drains the list's file stack (last in,
// first out), reads each picture at the thumbnail's size and hands the
// result over with ThumbnailReady, which the list receives through a queued
// connection: the worker never waits for the GUI thread.
//
// Stop sets the stop flag, wakes the worker and waits for it (one short
// render at most); the destructor stops it, so it never outlives its list.
// The list keeps the stack alive while the worker runs.
//
// Wake, Stop and the destructor: GUI thread. RenderThumbnail: any thread.

#include <QImage>
#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quarv {

class TThreadSafeFileStack;

class TThumbThread : public QThread {
  Q_OBJECT

 public:
  static constexpr int kThumbWidth = 118;
  static constexpr int kThumbHeight = 166;

  explicit TThumbThread(TThreadSafeFileStack& stack);
  ~TThumbThread() override;

  // Drain the stack once more (names pushed since are rendered too).
  void Wake();
  void Stop();
  bool Stopping() const { return m_stop.load(); }

  // The picture read at the size that fits the thumbnail (its EXIF turn
  // applied first), centred on white in width x height; a null image when
  // the file cannot be read or has no size.
  static QImage RenderThumbnail(const QString& fileName, int width, int height);

  // Tests: called on the worker with each name just before it is rendered.
  static void SetRenderHook(std::function<void(const QString&)> hook);

 Q_SIGNALS:
  // Worker thread; the image is the worker's copy, handed over.
  void ThumbnailReady(const QString& fileName, const QImage& thumbnail);

 protected:
  void run() override;

 private:
  // The standard library's primitives, not Qt's: a race checker sees the
  // hand-overs through them (Qt's wait condition and join are out of its
  // sight).
  TThreadSafeFileStack& m_stack;
  std::mutex m_wakeLock;
  std::condition_variable m_wakeUp;
  bool m_woken = false;
  // Set by run as its last step: what it did comes before Stop's return.
  bool m_finished = false;
  std::condition_variable m_finishedChanged;
  std::atomic<bool> m_stop{false};
};

}  // namespace quarv
