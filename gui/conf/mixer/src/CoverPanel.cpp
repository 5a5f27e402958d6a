#include "quarv/CoverPanel.h"

#include <QPainter>

#include "quarv/PalvoPictures.h"
#include "quarv/SkinHooks.h"

namespace quarv {

TCoverPanel::TCoverPanel(QWidget* parent, int position) : QWidget(parent), m_position(position) {
  setObjectName(QStringLiteral("pnlMixerCover"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Black with a white number; the skin's section says the same in every skin.
  QPalette plate = palette();
  plate.setColor(QPalette::Window, Qt::black);
  plate.setColor(QPalette::WindowText, Qt::white);
  setPalette(plate);
  skinseam::Attach(this, QStringLiteral("CONFMIXERCOVER"));
}

void TCoverPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  // The skin's plate, whole and centred at the cell's shape; without it the
  // plain fill stands.
  const TQuarvBitmap& plate = Pictures().Conf().MixerCover().GetBitmap();
  if (!plate.IsEmpty()) {
    const QSizeF fitted = QSizeF(plate.GetGPImage().size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, plate.GetGPImage());
  }
  QFont number = font();
  number.setPointSize(kNumberPointSize);
  painter.setFont(number);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect().adjusted(0, 0, -kNumberRightGap, 0),
                   Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, QString::number(m_position));
}

}  // namespace quarv
