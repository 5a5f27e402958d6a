#pragma once

// TCharContent: one character of a balloon's text (a surrogate pair counts
// as one), drawn in the balloon's font of FontIndex.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseRectContent.h"

namespace quarv {

class TCharContent : public TBaseRectContent {
 public:
  int FontIndex = 0;
  QString Char;
};

}  // namespace quarv
