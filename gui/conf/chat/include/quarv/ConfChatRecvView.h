#pragma once

// TConfChatRecvView: one of the conference chat's two receive views, the
// system information or the public chat; a chat receive view with its kind.
//
// GUI thread only.

#include <cstdint>

#include "quarv/ChatRecvView.h"
#include "quarv/UIQCmds.h"

namespace quarv {

class TConfChatRecvView : public TChatRecvView {
  Q_OBJECT

 public:
  TConfChatRecvView(QWidget* owner, TChatRecvViewType chatType);

  TChatRecvViewType ChatType() const { return m_chatType; }
  int64_t UserID = 0;

 private:
  TChatRecvViewType m_chatType;
};

}  // namespace quarv
