/*
 * Builds the chat frame, a base frame with only its own name.
 */
#include "quarv/ConfChatFram.h"

namespace quarv {

TConfChatFrame::TConfChatFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfChatFrame"));
}

TConfChatFrame::~TConfChatFrame() = default;

}  // namespace quarv
