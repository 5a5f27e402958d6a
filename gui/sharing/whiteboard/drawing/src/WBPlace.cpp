/*
 * Turns an XML text into a place on a whiteboard: which page, which scroll position and which
 * zoom. StaticClassInfo names the fields, and Read fills a new object from the root element,
 * giving back either a usable place or null.
 */
#include "quarv/WBPlace.h"

#include <cmath>

namespace quarv {

const TClassInfo& TWBPlace::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TWBPlace>(QStringLiteral("TWBPlace"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Height"), &TWBPlace::Height)
          .Field(QStringLiteral("HorzScrollPercent"), &TWBPlace::HorzScrollPercent)
          .Field(QStringLiteral("Left"), &TWBPlace::Left)
          .Field(QStringLiteral("PageID"), &TWBPlace::PageID)
          .Field(QStringLiteral("Top"), &TWBPlace::Top)
          .Field(QStringLiteral("VertScrollPercent"), &TWBPlace::VertScrollPercent)
          .Field(QStringLiteral("WBoardID"), &TWBPlace::WBoardID)
          .Field(QStringLiteral("Width"), &TWBPlace::Width)
          .Field(QStringLiteral("ZoomMode"), &TWBPlace::ZoomMode)
          .Field(QStringLiteral("ZoomValue"), &TWBPlace::ZoomValue)
          .Build();
  return info;
}

std::unique_ptr<TWBPlace> TWBPlace::Read(const QByteArray& text) {
  auto place = New<TWBPlace>();
  TXmlDocument doc;
  try {
    doc.LoadFromUtf8(text);
    if (!doc.Root()) return nullptr;
    place->LoadFromXmlNode(doc.Root());
  } catch (const EQuarvError&) {
    return nullptr;
  }
  // NaN and the infinities fail the first test, zero and negative values the second, so a caller
  // never gets a zoom it cannot divide by.
  if (!std::isfinite(place->ZoomValue) || !(place->ZoomValue > 0)) return nullptr;
  return place;
}

}  // namespace quarv
