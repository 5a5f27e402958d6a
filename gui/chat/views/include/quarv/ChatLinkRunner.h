#pragma once

// How the chat views follow a clicked link: TPalvoFormfn::ExecuteLink with
// the link's type, its text and the origin of the message that holds it,
// unless the services object provides an IChatLinkRunner (tests record the
// calls through one).
//
// GUI thread only.

#include <QString>

#include "quarv/ChatData.h"
#include "quarv/ChatItems.h"

class QWidget;

namespace quarv {

class IChatLinkRunner {
 public:
  virtual ~IChatLinkRunner() = default;
  virtual void ExecuteLink(TLinkTypeEnum linkType, const QString& text, QWidget* control,
                           TChatOrigin origin) = 0;
};

// The services object's runner when there is one, else the form helpers'.
void ExecuteChatLink(TLinkTypeEnum linkType, const QString& text, QWidget* control, TChatOrigin origin);

}  // namespace quarv
