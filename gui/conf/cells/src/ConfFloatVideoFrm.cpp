/*
 * Frameless window that carries one video cell outside the conference window. ShowFor creates it
 * and moves the cell into its bordered panel; from then on the window reports the cell's position
 * to bus queries. The rim of the panel stays uncovered, and the event filter turns mouse events
 * there into a resize by way of HitTest. Moves and size changes both end in CheckMonitor. Closing
 * takes two rounds: the first hands the cell to TConfVideoFrame::CloseFrame, the second, without a
 * cell, frees the window.
 */
#include "quarv/ConfFloatVideoFrm.h"

#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "quarv/Conf.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

TConfFloatVideoForm::TConfFloatVideoForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("ConfFloatVideoForm"));
  SetBorderStyle(bsNone);
  SetBorderIcons(false, false, false);
  setMinimumSize(kMinWidth, kMinHeight);
  setMouseTracking(true);
  EscapeCloses = false;
  pnlVideoFrame = new TMvsPanel(this);
  pnlVideoFrame->setObjectName(QStringLiteral("pnlVideoFrame"));
  skinseam::Attach(pnlVideoFrame, QStringLiteral("BORDERPANEL"));
  // Without tracking the panel would get moves only while a button is held, and the resize cursor
  // would not appear on hover.
  pnlVideoFrame->setMouseTracking(true);
  pnlVideoFrame->installEventFilter(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(pnlVideoFrame);
  auto* inner = new QVBoxLayout(pnlVideoFrame);
  // This margin is what the cell leaves free; mouse events on it reach the panel and so the
  // filter.
  inner->setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TConfFloatVideoForm::OnMainFormDestroyed);
  bus.AddListener(this, &TConfFloatVideoForm::OnQueryPosition);
}

// Drops both handlers registered in the constructor, so that the bus cannot call into a destroyed
// window.
TConfFloatVideoForm::~TConfFloatVideoForm() { WindowCtx().Bus().RemoveListener(this); }

void TConfFloatVideoForm::Translate() {
  setWindowTitle(QStringLiteral("视频"));
  TBaseForm::Translate();
}

TConfFloatVideoForm* TConfFloatVideoForm::ShowFor(const QRect& rect, TConfVideoFrame* cell) {
  auto* form = CreateForm<TConfFloatVideoForm>(TConfMainForm::GetConfMainForm());
  // Owned by the conference window, yet a window of its own.
  form->setWindowFlag(Qt::Window, true);
  form->move(rect.topLeft());
  // An empty rect leaves the form at its own size; FloatAtRates passes one and sets the geometry
  // afterwards.
  if (!rect.isEmpty()) form->resize(rect.size());
  form->m_cell = cell;
  cell->setParent(form->pnlVideoFrame);
  form->pnlVideoFrame->layout()->addWidget(cell);
  cell->show();
  // Has to be set before show(), because showEvent moves the window to these bounds.
  form->m_initialBounds = rect;
  form->show();
  return form;
}

void TConfFloatVideoForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  move(m_initialBounds.topLeft());
  // Taken while no monitor is remembered. Until then CheckMonitor returns early, so moves during
  // set-up do not count as a change of monitor.
  if (m_lastMonitor.isNull()) m_lastMonitor = screen();
}

// Takes a screen position and gives the edges to drag, empty for none. If kResizeBorder were 4, a
// window at left 100 with width 400 would report the left edge up to x = 104 and the right edge
// from x = 496.
Qt::Edges TConfFloatVideoForm::HitTest(const QPoint& screenPos) const {
  const TUser* me = WindowCtx().Me();
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  // The chair may resize in any mode, others just outside a conference or while its sync mode is
  // smeNone.
  const bool mayResize = (me != nullptr && me->IsConfChair()) || conf == nullptr || conf->SyncMode == smeNone;
  if (!mayResize) return {};
  const QRect bounds = frameGeometry();
  const int x = screenPos.x(), y = screenPos.y();
  const int l = bounds.left(), t = bounds.top(), w = bounds.width(), h = bounds.height();
  const bool right = x >= l + w - kResizeBorder, left = x <= l + kResizeBorder;
  const bool bottom = y >= t + h - kResizeBorder, top = y <= t + kResizeBorder;
  // Corners go first: a point there sets two flags, and the single-edge tests below would cut it
  // down to one edge.
  if (right && top) return Qt::RightEdge | Qt::TopEdge;
  if (right && bottom) return Qt::RightEdge | Qt::BottomEdge;
  if (left && top) return Qt::LeftEdge | Qt::TopEdge;
  if (left && bottom) return Qt::LeftEdge | Qt::BottomEdge;
  if (right) return Qt::RightEdge;
  if (bottom) return Qt::BottomEdge;
  if (left) return Qt::LeftEdge;
  if (top) return Qt::TopEdge;
  return {};
}

bool TConfFloatVideoForm::eventFilter(QObject* watched, QEvent* event) {
  // The panel's border belongs to the window: a press there resizes it.
  if (watched == pnlVideoFrame) {
    if (event->type() == QEvent::MouseMove) {
      const Qt::Edges edges = HitTest(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      Qt::CursorShape shape = Qt::ArrowCursor;
      if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
      else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
      else if (edges == Qt::LeftEdge || edges == Qt::RightEdge)
        shape = Qt::SizeHorCursor;
      else if (edges == Qt::TopEdge || edges == Qt::BottomEdge)
        shape = Qt::SizeVerCursor;
      pnlVideoFrame->setCursor(shape);
    } else if (event->type() == QEvent::MouseButtonPress) {
      auto* press = static_cast<QMouseEvent*>(event);
      const Qt::Edges edges = HitTest(press->globalPosition().toPoint());
      if (press->button() == Qt::LeftButton && edges != Qt::Edges() && windowHandle() != nullptr) {
        // The window system carries out the resize from here; returning true keeps the press from
        // the panel.
        windowHandle()->startSystemResize(edges);
        return true;
      }
    }
  }
  return TBaseForm::eventFilter(watched, event);
}

void TConfFloatVideoForm::moveEvent(QMoveEvent* event) {
  TBaseForm::moveEvent(event);
  CheckMonitor();
}

void TConfFloatVideoForm::resizeEvent(QResizeEvent* event) {
  TBaseForm::resizeEvent(event);
  CheckMonitor();
}

void TConfFloatVideoForm::CheckMonitor() {
  if (!isVisible() || m_lastMonitor.isNull()) return;
  QScreen* now = TQuarvVclfn::MonitorOf(this);
  if (now == nullptr || now == m_lastMonitor) return;
  // Another monitor may belong to another graphics card: stable display.
  if (m_cell && m_cell->RenderType() == 0) m_cell->ToggleStableShow();
  m_lastMonitor = now;
}

void TConfFloatVideoForm::DoClose(TCloseAction& action) {
  TBaseForm::DoClose(action);
  if (m_cell) {
    // CloseFrame hides both, detaches the cell and queues another close() for this window. caNone
    // keeps the window alive until that call arrives and reaches caFree below.
    TConfVideoFrame::CloseFrame(m_cell);
    action = caNone;
    return;
  }
  action = caFree;
}

void TConfFloatVideoForm::OnMainFormDestroyed(TUIConfMainFormDestroyedMsg&) { close(); }

void TConfFloatVideoForm::OnQueryPosition(TUIConfQueryVideoPositionCmd& msg) {
  // Both ids must match, since one user can have several devices. Otherwise the message stays
  // untouched for another listener to answer.
  if (!m_cell || m_cell->UserID() != msg.UserID || m_cell->DeviceID() != msg.DeviceID) return;
  msg.Return = m_cell->FullScreen() ? cvpFloatingFullScreen : cvpFloating;
  msg.Handled = true;
}

}  // namespace quarv
