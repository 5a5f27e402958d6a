#pragma once

// The plain text tool's editor: a borderless memo over the whiteboard page.
// The canvas owns it, shows it at a press of the text tool, and sizes it
// after each key (OnKeyUp).
//
// GUI thread only.

#include <QPlainTextEdit>

#include "quarv/GdipTypes.h"

namespace quarv {

class TPlainEditor : public QPlainTextEdit {
  Q_OBJECT

 public:
  // Light grey, the colour of both whiteboard editors.
  static constexpr TColor kEditorColor = 0xD0D0D0;

  // Hidden, light grey, no frame, no scroll bars (the canvas sizes it to
  // its text).
  explicit TPlainEditor(QWidget* owner);

 Q_SIGNALS:
  // After a key went up: Qt's key code.
  void OnKeyUp(int key);

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
  // Tab stays in the memo.
  bool focusNextPrevChild(bool next) override;
};

}  // namespace quarv
