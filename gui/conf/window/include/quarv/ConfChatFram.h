#pragma once

// TConfChatFrame: The conference chat on the right of the conference window; its views come with the chat
// frame's own work.
//
// GUI thread only.

#include "quarv/BaseConfMainFram.h"

namespace quarv {

class TConfChatFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  explicit TConfChatFrame(QWidget* owner = nullptr);
  ~TConfChatFrame() override;
};

}  // namespace quarv
