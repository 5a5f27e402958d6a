#pragma once

// TCoverPanel: the black plate over an empty cell of a mixed video (the
// skin's "MixerCover" picture, black alone without it), with the cell's
// number at its bottom right.
//
// GUI thread only.

#include <QWidget>

namespace quarv {

class TCoverPanel : public QWidget {
  Q_OBJECT

 public:
  // The number's distance from the right edge and its size.
  static constexpr int kNumberRightGap = 4;
  static constexpr int kNumberPointSize = 10;

  TCoverPanel(QWidget* parent, int position);

  int Position() const { return m_position; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_position;
};

}  // namespace quarv
