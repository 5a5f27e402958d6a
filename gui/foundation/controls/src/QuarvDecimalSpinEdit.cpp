#include "quarv/QuarvDecimalSpinEdit.h"

namespace quarv {

TQuarvDecimalSpinEdit::TQuarvDecimalSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
  connect(this, &QDoubleSpinBox::textChanged, this, [this] {
    try {
      Q_EMIT Change();
    } catch (...) {
      // A half-typed number is no error.
    }
  });
}

}  // namespace quarv
