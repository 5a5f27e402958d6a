#pragma once

// A hot-key edit: takes one key with at least one modifier and shows it as
// text. A key pressed without a modifier gets Alt. The value is the
// Windows-style integer Config.ini stores (THotKeyMap); 0 for none.
// Backspace or Delete without a modifier clear it; Tab moves on as usual.
//
// GUI thread only.

#include <QLineEdit>

namespace quarv {

class THotKeyEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit THotKeyEdit(QWidget* parent = nullptr);

  int HotKey() const { return m_hotKey; }
  void SetHotKey(int hotKey);

 Q_SIGNALS:
  void HotKeyChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int m_hotKey = 0;
};

}  // namespace quarv
