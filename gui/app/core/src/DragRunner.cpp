#include "quarv/DragRunner.h"

#include <QApplication>
#include <QDrag>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace quarv {

namespace {

// Watches the application's mouse events while a press waits to become a drag.
class TDragStartWatch : public QObject {
 public:
  TDragStartWatch(QEventLoop& loop, const QPoint& startGlobal) : m_loop(loop), m_start(startGlobal) {}
  bool started = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseMove) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->buttons() == Qt::NoButton) {
        m_loop.quit();
      } else if ((mouse->globalPosition().toPoint() - m_start).manhattanLength() >=
                 QApplication::startDragDistance()) {
        started = true;
        m_loop.quit();
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      m_loop.quit();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QEventLoop& m_loop;
  QPoint m_start;
};

}  // namespace

bool TQtDragRunner::WaitForDragStart(QWidget* source, const QPoint& pressPos) {
  if (source == nullptr || QGuiApplication::mouseButtons() == Qt::NoButton) return false;
  // Without a window system there is no pointer to move and no drag to run;
  // a press sent by a test would otherwise wait here for a release that is
  // sent only after the press returns.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
  QPointer<QWidget> guard(source);
  QEventLoop loop;
  TDragStartWatch watch(loop, source->mapToGlobal(pressPos));
  const QMetaObject::Connection gone =
      QObject::connect(source, &QObject::destroyed, &loop, &QEventLoop::quit);
  qApp->installEventFilter(&watch);
  loop.exec();
  qApp->removeEventFilter(&watch);
  QObject::disconnect(gone);
  return watch.started && guard;
}

Qt::DropAction TQtDragRunner::Run(QWidget* source, std::unique_ptr<QMimeData> data, const QPixmap& image) {
  if (source == nullptr) return Qt::IgnoreAction;
  auto* drag = new QDrag(source);
  drag->setMimeData(data.release());
  drag->setPixmap(image);
  drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  drag->deleteLater();
  return action;
}

}  // namespace quarv
