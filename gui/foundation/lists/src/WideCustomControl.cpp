/*
 * A scroll area that turns Qt's mouse events into its own signals and keeps a vertical bar that
 * appears when the content is taller than the frame. Size changes, border changes and mouse
 * presses lead to Resize; UpdateScrollBar takes the content height and sets the range, and
 * ScrollPos gives the current offset. Wheel steps go through VScroll, which moves the bar, and a
 * move repaints the whole viewport.
 */
#include "quarv/WideCustomControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <QWheelEvent>

namespace quarv {

TWideCustomControl::TWideCustomControl(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  setMouseTracking(true);
}

void TWideCustomControl::SetBorderStyle(TBorderStyle style) {
  if (m_borderStyle == style) return;
  m_borderStyle = style;
  // The frame changes the contents rectangle, so Resize has to follow.
  setFrameShape(style == bsSingle ? QFrame::Box : QFrame::NoFrame);
  setLineWidth(1);
  Resize();
}

void TWideCustomControl::SetColor(const QColor& color) {
  m_color = color;
  viewport()->update();
}

// Zero while the bar is hidden, so content that fits starts at its top.
int TWideCustomControl::ScrollPos() const { return m_scrollBarShown ? verticalScrollBar()->value() : 0; }

void TWideCustomControl::UpdateScrollBar(int totalHeight) {
  const int page = contentsRect().height();
  QScrollBar* bar = verticalScrollBar();
  if (page < totalHeight) {
    if (!m_scrollBarShown) {
      m_scrollBarShown = true;
      setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    bar->setPageStep(page);
    bar->setSingleStep(kLineSize);
    // The range covers what does not fit: with 500 pixels of content and a page of 200 the
    // position runs from 0 to 300.
    bar->setRange(0, totalHeight - page);
  } else {
    if (m_scrollBarShown) {
      m_scrollBarShown = false;
      setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // An empty range also brings the bar's value back to 0.
    bar->setRange(0, 0);
  }
  viewport()->update();
}

void TWideCustomControl::VScroll(TScrollRequest request, int trackPos) {
  QScrollBar* bar = verticalScrollBar();
  int pos = bar->value();
  switch (request) {
    case SB_LINEUP:
      pos -= kLineSize;
      break;
    case SB_LINEDOWN:
      pos += kLineSize;
      break;
    case SB_PAGEUP:
      pos -= bar->pageStep();
      break;
    case SB_PAGEDOWN:
      pos += bar->pageStep();
      break;
    case SB_TOP:
      pos = bar->minimum();
      break;
    case SB_BOTTOM:
      pos = bar->maximum();
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      pos = trackPos;
      break;
  }
  bar->setValue(pos);  // clamps to the range
  viewport()->update();
}

void TWideCustomControl::DrawFocusRect(QPainter& painter, const QRect& rect) const {
  if (!hasFocus() || rect.isEmpty()) return;
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.rect = rect.adjusted(1, 1, -1, -1);
  option.backgroundColor = Color();
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void TWideCustomControl::mousePressEvent(QMouseEvent* event) {
  m_pressedInside = true;
  Q_EMIT MouseDown(event);
  setFocus(Qt::MouseFocusReason);
  Resize();
}

// Qt sends this in place of the second press, so m_pressedInside stays false and the release that
// follows emits no second Click.
void TWideCustomControl::mouseDoubleClickEvent(QMouseEvent* event) {
  Q_EMIT MouseDown(event);
  Q_EMIT DblClick();
  Resize();
}

void TWideCustomControl::mouseReleaseEvent(QMouseEvent* event) {
  Q_EMIT MouseUp(event);
  // A click needs a press that began here and a left-button release over the viewport; dragging
  // off before letting go cancels it.
  const bool click = m_pressedInside && event->button() == Qt::LeftButton &&
                     viewport()->rect().contains(event->position().toPoint());
  m_pressedInside = false;
  if (click) Q_EMIT Click();
}

void TWideCustomControl::mouseMoveEvent(QMouseEvent* event) { Q_EMIT MouseMove(event); }

void TWideCustomControl::wheelEvent(QWheelEvent* event) {
  // High-resolution wheels send fractions of a notch: one line once a whole
  // notch has gathered, and never more than one line per message.
  const int delta = event->angleDelta().y();
  event->accept();
  if (delta == 0) return;
  // Turning the other way drops what was gathered, so a leftover from scrolling up does not delay
  // scrolling down.
  if ((delta > 0) != (m_wheelAccumulated > 0)) m_wheelAccumulated = 0;
  m_wheelAccumulated += delta;
  if (m_wheelAccumulated >= kWheelNotch) {
    m_wheelAccumulated = 0;
    VScroll(SB_LINEUP);
  } else if (m_wheelAccumulated <= -kWheelNotch) {
    m_wheelAccumulated = 0;
    VScroll(SB_LINEDOWN);
  }
}

void TWideCustomControl::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Resize();
}

void TWideCustomControl::scrollContentsBy(int, int) { viewport()->update(); }

bool TWideCustomControl::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Enter) {
    m_mouseInside = true;
    DoMouseEnter();
  } else if (event->type() == QEvent::Leave) {
    m_mouseInside = false;
    DoMouseLeave();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void TWideCustomControl::ChangeHint(const QString& hint) {
  if (hint == Hint()) return;
  // A tip on screen still shows the former text, so it goes before the new hint is set.
  QToolTip::hideText();
  SetHint(hint);
}

}  // namespace quarv
