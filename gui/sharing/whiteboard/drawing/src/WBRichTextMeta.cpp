/*
 * Draws a rich text at the first of the object's points; the text itself is made with the object.
 */
#include "quarv/WBRichTextMeta.h"

namespace quarv {

const TClassInfo& TWBRichTextMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TWBRichTextMeta>(QStringLiteral("TWBRichTextMeta"), &TBaseRectMeta::StaticClassInfo())
          .Field(QStringLiteral("RichText"), &TWBRichTextMeta::m_richText)
          .Build();
  return info;
}

TWBRichTextMeta::TWBRichTextMeta() : m_richText(New<TWBRichText>()) {}

TWBRichTextMeta::~TWBRichTextMeta() = default;

void TWBRichTextMeta::Draw(QPainter& g) {
  // GetItem(0) below needs a point, so an object without points draws nothing.
  if (Points().GetCount() == 0) return;
  CheckPoints();
  const QPointF topLeft = Points().GetItem(0)->ToPointF();
  m_richText->Draw(g, topLeft.x(), topLeft.y());
}

}  // namespace quarv
