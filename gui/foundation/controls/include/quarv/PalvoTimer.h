#pragma once

// The timer type of the forms.

#include <QTimer>

namespace quarv {

class TPalvoTimer : public QTimer {
 public:
  using QTimer::QTimer;
};

}  // namespace quarv
