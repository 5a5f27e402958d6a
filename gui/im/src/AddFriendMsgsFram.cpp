/*
 * Builds a message frame that hands its parent straight to TBaseFrame.
 */
#include "quarv/AddFriendMsgsFram.h"

namespace quarv {

TAddFriendMsgsFrame::TAddFriendMsgsFrame(QWidget* parent) : TBaseFrame(parent) {}

}  // namespace quarv
