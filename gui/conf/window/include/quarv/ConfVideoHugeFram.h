#pragma once

// TConfVideoHugeFrame: the huge-video area in the middle of the conference
// window; pnlClient holds the video placed there. Its cells come with the
// video areas' own work.
//
// GUI thread only.

#include "quarv/BaseConfMainFram.h"
#include "quarv/MovableCtrls.h"

namespace quarv {

class TConfVideoHugeFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  explicit TConfVideoHugeFrame(QWidget* owner = nullptr);
  ~TConfVideoHugeFrame() override;

  TMvsPanel* pnlClient = nullptr;
};

}  // namespace quarv
