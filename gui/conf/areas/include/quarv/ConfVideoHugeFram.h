#pragma once

// TConfVideoHugeFrame: the huge-video area in the middle of the conference
// window. pnlClient holds at most one cell, filling it, over the
// conference background; the area answers where that cell is.
//
// GUI thread only.

#include <cstdint>

#include "quarv/BaseConfMainFram.h"
#include "quarv/MovableCtrls.h"

namespace quarv {

class TConfVideoFrame;
class TConfWelcomeControl;
class TFadexVideoDevice;
class TUIConfQueryVideoPositionCmd;

class TConfVideoHugeFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  explicit TConfVideoHugeFrame(QWidget* owner = nullptr);
  ~TConfVideoHugeFrame() override;

  // The cell shown here, else null.
  TConfVideoFrame* FindCell() const;
  // Shows a member's device here, in the cell already here when there is one.
  TConfVideoFrame* ShowVideo(const TFadexVideoDevice& device, bool syncToPC, int64_t userId);

  TMvsPanel* pnlClient = nullptr;
  TConfWelcomeControl* Welcome = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitCell();
  void OnQueryVideoPosition(TUIConfQueryVideoPositionCmd& query);
};

}  // namespace quarv
