#pragma once

// The base of the conference window's frames (video list, user list, chat,
// vote, toolbar ...): a frame drawn double buffered with all its controls.
//
// GUI thread only.

#include "quarv/BaseFram.h"

namespace quarv {

class TBaseConfMainFrame : public TBaseFrame {
  Q_OBJECT

 public:
  explicit TBaseConfMainFrame(QWidget* owner = nullptr);
};

}  // namespace quarv
