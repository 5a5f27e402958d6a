/*
 * Converts one drawing object to and from XML bytes and enforces limits in both directions. Read
 * checks the byte size, the class name and the number of points before it creates the object, then
 * checks the loaded values. Write applies the same value and size limits, so it does not produce a
 * payload that Read would refuse for its size. Failure gives a null object or an empty array, with
 * a reason where the caller supplied a string for it.
 */
#include "quarv/MetaPayload.h"

#include <cmath>

#include "quarv/BasePenMeta.h"
#include "quarv/MetaClassList.h"
#include "quarv/TextMeta.h"
#include "quarv/WBRichTextMeta.h"

namespace quarv {

namespace {

void SetReason(QString* reason, const QString& text) {
  if (reason) *reason = text;
}

bool WithinRange(double value, double low, double high) {
  // NaN and infinity fail here, whatever the bounds are.
  return std::isfinite(value) && value >= low && value <= high;
}

// The points a "Points" text holds, counted as the point list reads them
// (the first space or "|" separates, a last odd number is ignored), without
// making them.
qsizetype CountPoints(const TXmlNode& root) {
  const TXmlNode* points = root.FindChild(QStringLiteral("Points"));
  if (!points) return 0;
  const QString text = points->GetValue().trimmed();
  if (text.isEmpty()) return 0;
  const qsizetype space = text.indexOf(QLatin1Char(' '));
  const qsizetype bar = text.indexOf(QLatin1Char('|'));
  // In "1 2|3 4" the space comes first, so the pieces are "1", "2|3" and "4": three numbers, one
  // point.
  const QChar separator = bar >= 0 && (space < 0 || bar < space) ? QLatin1Char('|') : QLatin1Char(' ');
  qsizetype numbers = 0;
  bool inNumber = false;
  for (const QChar c : text) {
    if (c == separator) {
      inNumber = false;
    } else if (!inNumber) {
      // Counts where a number starts, so repeated separators add nothing.
      inNumber = true;
      ++numbers;
    }
  }
  return numbers / 2;
}

}  // namespace

// Stops at the first value out of range. Pen and font limits apply only to classes that have them,
// and a rich text is checked font by font.
bool TMetaPayload::WithinLimits(const TBaseMeta& meta, QString* reason) {
  const TQuarvPointFList& points = meta.Points();
  if (points.GetCount() > kMaxPoints) {
    SetReason(reason, QStringLiteral("more than %1 points").arg(kMaxPoints));
    return false;
  }
  for (int i = 0; i < points.GetCount(); ++i) {
    const TQuarvPointF* point = points.GetItem(i);
    if (!WithinRange(point->X(), -kMaxCoordinate, kMaxCoordinate) ||
        !WithinRange(point->Y(), -kMaxCoordinate, kMaxCoordinate)) {
      SetReason(reason, QStringLiteral("a coordinate beyond %1").arg(kMaxCoordinate));
      return false;
    }
  }
  if (const auto* penMeta = dynamic_cast<const TBasePenMeta*>(&meta)) {
    if (!WithinRange(penMeta->Pen().Width(), 0, kMaxPenWidth)) {
      SetReason(reason, QStringLiteral("a pen width outside 0 to %1").arg(kMaxPenWidth));
      return false;
    }
  }
  auto fontWithin = [reason](const TQuarvFont& font) {
    if (WithinRange(font.Size(), 0, kMaxFontSize)) return true;
    SetReason(reason, QStringLiteral("a font size outside 0 to %1").arg(kMaxFontSize));
    return false;
  };
  if (const auto* text = dynamic_cast<const TTextMeta*>(&meta); text && !fontWithin(text->Font()))
    return false;
  if (const auto* rich = dynamic_cast<const TWBRichTextMeta*>(&meta)) {
    const TRefFontList& fonts = rich->RichText().Fonts();
    for (int i = 0; i < fonts.GetCount(); ++i) {
      if (!fontWithin(*fonts.GetItem(i))) return false;
    }
  }
  return true;
}

std::unique_ptr<TBaseMeta> TMetaPayload::Read(const char* data, qsizetype size, QString* reason) {
  // Tested before parsing, so the parser never gets an oversized buffer.
  if (size > kMaxBytes) {
    SetReason(reason, QStringLiteral("larger than %1 bytes").arg(kMaxBytes));
    return nullptr;
  }
  TXmlDocument doc;
  std::unique_ptr<TBaseMeta> meta;
  try {
    doc.LoadFromBuffer(data, size);
    const TXmlNode* root = doc.Root();
    if (!root) {
      SetReason(reason, QStringLiteral("no root element"));
      return nullptr;
    }
    const TClassInfo* metaClass = MetaClassList().FindClass(root->GetName());
    if (!metaClass) {
      SetReason(reason, QStringLiteral("no drawing class %1").arg(root->GetName()));
      return nullptr;
    }
    // Counted in the text, so a payload with too many points is refused before a point object is
    // made for each.
    if (CountPoints(*root) > kMaxPoints) {
      SetReason(reason, QStringLiteral("more than %1 points").arg(kMaxPoints));
      return nullptr;
    }
    std::unique_ptr<TRttiObject> created = metaClass->Create();
    // Both pointers hold the object until the release below, so nothing that can throw may come
    // between. If the cast fails, the first one still frees it.
    meta.reset(dynamic_cast<TBaseMeta*>(created.get()));
    if (!meta) return nullptr;
    created.release();
    meta->LoadFromXmlNode(root);
  } catch (const EQuarvError& e) {
    // Not well-formed, or a coordinate that is not a number.
    SetReason(reason, e.Message());
    return nullptr;
  }
  // Coordinates, pen width and font sizes are known only after loading.
  if (!WithinLimits(*meta, reason)) return nullptr;
  return meta;
}

std::unique_ptr<TBaseMeta> TMetaPayload::Read(const QByteArray& payload, QString* reason) {
  return Read(payload.constData(), payload.size(), reason);
}

QByteArray TMetaPayload::Write(const TBaseMeta& meta) {
  // No reason is passed on: the caller sees just an empty array.
  if (!WithinLimits(meta)) return QByteArray();
  QByteArray payload = meta.SaveToXmlUtf8(true);
  // The size is known only once the XML has been written.
  if (payload.size() > kMaxBytes) return QByteArray();
  return payload;
}

}  // namespace quarv
