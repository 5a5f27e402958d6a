#pragma once

// The fonts of a chat message; every element of the list, whatever its
// name, is one TChatFont.
//
// GUI thread only.

#include "quarv/ChatFont.h"

namespace quarv {

class TChatFontList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TChatFont* GetItem(int index) const;
  // The first font whose name (case-sensitive), colour, size and style are
  // the font's; -1 when none.
  int IndexOfFont(const TChatFont& font) const;
  int IndexOfVclFont(const TVclFont& font) const;
};

}  // namespace quarv
