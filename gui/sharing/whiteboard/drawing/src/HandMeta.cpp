/*
 * Shows a hand picture in a chosen colour and at a constant size on screen. The constructor loads
 * the picture and keeps an unrecoloured copy, from which SetColor makes each new colouring.
 */
#include "quarv/HandMeta.h"

#include <QFileInfo>
#include <cmath>

#include "quarv/PalvoUtils.h"
#include "quarv/QuarvGpfn.h"

namespace quarv {

const TClassInfo& THandMeta::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<THandMeta>(QStringLiteral("THandMeta"), &TPictureMeta::StaticClassInfo())
          .Prop(QStringLiteral("Color"), &THandMeta::Color, &THandMeta::SetColor)
          .Field(QStringLiteral("UserID"), &THandMeta::UserID)
          .Build();
  return info;
}

THandMeta::THandMeta() {
  const QString file = TPalvofn::GetLocalizedImageFile(QStringLiteral("Hand.bmp"));
  if (!QFileInfo(file).isFile()) return;
  try {
    Bitmap().LoadFromFile(file);
  } catch (const EQuarvError&) {
    // An unreadable picture is an empty one: the hand draws nothing.
    Bitmap().Clear();
    return;
  }
  Bitmap().SetTransparentColor(kHandTransparent);
  m_shipped = Bitmap().GetGPImage();
}

void THandMeta::SetColor(TColor value) {
  if (value == m_color) return;
  m_color = value;
  if (m_shipped.isNull()) return;
  // Starts from the kept copy, because an earlier recolouring may have left no kHandRed pixels to
  // replace.
  Bitmap().LoadFromGPImage(m_shipped);
  Bitmap().ReplaceColor(kHandRed, TQuarvGpfn::ColorToARGB(value));
}

QRectF THandMeta::ScreenSizeRect(double zoom) const {
  const QRectF bounds = GetBounds();
  // Written as a negation so that NaN is caught too.
  if (!(zoom > 0) || !std::isfinite(zoom)) return bounds;
  const double width = bounds.width() / zoom;
  const double height = bounds.height() / zoom;
  // The top right corner stays put: x 10 and width 40 at zoom 2 give x 30 and width 20.
  return QRectF(bounds.x() + bounds.width() - width, bounds.y(), width, height);
}

}  // namespace quarv
