#include "quarv/BaseReminderFrm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include "quarv/CornerStack.h"
#include "quarv/GuiTimer.h"
#include "quarv/ImMsgs.h"
#include "quarv/MovableCtrls.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvWinfn.h"

namespace quarv {

TBaseReminderForm::TBaseReminderForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("BaseReminderForm"));
  SetBorderStyle(bsToolWindow);
  // Never takes the focus: not on show, not on a click.
  SetExtraWindowFlags(Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setWindowIcon(QApplication::windowIcon());
  m_activeAtCreation = QApplication::activeWindow();

  m_closeTimer = new TGuiTimer(this);
  m_closeTimer->SetInterval(kAutoCloseMs);
  connect(m_closeTimer, &TGuiTimer::Timeout, this, &TBaseReminderForm::CloseTick);
  MsgMonitor().AddListener(this, &TBaseReminderForm::OnServerDisconnected);
}

TBaseReminderForm::~TBaseReminderForm() { MsgMonitor().RemoveListener(this); }

bool TBaseReminderForm::AutoCloseRunning() const { return m_closeTimer->IsActive(); }

QPoint TBaseReminderForm::CornerPosition(const QRect& available, const QSize& size) {
  return {available.x() + available.width() - size.width() - kRightMargin,
          available.y() + available.height() - size.height()};
}

void TBaseReminderForm::PlaceAtCorner() { TCornerStack::Join(this); }

void TBaseReminderForm::DoShow() {
  TBaseForm::DoShow();
  TQuarvWinfn::HideTaskbarButton(this);
  if (m_firstShowDone) return;
  m_firstShowDone = true;
  PostWindowMessage(this, kWmRestoreActive);
  if (AutoClose()) m_closeTimer->Start();
}

void TBaseReminderForm::DoClose(TCloseAction& action) {
  TBaseForm::DoClose(action);
  action = caFree;
}

void TBaseReminderForm::WndMessage(TWindowMessageEvent& message) {
  if (message.Message() == kWmRestoreActive) {
    // Only when the notice somehow got the activation: a window the user
    // chose since then keeps it.
    if (QApplication::activeWindow() == this && m_activeAtCreation != nullptr &&
        m_activeAtCreation->isVisible()) {
      m_activeAtCreation->activateWindow();
    }
    return;
  }
  TBaseForm::WndMessage(message);
}

void TBaseReminderForm::CloseTick() {
  // A notice under the pointer or busy in its skin waits for the next tick.
  if (SkinBusy() || underMouse()) return;
  m_closeTimer->Stop();
  PostWindowMessage(this, kWmClose);
}

void TBaseReminderForm::OnServerDisconnected(TImServerDisconnectedMsg&) { close(); }

void TBaseReminderForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // A notice the user takes away stays where it is put; the stack leaves
    // it out from now on.
    TCornerStack::Release(this);
    DragFormByControl(this, event->buttons(), event->globalPosition().toPoint());
    return;
  }
  TBaseForm::mousePressEvent(event);
}

void TBaseReminderForm::SpreadLinks(std::initializer_list<QWidget*> links, int top) {
  int taken = 0;
  for (const QWidget* link : links) taken += link->width();
  const int gap = (width() - taken) / static_cast<int>(links.size() + 1);
  int x = gap;
  for (QWidget* link : links) {
    link->move(x, top);
    x += link->width() + gap;
  }
}

bool TBaseReminderForm::IsLinkKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace quarv
