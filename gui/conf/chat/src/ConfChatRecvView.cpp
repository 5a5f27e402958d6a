/*
 * Passes the owner to the base view and keeps the chat type.
 */
#include "quarv/ConfChatRecvView.h"

namespace quarv {

TConfChatRecvView::TConfChatRecvView(QWidget* owner, TChatRecvViewType chatType)
    : TChatRecvView(owner), m_chatType(chatType) {}

}  // namespace quarv
