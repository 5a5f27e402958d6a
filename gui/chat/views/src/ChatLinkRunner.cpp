/*
 * Hands a link to the IChatLinkRunner that GuiServices provides, or to TPalvoFormfn::ExecuteLink
 * when there is none; only one of them runs.
 */
#include "quarv/ChatLinkRunner.h"

#include "quarv/GuiServices.h"
#include "quarv/PalvoFormfn.h"

namespace quarv {

void ExecuteChatLink(TLinkTypeEnum linkType, const QString& text, QWidget* control, TChatOrigin origin) {
  if (IChatLinkRunner* runner = GuiServices().Get<IChatLinkRunner>()) {
    runner->ExecuteLink(linkType, text, control, origin);
    return;
  }
  TPalvoFormfn::ExecuteLink(linkType, text, control, origin);
}

}  // namespace quarv
