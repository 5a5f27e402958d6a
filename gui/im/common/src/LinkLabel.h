#pragma once

// The link labels of the update reminder and the about box: the link
// colour of the GUI, a hand cursor, reachable with Tab; a left click, Enter
// or Space emits Clicked.
//
// GUI thread only.

#include <QLabel>

namespace quarv {

class TLinkLabel : public QLabel {
  Q_OBJECT

 public:
  TLinkLabel(const QString& text, QWidget* parent);

 Q_SIGNALS:
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// A text file the user reads in a memo: UTF-16 or UTF-8 after their byte
// order marks, else UTF-8; cut at a size no notes or agreement reaches.
// Empty when the file is missing or unreadable.
QString ReadShownTextFile(const QString& fileName);

}  // namespace quarv
