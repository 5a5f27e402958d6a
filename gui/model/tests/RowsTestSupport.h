#pragma once

// Rows of the model objects painted offscreen into a white picture with a
// fixed font (DejaVu Sans, blue), and probes of the picture: where the ink
// of a kind lies. The shipped data of the build folder supplies the real
// pictures (avatars, arrows, icons, action buttons).

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <functional>

#include "ModelFixture.h"
#include "quarv/BaseDrawOptions.h"
#include "quarv/QuarvBitmapList.h"
#include "quarv/RowPainters.h"

namespace quarv::modeltest {

using TInk = std::function<bool(QRgb)>;

// Anti-aliased blue text of the fixed font.
inline bool BlueInk(QRgb p) { return qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 60; }
// The grey of the secondary texts (anti-aliased on white).
inline bool GreyInk(QRgb p) {
  return qAbs(qRed(p) - qGreen(p)) < 6 && qAbs(qGreen(p) - qBlue(p)) < 6 && qRed(p) < 200;
}
inline bool GreenInk(QRgb p) { return p == 0xFF00C000u; }
inline bool RedInk(QRgb p) { return p == 0xFFE00000u; }
inline bool MagentaInk(QRgb p) { return p == 0xFFFF00FFu; }
// Any pixel with a hue (the shipped avatars are bluish grey).
inline bool ColouredInk(QRgb p) { return qAbs(qBlue(p) - qRed(p)) > 12; }
inline bool AnyInk(QRgb p) { return p != 0xFFFFFFFFu; }

// The bounding box of the matching pixels inside the area; empty when none.
inline QRect InkBounds(const QImage& image, const QRect& area, const TInk& ink) {
  QRect box;
  const QRect in = area.intersected(image.rect());
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x)
      if (ink(image.pixel(x, y))) box = box.united(QRect(x, y, 1, 1));
  return box;
}

inline QImage WhiteCanvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::white);
  return image;
}

// Pictures of two halves: green (normal) left, red (hot) right.
inline std::unique_ptr<TQuarvBitmapList> TwoColourButtons(int width = 20, int height = 10) {
  auto list = New<TQuarvBitmapList>();
  for (int i = 0; i < TBaseAvatarObject::kButtonCount; ++i) {
    QImage picture(width, height, QImage::Format_ARGB32);
    QPainter g(&picture);
    g.fillRect(0, 0, width / 2, height, QColor::fromRgba(0xFF00C000u));
    g.fillRect(width / 2, 0, width - width / 2, height, QColor::fromRgba(0xFFE00000u));
    g.end();
    auto bitmap = New<TQuarvBitmap>();
    bitmap->LoadFromGPImage(picture);
    list->Add(std::move(bitmap));
  }
  return list;
}

class RowsTest : public ModelTest {
 protected:
  RowsTest() {
    // The real pictures: the build folder's shipped data.
    paths::SetShippedDataDir(qEnvironmentVariable("PALVO_BIN_DIR"));
    TRowPainters::Install(*m_services);
  }

  // The fixed font of the probes, in blue, on the options (and their grey copy).
  static void UseTestFont(TBaseDrawOptions& options) {
    options.Font().SetName(QStringLiteral("DejaVu Sans"));
    options.Font().SetSize(9);
    options.Font().SetColor(static_cast<TColor>(0xFF0000));  // blue, as 0x00BBGGRR
  }

  static void SaveScreenshot(const QImage& image, const QString& name) {
    const QString dir =
        QFileInfo(qEnvironmentVariable("PALVO_BIN_DIR") + QStringLiteral("/..")).canonicalFilePath() +
        QStringLiteral("/screenshots/GuiModel");
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name)) << name.toStdString();
  }
};

}  // namespace quarv::modeltest
