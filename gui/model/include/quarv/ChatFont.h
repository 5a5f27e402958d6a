#pragma once

// A font of a chat message: colour (0x00BBGGRR as a signed 32-bit value),
// name, size in points and style. A new font is the menu font.
//
// GUI thread only.

#include <QFont>

#include "quarv/GdipTypes.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

class TChatFont : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // The menu font, its size scaled by TPalvofn::GetDpiFactor and rounded
  // (halves to the even neighbour).
  TChatFont();

  using TQuarvPersistent::Assign;
  // From a font with its colour: colour, name, size and style.
  void Assign(const TVclFont& font);
  using TQuarvPersistent::AssignTo;
  // Into a font with its colour.
  void AssignTo(TVclFont& font) const;
  bool SameAs(const TChatFont& other) const;

  int32_t Color = 0;
  QString Name;
  int Size = 9;
  TFontStyles Style;
};

// The colours the notices and links use.
inline constexpr int32_t kChatLinkColor = 14127617;  // red 1, green 146, blue 215
inline constexpr int32_t kChatGrayColor = 8421504;   // 128, 128, 128

}  // namespace quarv
