#pragma once

// TCRLFContent: a line break inside a message balloon.
//
// GUI thread only.

#include "quarv/BaseContent.h"

namespace quarv {

class TCRLFContent : public TBaseContent {
 public:
  TCRLFContent() : TBaseContent(TContentKind::LineBreak) {}
};

}  // namespace quarv
