#pragma once

// The base of the owner-drawn list and tree: a custom-painted scroll area
// with a wide hint, a border style, a background colour and its own
// vertical scroll bar (one line = 20 pixels, one line per wheel notch).
// Mouse presses, releases, moves and clicks are told through signals after
// the control's own handling; pressing takes the keyboard focus.
//
// Coordinates are those of the viewport (the client area). GUI thread only.

#include <QAbstractScrollArea>
#include <QColor>
#include <QPalette>
#include <QString>

#include "quarv/BaseFrm.h"

class QMouseEvent;

namespace quarv {

// A control's border: bsNone or bsSingle of the form border styles.
using TBorderStyle = TFormBorderStyle;

// Requests of the vertical scroll bar.
enum TScrollRequest {
  SB_LINEUP,
  SB_LINEDOWN,
  SB_PAGEUP,
  SB_PAGEDOWN,
  SB_THUMBPOSITION,
  SB_THUMBTRACK,
  SB_TOP,
  SB_BOTTOM
};

class TWideCustomControl : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TWideCustomControl(QWidget* parent = nullptr);

  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint) { setToolTip(hint); }
  // A new hint hides the one shown, so the pointer's next rest shows the new one.
  void ChangeHint(const QString& hint);

  TBorderStyle BorderStyle() const { return m_borderStyle; }
  void SetBorderStyle(TBorderStyle style);
  // The background: the colour set, else the palette's base colour (which
  // a skin's style sheet gives the control).
  QColor Color() const { return m_color.isValid() ? m_color : palette().color(QPalette::Base); }
  void SetColor(const QColor& color);

  int ClientWidth() const { return viewport()->width(); }
  int ClientHeight() const { return viewport()->height(); }

  static constexpr int kLineSize = 20;
  // One wheel notch in angle-delta units.
  static constexpr int kWheelNotch = 120;

  // Runs a scroll-bar request; the position is clamped to the range.
  void VScroll(TScrollRequest request, int trackPos = 0);
  int ScrollPos() const;
  bool ScrollBarShown() const { return m_scrollBarShown; }
  // Shows the bar with range 0..total and the page, or hides it.
  void UpdateScrollBar(int totalHeight);
  // Recomputes the scroll range; also runs after a button press was handled.
  virtual void Resize() = 0;

 Q_SIGNALS:
  void Click();
  void DblClick();
  void MouseDown(QMouseEvent* event);
  void MouseMove(QMouseEvent* event);
  void MouseUp(QMouseEvent* event);

 protected:
  virtual void DoMouseEnter() {}
  virtual void DoMouseLeave() {}

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;
  // Draws the focus rectangle around a row or node while the control has
  // the keyboard focus.
  void DrawFocusRect(QPainter& painter, const QRect& rect) const;

  bool m_mouseInside = false;

 private:
  TBorderStyle m_borderStyle = bsNone;
  QColor m_color;
  bool m_scrollBarShown = false;
  int m_wheelAccumulated = 0;
  bool m_pressedInside = false;
};

}  // namespace quarv
