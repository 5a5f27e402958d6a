#pragma once

// The base of the skinned windows without a system border (the chat
// windows): no title bar, a system menu of its own with all six commands,
// a minimise box so that the task bar can minimise it, and edges that the
// user can drag to resize it.
//
// GUI thread only.

#include "quarv/BaseFrm.h"
#include "quarv/MySystemMenu.h"

namespace quarv {

class TBaseNoBorderForm : public TBaseForm {
  Q_OBJECT

 public:
  // A press this close to an edge resizes the window.
  static constexpr int kResizeBorder = 4;

  explicit TBaseNoBorderForm(QWidget* owner = nullptr);
  ~TBaseNoBorderForm() override;

  TMySystemMenu* SystemMenu() const { return m_systemMenu; }
  void ShowSystemMenu(const QPoint& globalPos);
  // Size follows the mouse from the bottom right corner.
  void WMSysCommand(int command) override;

  // The edges of a window of that size within the border of a point.
  static Qt::Edges EdgesAt(const QSize& size, const QPoint& pos, int border = kResizeBorder);
  // The geometry after dragging the edges by the delta, never below the minimum size.
  static QRect ResizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta,
                               const QSize& minimum);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The edges a press at a point of the window resizes; a window with a hit
  // test of its own narrows the bands.
  virtual Qt::Edges ResizeEdgesAt(const QPoint& pos) const { return EdgesAt(size(), pos); }

 private:
  void StartResize(Qt::Edges edges, const QPoint& cursor);
  void ShowEdgeCursor(Qt::Edges edges);

  TMySystemMenu* m_systemMenu = nullptr;
  // A resize that follows the mouse where the platform has no resize loop.
  Qt::Edges m_resizeEdges;
  QPoint m_resizeCursor;
  QRect m_resizeStart;
  bool m_cursorShown = false;
};

}  // namespace quarv
