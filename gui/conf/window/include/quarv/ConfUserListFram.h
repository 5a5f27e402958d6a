#pragma once

// TConfUserListFrame: The member list on the left of the conference window's client area; its rows come with
// the member list's own work.
//
// GUI thread only.

#include "quarv/BaseConfMainFram.h"

namespace quarv {

class TConfUserListFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  explicit TConfUserListFrame(QWidget* owner = nullptr);
  ~TConfUserListFrame() override;
};

}  // namespace quarv
