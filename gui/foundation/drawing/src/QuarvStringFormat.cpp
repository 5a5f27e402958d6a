/*
 * Turns GDI+ style text settings (flags, alignments, trimming) into the Qt values needed for
 * drawing. The settings are also published as named properties, and the converted form is cached
 * until the dirty flag asks for a new one.
 */
#include "quarv/QuarvStringFormat.h"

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

const TClassInfo& TQuarvStringFormat::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvStringFormat>(QStringLiteral("TQuarvStringFormat"),
                                            &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("Flags"), &TQuarvStringFormat::Flags, &TQuarvStringFormat::SetFlags)
          .Prop(QStringLiteral("HorzAlign"), &TQuarvStringFormat::HorzAlign,
                &TQuarvStringFormat::SetHorzAlign)
          .Prop(QStringLiteral("Trimming"), &TQuarvStringFormat::Trimming, &TQuarvStringFormat::SetTrimming)
          .Prop(QStringLiteral("VertAlign"), &TQuarvStringFormat::VertAlign,
                &TQuarvStringFormat::SetVertAlign)
          .Build();
  return info;
}

const TGPStringFormat& TQuarvStringFormat::GetGPStringFormat() const {
  // The cache is rebuilt on demand even though the method is const. The reference returned is to
  // the member itself, so a later rebuild changes what an earlier caller sees.
  if (m_dirty) {
    TGPStringFormat f;
    f.RightToLeft = (m_flags & StringFormatFlagsDirectionRightToLeft) != 0;
    Qt::Alignment horz = Qt::AlignLeft;
    if (m_horzAlign == StringAlignmentCenter) horz = Qt::AlignHCenter;
    if (m_horzAlign == StringAlignmentFar) horz = Qt::AlignRight;
    // Near and far follow the reading direction: in right-to-left text near becomes right and far
    // becomes left, replacing the choice made above. Centre is the same both ways.
    if (f.RightToLeft && m_horzAlign != StringAlignmentCenter) {
      horz = m_horzAlign == StringAlignmentNear ? Qt::AlignRight : Qt::AlignLeft;
    }
    Qt::Alignment vert = Qt::AlignTop;
    if (m_vertAlign == StringAlignmentCenter) vert = Qt::AlignVCenter;
    if (m_vertAlign == StringAlignmentFar) vert = Qt::AlignBottom;
    f.Alignment = horz | vert;
    // Both end ellipsis modes share ElideRight, so word trimming is not told apart from character
    // trimming here. Other modes draw no ellipsis.
    switch (m_trimming) {
      case StringTrimmingEllipsisCharacter:
      case StringTrimmingEllipsisWord:
        f.Elide = Qt::ElideRight;
        break;
      case StringTrimmingEllipsisPath:
        f.Elide = Qt::ElideMiddle;
        break;
      default:
        f.Elide = Qt::ElideNone;
    }
    // The flags are negative, so with no flags set the text both wraps and clips.
    f.Wrap = (m_flags & StringFormatFlagsNoWrap) == 0;
    f.Clip = (m_flags & StringFormatFlagsNoClip) == 0;
    m_format = f;
    m_dirty = false;
  }
  return m_format;
}

}  // namespace quarv
