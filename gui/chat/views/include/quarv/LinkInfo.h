#pragma once

// One link of a rich view's document, bound to the run of text or the
// picture that shows it (RVItem, the anchor's number in the document), with
// the origin of the message it came in.
//
// GUI thread only.

#include <QString>

#include "quarv/ChatData.h"
#include "quarv/ChatItems.h"

namespace quarv {

class TLinkInfo {
 public:
  QString GroupGUID;
  TLinkTypeEnum LinkType = lteNone;
  int RVItem = 0;
  QString URL;
  TChatOrigin Origin = TChatOrigin::Remote;
};

}  // namespace quarv
