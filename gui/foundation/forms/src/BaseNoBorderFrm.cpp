/*
 * Makes a frameless form that the user can still resize at its edges. An event filter on the
 * application sees the mouse over the form and its children, finds the edges under it, shows the
 * matching cursor and starts a resize on a left press. StartResize leaves the work to the window
 * system where it can; otherwise it stores the start state, and the filter computes the geometry
 * from later moves.
 */
#include "quarv/BaseNoBorderFrm.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include "quarv/FormClassRegistry.h"

namespace quarv {

namespace {

// Expects at least one edge: an empty set would give the vertical cursor, so ShowEdgeCursor tests
// for it first.
Qt::CursorShape EdgeCursor(Qt::Edges edges) {
  const bool left = edges & Qt::LeftEdge;
  const bool right = edges & Qt::RightEdge;
  const bool top = edges & Qt::TopEdge;
  const bool bottom = edges & Qt::BottomEdge;
  if ((left && top) || (right && bottom)) return Qt::SizeFDiagCursor;
  if ((right && top) || (left && bottom)) return Qt::SizeBDiagCursor;
  if (left || right) return Qt::SizeHorCursor;
  return Qt::SizeVerCursor;
}

}  // namespace

// ---- TBaseNoBorderForm ----

TBaseNoBorderForm::TBaseNoBorderForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("BaseNoBorderForm"));
  setWindowTitle(QStringLiteral("BaseNoBorderForm"));
  SetBorderStyle(bsSizeable);
  SetBorderStyle(bsNone);
  // The task bar minimises only windows with a minimise box.
  SetExtraWindowFlags(Qt::WindowMinimizeButtonHint);
  m_systemMenu = new TMySystemMenu(this);
  // The edges show their cursor also over children that do not track the mouse.
  setMouseTracking(true);
  qApp->installEventFilter(this);
}

TBaseNoBorderForm::~TBaseNoBorderForm() {
  // Removed first, so that no mouse event reaches a form that is half destroyed.
  qApp->removeEventFilter(this);
  // Override cursors form a stack for the whole application; one left behind would outlive the
  // form.
  if (m_cursorShown) QGuiApplication::restoreOverrideCursor();
  delete m_systemMenu;
  m_systemMenu = nullptr;
}

void TBaseNoBorderForm::ShowSystemMenu(const QPoint& globalPos) { m_systemMenu->popup(globalPos); }

// With a size of 800 x 600 and a border of 5, the point (797, 3) gives right and top, as 797 >=
// 795 and 3 < 5. Points outside give no edge.
Qt::Edges TBaseNoBorderForm::EdgesAt(const QSize& size, const QPoint& pos, int border) {
  Qt::Edges edges;
  if (pos.x() < 0 || pos.y() < 0 || pos.x() >= size.width() || pos.y() >= size.height()) return edges;
  if (pos.x() < border) edges |= Qt::LeftEdge;
  if (pos.x() >= size.width() - border) edges |= Qt::RightEdge;
  if (pos.y() < border) edges |= Qt::TopEdge;
  if (pos.y() >= size.height() - border) edges |= Qt::BottomEdge;
  return edges;
}

QRect TBaseNoBorderForm::ResizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta,
                                         const QSize& minimum) {
  const int minWidth = std::max(1, minimum.width());
  const int minHeight = std::max(1, minimum.height());
  int left = start.left();
  int top = start.top();
  // One past the last pixel, unlike QRect::right(), so that widths are plain differences.
  int right = start.left() + start.width();
  int bottom = start.top() + start.height();
  // The moving edge stops at the minimum while the opposite one stays. From left 100 and width
  // 300, a move of +250 with a minimum of 120 gives min(350, 400 - 120) = 280, and the width is
  // 120.
  if (edges & Qt::LeftEdge) left = std::min(left + delta.x(), right - minWidth);
  if (edges & Qt::RightEdge) right = std::max(right + delta.x(), left + minWidth);
  if (edges & Qt::TopEdge) top = std::min(top + delta.y(), bottom - minHeight);
  if (edges & Qt::BottomEdge) bottom = std::max(bottom + delta.y(), top + minHeight);
  return QRect(left, top, right - left, bottom - top);
}

void TBaseNoBorderForm::WMSysCommand(int command) {
  if (command == scSize) {
    StartResize(Qt::BottomEdge | Qt::RightEdge, QCursor::pos());
    return;
  }
  TBaseForm::WMSysCommand(command);
}

void TBaseNoBorderForm::StartResize(Qt::Edges edges, const QPoint& cursor) {
  // Without a native window, or where the platform cannot resize it, the filter takes over from
  // the values stored below.
  if (QWindow* window = windowHandle(); window && window->startSystemResize(edges)) return;
  m_resizeEdges = edges;
  m_resizeCursor = cursor;
  m_resizeStart = geometry();
}

// Pushes one override cursor at most and changes that one afterwards, so a single restore is
// enough.
void TBaseNoBorderForm::ShowEdgeCursor(Qt::Edges edges) {
  if (edges && !m_cursorShown) {
    QGuiApplication::setOverrideCursor(EdgeCursor(edges));
    m_cursorShown = true;
  } else if (edges && m_cursorShown) {
    QGuiApplication::changeOverrideCursor(EdgeCursor(edges));
  } else if (!edges && m_cursorShown) {
    QGuiApplication::restoreOverrideCursor();
    m_cursorShown = false;
  }
}

bool TBaseNoBorderForm::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) {
    return TBaseForm::eventFilter(watched, event);
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  // The filter sees the whole application; events of other windows pass untouched.
  if (!widget || widget->window() != this) return TBaseForm::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint global = mouse->globalPosition().toPoint();
  if (m_resizeEdges) {
    if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
      // Computed from the start each time, not from the last step, so that going past the minimum
      // and back leaves no offset.
      setGeometry(ResizedGeometry(m_resizeStart, m_resizeEdges, global - m_resizeCursor, minimumSize()));
    } else if (type != QEvent::MouseMove || !(mouse->buttons() & Qt::LeftButton)) {
      // A release, a press or a move without the left button ends the resize; the last covers a
      // release that was not seen here.
      m_resizeEdges = {};
    }
    return true;
  }
  const bool resizable = !isMaximized() && !isFullScreen() && minimumSize() != maximumSize();
  // From the event's own position: the window's place as Qt last heard it
  // can lag behind the window manager's, and a press would then hit an edge.
  const Qt::Edges edges =
      resizable ? ResizeEdgesAt(widget->mapTo(this, mouse->position().toPoint())) : Qt::Edges();
  // Left alone while a button is held, so that a drag across an edge does not change the cursor.
  if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) ShowEdgeCursor(edges);
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges) {
    ShowEdgeCursor({});
    StartResize(edges, global);
    return true;
  }
  return TBaseForm::eventFilter(watched, event);
}

QUARV_REGISTER_FORM_CLASS(TBaseNoBorderForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TBaseNoBorderForm>(owner); });

}  // namespace quarv
