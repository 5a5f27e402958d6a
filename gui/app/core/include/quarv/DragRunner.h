#pragma once

// What runs the drags of the drag object. TQtDragRunner is the program's:
// it waits for the drag distance on the application's event loop and runs
// QDrag. Tests give a recording runner, since QDrag::exec does not run on
// the offscreen platform.
//
// GUI thread only.

#include <QMimeData>
#include <QPixmap>
#include <QPoint>
#include <memory>

class QWidget;

namespace quarv {

class TDragRunner {
 public:
  virtual ~TDragRunner() = default;
  // Called inside the mouse press that may start a drag: waits until the
  // pointer, a button held, moves the system's drag distance away from the
  // press point in the source (true), or until the button is released, no
  // button is down or the source goes (false). Without a window system
  // (the offscreen platform) there is no drag: false at once.
  virtual bool WaitForDragStart(QWidget* source, const QPoint& pressPos) = 0;
  // Runs the drag until the drop or its cancel, with the image under the
  // pointer; the drop action (Qt::IgnoreAction when canceled).
  virtual Qt::DropAction Run(QWidget* source, std::unique_ptr<QMimeData> data, const QPixmap& image) = 0;
};

class TQtDragRunner final : public TDragRunner {
 public:
  bool WaitForDragStart(QWidget* source, const QPoint& pressPos) override;
  Qt::DropAction Run(QWidget* source, std::unique_ptr<QMimeData> data, const QPixmap& image) override;
};

}  // namespace quarv
