/*
 * Records a key combination instead of typed text. keyPressEvent sorts out the keys that cannot be
 * a hot key and converts the rest through THotKeyMap; SetHotKey keeps number and shown text in
 * step. HotKeyChanged is sent only for key input, not when a caller sets the value.
 */
#include "quarv/HotKeyEdit.h"

#include <QKeyEvent>

#include "quarv/HotKeyMap.h"

namespace quarv {

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void THotKeyEdit::SetHotKey(int hotKey) {
  m_hotKey = hotKey;
  setText(THotKeyMap::HotKeyToText(hotKey));
}

void THotKeyEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Drops other flags such as the keypad one, so a keypad key pressed alone counts as having no
  // modifier.
  Qt::KeyboardModifiers modifiers =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Return ||
      key == Qt::Key_Enter) {
    // Ignored events go on to the parent, so Enter and Escape still work in the dialog.
    event->ignore();
    return;
  }
  if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
      key == Qt::Key_AltGr || key == Qt::Key_unknown) {
    event->accept();
    return;
  }
  // Has to come before Alt is added below, or Delete alone would be taken as Alt+Delete instead of
  // clearing the hot key.
  if (modifiers == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
    SetHotKey(0);
    Q_EMIT HotKeyChanged();
    event->accept();
    return;
  }
  // A key pressed alone gets Alt: K becomes Alt+K.
  if (modifiers == Qt::NoModifier) modifiers = Qt::AltModifier;
  const int value = THotKeyMap::FromKeySequence(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))));
  event->accept();
  // The map has no value for this combination; the old hot key stays and no signal is sent.
  if (value == 0) return;
  SetHotKey(value);
  Q_EMIT HotKeyChanged();
}

}  // namespace quarv
