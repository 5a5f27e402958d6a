#pragma once

// TTabContent: a gap as wide as four spaces of the message's first font.
//
// GUI thread only.

#include "quarv/BaseRectContent.h"

namespace quarv {

class TTabContent : public TBaseRectContent {
 public:
  TTabContent() : TBaseRectContent(TContentKind::Tab) {}
};

}  // namespace quarv
