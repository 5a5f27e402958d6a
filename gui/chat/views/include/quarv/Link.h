#pragma once

// TLink: one link of a message balloon with the origin of its message
// (plain data); the balloon's pieces refer to it by index.
//
// GUI thread only.

#include <QString>

#include "quarv/ChatData.h"
#include "quarv/ChatItems.h"

namespace quarv {

struct TLink {
  QString GroupGUID;
  TLinkTypeEnum LinkType = lteNone;
  QString URL;
  TChatOrigin Origin = TChatOrigin::Remote;
};

}  // namespace quarv
