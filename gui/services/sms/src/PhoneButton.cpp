/*
 * A push button that stands for one SMS recipient, captioned with the user's name or the bare
 * number. It turns Delete, a right release and the context-menu key into signals that carry the
 * button itself; removing it or opening a menu is left to whoever receives them.
 */
#include "quarv/PhoneButton.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "quarv/SkinHooks.h"
#include "quarv/User.h"

namespace quarv {

TPhoneButton::TPhoneButton(QWidget* box, TUser* user, const QString& phoneNumber)
    : QPushButton(box), m_user(user), m_phoneNumber(phoneNumber) {
  setObjectName(QStringLiteral("PhoneButton"));
  setToolTip(phoneNumber);
  const QString name = user != nullptr ? user->GetDisplayName() : QString();
  setText(name.isEmpty() ? phoneNumber : name);
  setAccessibleName(text());
  setAccessibleDescription(phoneNumber);
  setFont(QApplication::font("QMenu"));
  setFocusPolicy(Qt::StrongFocus);
  skinseam::Attach(this, QStringLiteral("SMSPHONEBUTTON"));
  // Comes after setText and setFont, because both the text width and the size hint depend on them.
  resize(fontMetrics().horizontalAdvance(text()) + kTextMargin, sizeHint().height());
}

void TPhoneButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    Q_EMIT RemoveRequested(this);
    return;
  }
  QPushButton::keyPressEvent(event);
}

void TPhoneButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    Q_EMIT MenuRequested(this, event->globalPosition().toPoint());
    return;
  }
  QPushButton::mouseReleaseEvent(event);
}

void TPhoneButton::contextMenuEvent(QContextMenuEvent* event) {
  // The mouse's menu comes with the release; the key's here.
  if (event->reason() == QContextMenuEvent::Keyboard)
    Q_EMIT MenuRequested(this, mapToGlobal(QPoint(0, height())));
  // Accepted for the mouse as well, so the event does not travel on to the parent widget.
  event->accept();
}

}  // namespace quarv
