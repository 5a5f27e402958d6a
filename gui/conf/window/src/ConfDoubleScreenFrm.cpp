/*
 * Covers a given screen rectangle with a borderless window that shows one panel lent to it and
 * passes video drops to a callback. Hold takes the panel as a child and stretches it over the
 * whole window, and resizeEvent keeps it stretched for as long as it remains a child. A lost
 * server connection lays a disconnect frame over everything, and a successful login removes it.
 */
#include "quarv/ConfDoubleScreenFrm.h"

#include <QDropEvent>

#include "quarv/ConfDisconnectAlphaFram.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ImMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

TConfDoubleScreenForm::TConfDoubleScreenForm(QWidget* owner, const QRect& screenRect)
    : TBaseForm(owner), FScreenRect(screenRect) {
  setObjectName(QStringLiteral("ConfDoubleScreenForm"));
  SetBorderStyle(bsNone);
  EscapeCloses = false;
  setWindowTitle(owner != nullptr ? owner->windowTitle() : QString());
  setGeometry(FScreenRect);
  setAcceptDrops(true);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TImServerDisconnectedMsg>(this, &TConfDoubleScreenForm::OnServerDisconnected);
  bus.AddListener<TImMeLoginResultMsg>(this, &TConfDoubleScreenForm::OnMeLoginResult);
}

TConfDoubleScreenForm::~TConfDoubleScreenForm() {
  // Off the bus first, so no message reaches a window that is being torn down.
  WindowCtx().Bus().RemoveListener(this);
  delete FDisconnectFrame.data();
}

void TConfDoubleScreenForm::SetScreenRect(const QRect& screenRect) {
  FScreenRect = screenRect;
  setGeometry(FScreenRect);
}

void TConfDoubleScreenForm::Hold(QWidget* panel) {
  // The panel held before is hidden only while it is still a child here; one that has moved to
  // another parent is left alone.
  if (m_held != nullptr && m_held != panel && m_held->parentWidget() == this) m_held->hide();
  m_held = panel;
  panel->setParent(this);
  // Lifts any fixed size the panel had in its former place, which would otherwise limit the
  // geometry set below.
  panel->setMinimumSize(0, 0);
  panel->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  panel->setGeometry(rect());
  // A newly added child lies on top of its siblings, so the disconnect frame must be raised again
  // to stay above the panel.
  if (FDisconnectFrame) FDisconnectFrame->raise();
}

void TConfDoubleScreenForm::dragEnterEvent(QDragEnterEvent* event) {
  if (TConfMainForm::IsVideoDrag(event->mimeData())) event->acceptProposedAction();
}

void TConfDoubleScreenForm::dragMoveEvent(QDragMoveEvent* event) {
  if (TConfMainForm::IsVideoDrag(event->mimeData())) event->acceptProposedAction();
}

void TConfDoubleScreenForm::dropEvent(QDropEvent* event) {
  if (!TConfMainForm::IsVideoDrag(event->mimeData())) return;
  event->acceptProposedAction();
  if (OnVideoDrop) OnVideoDrop(mapToGlobal(event->position().toPoint()));
}

void TConfDoubleScreenForm::DoShow() {
  TBaseForm::DoShow();
  setGeometry(FScreenRect);
}

// Only the conference window hides or frees it.
void TConfDoubleScreenForm::DoClose(TCloseAction& action) { action = caNone; }

void TConfDoubleScreenForm::resizeEvent(QResizeEvent* event) {
  TBaseForm::resizeEvent(event);
  if (m_held != nullptr && m_held->parentWidget() == this) m_held->setGeometry(rect());
}

void TConfDoubleScreenForm::OnServerDisconnected(TImServerDisconnectedMsg&) {
  delete FDisconnectFrame.data();
  FDisconnectFrame = new TConfDisconnectAlphaFrame(this);
}

void TConfDoubleScreenForm::OnMeLoginResult(TImMeLoginResultMsg& msg) {
  if (msg.LoginResult == 0) delete FDisconnectFrame.data();
}

}  // namespace quarv
