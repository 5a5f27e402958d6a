#pragma once

// The call-out window's edit box. As a phone box (IsPhoneEdit) it takes
// typed characters only: pasting and the right mouse button are ignored.
//
// GUI thread only.

#include <QLineEdit>

namespace quarv {

class TConfSipCallEdit : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

  bool IsPhoneEdit = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 Q_SIGNALS:
  // A key that types into the box (characters and back space) was pressed.
  void KeyTyped();
};

}  // namespace quarv
