#pragma once

// A decimal spin edit that ignores errors of its change notification: a
// half-typed number raises nothing.
//
// GUI thread only.

#include <QDoubleSpinBox>

namespace quarv {

// Ignores errors of the change notification: a half-typed number raises nothing.
class TQuarvDecimalSpinEdit : public QDoubleSpinBox {
  Q_OBJECT

 public:
  explicit TQuarvDecimalSpinEdit(QWidget* parent = nullptr);

 Q_SIGNALS:
  // The value changed; an exception a receiver raises is discarded.
  void Change();
};

}  // namespace quarv
