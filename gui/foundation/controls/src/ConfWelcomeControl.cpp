/*
 * Paints a start page: a background picture with a greyed avatar over it, both centred, on a plain
 * back colour. The constructor loads the two pictures, and either may stay empty. The first paint
 * after a size change composes them into one image, and other paints only copy that image and fill
 * the area around it.
 */
#include "quarv/ConfWelcomeControl.h"

#include <QCursor>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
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
      // Alpha is kept and only the colour is averaged, then lifted by 20 and capped. For example
      // (10, 20, 30) gives 20 + 20 = 40, and (250, 250, 250) gives 270, cut to 255.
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
  // It fills every pixel itself, so Qt paints nothing under it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (parent) {
    SetAlign(TControlAlign::alClient);
    setVisible(true);
  }
}

void TConfWelcomeControl::ComposeShown() {
  const int w = width();
  const int h = height();
  const QRect background(QPoint((w - m_background.GetWidth()) / 2, (h - m_background.GetHeight()) / 2),
                         QSize(m_background.GetWidth(), m_background.GetHeight()));
  const QRect logo(QPoint((w - m_logo.GetWidth()) / 2, (h - m_logo.GetHeight()) / 2 - kLogoRaise),
                   QSize(m_logo.GetWidth(), m_logo.GetHeight()));
  QRect area;
  if (!m_background.IsEmpty()) area = background;
  if (!m_logo.IsEmpty()) area = area.united(logo);
  // Recorded before the early returns below, so that an empty or reused composition is not worked
  // out again on each paint.
  m_shownFor = size();
  m_shownAt = area.topLeft();
  if (area.isEmpty()) {
    m_shown = QImage();
    return;
  }
  // The composition depends only on where the logo sits on the background.
  const QPoint logoOffset = logo.topLeft() - background.topLeft();
  // Halving odd differences can move the logo by a pixel against the background. With widths 101
  // and 100, a control 200 wide puts them at 49 and 50, one 201 wide puts both at 50.
  if (!m_shown.isNull() && m_shown.size() == area.size() && logoOffset == m_shownLogoOffset) return;
  m_shownLogoOffset = logoOffset;
  m_shown = QImage(area.size(), QImage::Format_RGB32);
  m_shown.fill(QColor::fromRgba(kBackColor));
  QPainter painter(&m_shown);
  painter.translate(-area.topLeft());
  if (!m_background.IsEmpty()) m_background.Draw(painter, background.topLeft());
  if (!m_logo.IsEmpty()) m_logo.Draw(painter, logo.topLeft());
}

void TConfWelcomeControl::paintEvent(QPaintEvent*) {
  if (m_shownFor != size()) ComposeShown();
  QPainter painter(this);
  // With no composed image this rectangle is empty, so the loop fills the whole control.
  const QRect shown(m_shownAt, m_shown.size());
  for (const QRect& part : QRegion(rect()).subtracted(shown))
    painter.fillRect(part, QColor::fromRgba(kBackColor));
  if (!m_shown.isNull()) painter.drawImage(m_shownAt, m_shown);
}

}  // namespace quarv
