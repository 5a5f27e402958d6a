#pragma once

// The background of an empty conference window.
//
// GUI thread only.

#include <QImage>
#include <QRgb>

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
};

}  // namespace quarv
