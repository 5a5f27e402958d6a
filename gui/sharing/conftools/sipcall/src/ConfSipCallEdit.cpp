/*
 * Filters what reaches the line edit while IsPhoneEdit is set, and reports typing keys once the
 * base class has handled them.
 */
#include "quarv/ConfSipCallEdit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace quarv {

void TConfSipCallEdit::keyPressEvent(QKeyEvent* event) {
  if (IsPhoneEdit && event->matches(QKeySequence::Paste)) {
    event->ignore();
    return;
  }
  // Back space carries a control character as its text, which isPrint rejects, so its key code is
  // tested too.
  const bool types =
      !event->text().isEmpty() && (event->text().at(0).isPrint() || event->key() == Qt::Key_Backspace);
  QLineEdit::keyPressEvent(event);
  if (types) Q_EMIT KeyTyped();
}

void TConfSipCallEdit::mousePressEvent(QMouseEvent* event) {
  if (IsPhoneEdit && event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QLineEdit::mousePressEvent(event);
}

void TConfSipCallEdit::contextMenuEvent(QContextMenuEvent* event) {
  if (IsPhoneEdit) {
    event->accept();
    return;
  }
  QLineEdit::contextMenuEvent(event);
}

}  // namespace quarv
