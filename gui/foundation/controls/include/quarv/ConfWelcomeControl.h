#pragma once

// The background of an empty conference window.
//
// GUI thread only.

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>

#include "quarv/AlignedWidget.h"
#include "quarv/QuarvBitmap.h"

namespace quarv {

// The background of an empty conference window: "Conf/MainBg.png" of the
// localized images centred, and the default avatar in grey above the centre.
class TConfWelcomeControl : public TAlignedWidget {
 public:
  static constexpr QRgb kBackColor = 0xFFECECECu;
  static constexpr int kLogoRaise = 32;

  explicit TConfWelcomeControl(QWidget* parent = nullptr);
  const TQuarvBitmap& BackgroundPicture() const { return m_background; }
  const TQuarvBitmap& Logo() const { return m_logo; }
  // Each pixel grey at min((R + G + B) / 3 + 20, 255), alpha kept.
  static QImage LightGray(const QImage& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TQuarvBitmap m_background;
  TQuarvBitmap m_logo;
  // The two pictures composed once over the back colour into one opaque
  // picture, which the painter copies instead of blending: the window
  // repaints the background on every layout change. Placed again when the
  // size changes, and made again only when the centring, which rounds with
  // the size, moves the logo on the background.
  void ComposeShown();
  QImage m_shown;
  QPoint m_shownAt;
  QSize m_shownFor;
  QPoint m_shownLogoOffset;
};

}  // namespace quarv
