#pragma once

// TConfOpenNewVideoFrame: the strip's last cell, a button that opens the
// member-video picker above itself, offering the members' cameras that no
// cell shows. The button is off under voice activation and, in a
// synchronised conference, for everybody but the chair. The click's work
// runs after the click (queued), so that the press ends before the picker
// takes the pointer.
//
// GUI thread only.

#include <QToolButton>

#include "quarv/BaseFram.h"

namespace quarv {

class TConfOpenNewVideoFrame : public TBaseFrame {
  Q_OBJECT

 public:
  explicit TConfOpenNewVideoFrame(QWidget* owner = nullptr);
  ~TConfOpenNewVideoFrame() override;

  void Translate() override;
  void UpdateButton();
  // The picker above the button (what the click runs, after it).
  void OpenPicker();

  QToolButton* btnOpenOtherUserOpen = nullptr;
  // Where the video list placed the frame.
  QRect TargetBounds;
};

}  // namespace quarv
