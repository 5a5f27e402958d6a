#pragma once

// TCharContent: one character of a balloon's text (a surrogate pair counts
// as one), drawn in the balloon's font of FontIndex. Kept as its code
// point: a long conversation holds millions of them.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseRectContent.h"

namespace quarv {

class TCharContent : public TBaseRectContent {
 public:
  TCharContent() : TBaseRectContent(TContentKind::Char) {}
  // The character as text (one unit, or a surrogate pair).
  QString Text() const { return QString::fromUcs4(&Code, 1); }

  int FontIndex = 0;
  char32_t Code = U' ';
};

}  // namespace quarv
