#pragma once

// The speed button type of the forms.

#include <QToolButton>

namespace quarv {

class TsSpeedButtonEx : public QToolButton {
 public:
  using QToolButton::QToolButton;
};

}  // namespace quarv
