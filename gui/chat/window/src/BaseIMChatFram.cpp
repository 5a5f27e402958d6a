/*
 * A new frame docks itself client-aligned into its owner's layout, does no docking without an
 * owner or layout, and CloseFrame agrees whatever its arguments.
 */
#include "quarv/BaseIMChatFram.h"

#include "quarv/DockLayout.h"

namespace quarv {

TBaseIMChatFrame::TBaseIMChatFrame(QWidget* owner, TQuarvPersistent* chatObject)
    : TBaseFrame(owner), m_chatObject(chatObject) {
  if (owner != nullptr) {
    if (TDockLayout* layout = TDockLayout::Of(owner)) layout->Dock(this, TControlAlign::alClient);
  }
}

TBaseIMChatFrame::~TBaseIMChatFrame() = default;

bool TBaseIMChatFrame::CloseFrame(bool, bool, TIMChatCloseReason) { return true; }

}  // namespace quarv
