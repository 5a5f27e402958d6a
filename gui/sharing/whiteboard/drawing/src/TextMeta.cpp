/*
 * Draws a text inside its bounds with its own font and string format. A new text starts with the
 * default font's family at a fixed size.
 */
#include "quarv/TextMeta.h"

#include "MetaChecks.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvGpfn.h"

namespace quarv {

namespace {

// The size of a new text's font, in points.
constexpr float kTextFontSize = 14;

}  // namespace

const TClassInfo& TTextMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TTextMeta>(QStringLiteral("TTextMeta"), &TBaseRectMeta::StaticClassInfo())
          .Field(QStringLiteral("Font"), &TTextMeta::m_font)
          .Field(QStringLiteral("StrFmt"), &TTextMeta::m_strFmt)
          .Field(QStringLiteral("Text"), &TTextMeta::Text)
          .Build();
  return info;
}

TTextMeta::TTextMeta() : m_font(New<TQuarvFont>()), m_strFmt(New<TQuarvStringFormat>()) {
  m_font->SetName(TPalvofn::CreateDefaultFont().family());
  m_font->SetSize(kTextFontSize);
}

TTextMeta::~TTextMeta() = default;

void TTextMeta::Draw(QPainter& g) {
  // Comes before the checks, so an empty text never fails to draw, whatever its points or font.
  if (Text.isEmpty()) return;
  CheckPoints();
  const float size = m_font->Size();
  // CannotDraw throws, so the text is not drawn; TMetaList catches the exception and logs it.
  if (!wbdraw::IsFinite(size)) wbdraw::CannotDraw("the font size is not finite");
  TQuarvGpfn::DrawString(g, Text, *m_font, GetBounds(), m_strFmt.get());
}

}  // namespace quarv
