#pragma once

// A control whose hint is a wide text (Qt's tool tip).

#include <QWidget>

namespace quarv {

class TQuarvCustomControl : public QWidget {
 public:
  using QWidget::QWidget;
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint) { setToolTip(hint); }
};

}  // namespace quarv
