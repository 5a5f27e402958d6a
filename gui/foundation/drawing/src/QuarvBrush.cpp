/*
 * Turns a brush description (type, colours, hatch style) into a QBrush that painters can use.
 * Setters skip equal values and otherwise go through Changed, which marks the cached brush stale
 * and tells listeners; GetGPBrush rebuilds it on the next read. Hatched brushes are textures that
 * HatchTexture renders from a table of bit patterns.
 */
#include "quarv/QuarvBrush.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <QScreen>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

#include "GdipHelpers.h"
#include "Logging.h"
#include "quarv/QuarvConvert.h"
#include "quarv/QuarvSystem.h"

using namespace quarv::gdip;

namespace quarv {

const TClassInfo& TQuarvBrush::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvBrush>(QStringLiteral("TQuarvBrush"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("BrushType"), &TQuarvBrush::BrushType, &TQuarvBrush::SetBrushType)
          .Prop(QStringLiteral("SolidColor"), &TQuarvBrush::SolidColor, &TQuarvBrush::SetSolidColor)
          .Prop(QStringLiteral("HatchStyle"), &TQuarvBrush::HatchStyle, &TQuarvBrush::SetHatchStyle)
          .Prop(QStringLiteral("HatchForeColor"), &TQuarvBrush::HatchForeColor,
                &TQuarvBrush::SetHatchForeColor)
          .Prop(QStringLiteral("HatchBackColor"), &TQuarvBrush::HatchBackColor,
                &TQuarvBrush::SetHatchBackColor)
          .Build();
  return info;
}

// The flag is set before the signal goes out, so a listener that asks for the brush at once gets
// the new one.
void TQuarvBrush::Changed() {
  m_dirty = true;
  Q_EMIT OnChange.Changed();
}

void TQuarvBrush::SetBrushType(TQuarvBrushTypeEnum value) {
  if (m_brushType == value) return;
  m_brushType = value;
  Changed();
}

void TQuarvBrush::SetSolidColor(TGPColor value) {
  if (m_solidColor == value) return;
  m_solidColor = value;
  Changed();
}

void TQuarvBrush::SetHatchStyle(TGPHatchStyle value) {
  if (m_hatchStyle == value) return;
  m_hatchStyle = value;
  Changed();
}

void TQuarvBrush::SetHatchForeColor(TGPColor value) {
  if (m_hatchForeColor == value) return;
  m_hatchForeColor = value;
  Changed();
}

void TQuarvBrush::SetHatchBackColor(TGPColor value) {
  if (m_hatchBackColor == value) return;
  m_hatchBackColor = value;
  Changed();
}

// A type other than bteHatch gives a solid brush. The reference points at the cached member, whose
// content changes with the next rebuild.
const QBrush& TQuarvBrush::GetGPBrush() const {
  if (m_dirty) {
    m_brush = m_brushType == bteHatch ? QBrush(HatchTexture(m_hatchStyle, m_hatchForeColor, m_hatchBackColor))
                                      : QBrush(ArgbColor(m_solidColor));
    m_dirty = false;
  }
  return m_brush;
}

QImage HatchTexture(TGPHatchStyle style, TGPColor foreColor, TGPColor backColor) {
  // A style beyond the table falls back to pattern 0 instead of reading past its end.
  const size_t index = static_cast<size_t>(style) < kHatchPatterns.size() ? static_cast<size_t>(style) : 0;
  const auto& rows = kHatchPatterns[index];
  QImage image(8, 8, QImage::Format_ARGB32);
  for (int y = 0; y < 8; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    // The highest bit is the leftmost pixel: a row of 0x81 puts the foreground colour at x = 0 and
    // x = 7.
    for (int x = 0; x < 8; ++x)
      row[x] = (rows[static_cast<size_t>(y)] >> (7 - x)) & 1 ? foreColor : backColor;
  }
  return image;
}

}  // namespace quarv
