#include "quarv/ConfWelcomeControl.h"

#include <QCursor>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>

#include "quarv/IconsForm.h"
#include "quarv/PalvoPictures.h"

namespace quarv {

QImage TConfWelcomeControl::LightGray(const QImage& image) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const int v = std::min((qRed(row[x]) + qGreen(row[x]) + qBlue(row[x])) / 3 + 20, 255);
      row[x] = qRgba(v, v, v, qAlpha(row[x]));
    }
  }
  return out;
}

TConfWelcomeControl::TConfWelcomeControl(QWidget* parent) : TAlignedWidget(parent) {
  const QString file = GetLocalizedImageFile(QStringLiteral("Conf/MainBg.png"));
  if (!file.isEmpty() && QFileInfo(file).isFile()) {
    try {
      m_background.LoadFromFile(file);
    } catch (const std::exception&) {
      m_background.Clear();
    }
  }
  const TQuarvBitmap& avatar = IconsForm().GetDefaultAvatar();
  if (!avatar.IsEmpty()) m_logo.LoadFromGPImage(LightGray(avatar.GetGPImage()));
  if (parent) {
    SetAlign(TControlAlign::alClient);
    setVisible(true);
  }
}

void TConfWelcomeControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kBackColor));
  const int w = width();
  const int h = height();
  if (!m_background.IsEmpty()) {
    m_background.Draw(painter,
                      QPointF((w - m_background.GetWidth()) / 2, (h - m_background.GetHeight()) / 2));
  }
  if (!m_logo.IsEmpty()) {
    m_logo.Draw(painter, QPointF((w - m_logo.GetWidth()) / 2, (h - m_logo.GetHeight()) / 2 - kLogoRaise));
  }
}

}  // namespace quarv
