/*
 * Stores a chat text font as plain values (colour, family, size in whole points and style flags)
 * that can be published and compared. The two assign methods convert from and to the toolkit font.
 */
#include "quarv/ChatFont.h"

#include <cmath>

#include "quarv/PalvoUtils.h"
#include "quarv/QuarvFont.h"

namespace quarv {

const TClassInfo& TChatFont::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TChatFont>(QStringLiteral("TChatFont"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Color"), &TChatFont::Color)
          .Field(QStringLiteral("Name"), &TChatFont::Name)
          .Field(QStringLiteral("Size"), &TChatFont::Size)
          .Field(QStringLiteral("Style"), &TChatFont::Style)
          .Build();
  return info;
}

// Starts from the menu font and scales its size by the DPI factor: 9 points at 1.5 give 13.5,
// which the usual rounding to even makes 14. Assign alone does not scale.
TChatFont::TChatFont() {
  Assign(GetMenuFont());
  Size = static_cast<int>(std::nearbyint(Size * TPalvofn::GetDpiFactor()));
}

void TChatFont::Assign(const TVclFont& font) {
  Color = font.Color;
  Name = font.Font.family();
  // Qt reports no positive point size for a font set in pixels, so pixels are converted at 96 per
  // inch: 16 pixels give 12 points. 9 is the last resort.
  const double points = font.Font.pointSizeF() > 0  ? font.Font.pointSizeF()
                        : font.Font.pixelSize() > 0 ? font.Font.pixelSize() * 72.0 / 96.0
                                                    : 9.0;
  Size = static_cast<int>(std::nearbyint(points));
  Style = TFontStyles();
  if (font.Font.bold()) Style.Include(fsBold);
  if (font.Font.italic()) Style.Include(fsItalic);
  if (font.Font.underline()) Style.Include(fsUnderline);
  if (font.Font.strikeOut()) Style.Include(fsStrikeOut);
}

void TChatFont::AssignTo(TVclFont& font) const {
  font.Color = Color;
  font.Font.setFamily(Name);
  // Qt accepts only positive point sizes, so otherwise the target keeps its own.
  if (Size > 0) font.Font.setPointSize(Size);
  font.Font.setBold(Style.Contains(fsBold));
  font.Font.setItalic(Style.Contains(fsItalic));
  font.Font.setUnderline(Style.Contains(fsUnderline));
  font.Font.setStrikeOut(Style.Contains(fsStrikeOut));
}

bool TChatFont::SameAs(const TChatFont& other) const {
  return Name == other.Name && Color == other.Color && Size == other.Size && Style == other.Style;
}

}  // namespace quarv
