#pragma once

// TConfVideoListFrame: the members' videos, as a strip under the huge video
// or as tiles over the whole middle area (TConfObject::VideoTileMode);
// pnlVideos holds the cells. The cells and their arrangement come with the
// video areas' own work: DoAdjustVideoPosition only counts its calls for
// now, and the list-repaint message after a layout change repaints the
// strip.
//
// GUI thread only.

#include "quarv/BaseConfMainFram.h"
#include "quarv/MovableCtrls.h"

namespace quarv {

class TConfVideoListFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  // Posted to the frame after each layout change: its list panel repaints.
  static constexpr int kWmRepaintList = 2042;

  explicit TConfVideoListFrame(QWidget* owner = nullptr);
  ~TConfVideoListFrame() override;

  // Re-arranges the cells for the tile mode in force.
  void DoAdjustVideoPosition();
  int AdjustCount() const { return m_adjustCount; }

  TMvsPanel* pnlVideos = nullptr;

 protected:
  bool event(QEvent* event) override;

 private:
  int m_adjustCount = 0;
};

}  // namespace quarv
