#include "quarv/ThumbThread.h"

#include <QImageReader>
#include <QMutexLocker>
#include <QPainter>
#include <utility>

#include "quarv/QuarvGpfn.h"
#include "quarv/ThreadSafeFileStack.h"

namespace quarv {

namespace {

QMutex& RenderHookLock() {
  static QMutex lock;
  return lock;
}

std::function<void(const QString&)>& RenderHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

void CallRenderHook(const QString& fileName) {
  std::function<void(const QString&)> hook;
  {
    QMutexLocker locker(&RenderHookLock());
    hook = RenderHook();
  }
  if (hook) hook(fileName);
}

}  // namespace

TThumbThread::TThumbThread(TThreadSafeFileStack& stack) : m_stack(stack) {
  setObjectName(QStringLiteral("TThumbThread"));
}

TThumbThread::~TThumbThread() { Stop(); }

void TThumbThread::SetRenderHook(std::function<void(const QString&)> hook) {
  QMutexLocker locker(&RenderHookLock());
  RenderHook() = std::move(hook);
}

void TThumbThread::Wake() {
  std::lock_guard locker(m_wakeLock);
  m_woken = true;
  m_wakeUp.notify_one();
}

void TThumbThread::Stop() {
  {
    std::unique_lock locker(m_wakeLock);
    m_stop = true;
    m_wakeUp.notify_one();
    if (isRunning()) m_finishedChanged.wait(locker, [this] { return m_finished; });
  }
  wait();
}

void TThumbThread::run() {
  struct TFinish {
    TThumbThread& Thread;
    ~TFinish() {
      std::lock_guard locker(Thread.m_wakeLock);
      Thread.m_finished = true;
      Thread.m_finishedChanged.notify_all();
    }
  } finish{*this};
  for (;;) {
    {
      std::unique_lock locker(m_wakeLock);
      m_wakeUp.wait(locker, [this] { return m_woken || m_stop; });
      if (m_stop) return;
      // Cleared before draining: a name pushed while the stack drains wakes
      // the next round instead of being lost.
      m_woken = false;
    }
    for (QString name = m_stack.Pop(); !name.isEmpty(); name = m_stack.Pop()) {
      CallRenderHook(name);
      if (m_stop) return;
      const QImage thumbnail = RenderThumbnail(name, kThumbWidth, kThumbHeight);
      if (m_stop) return;
      Q_EMIT ThumbnailReady(name, thumbnail);
    }
  }
}

QImage TThumbThread::RenderThumbnail(const QString& fileName, int width, int height) {
  QImageReader reader(fileName);
  // JPEG pages of phone cameras carry their turn in EXIF, applied after
  // the scaled read: the size asked for is the unturned one.
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (!stored.isValid() || stored.isEmpty()) return QImage();
  const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
  const QSize shown = turned ? stored.transposed() : stored;
  const QRectF target(0, 0, width, height);
  const QRect fit = TQuarvGpfn::CenterFitRect(QRectF(QPointF(0, 0), QSizeF(shown)), target).toRect();
  if (fit.isEmpty()) return QImage();
  // Reading at the thumbnail's size keeps a large page's decode small
  // (Qt's allocation limit still applies).
  reader.setScaledSize(turned ? fit.size().transposed() : fit.size());
  QImage picture;
  if (!reader.read(&picture) || picture.isNull()) return QImage();
  QImage thumbnail(width, height, QImage::Format_RGB32);
  thumbnail.fill(Qt::white);
  QPainter painter(&thumbnail);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(fit, picture);
  return thumbnail;
}

}  // namespace quarv
