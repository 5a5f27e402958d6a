/*
 * Draws an avatar as a clickable button: SetPicture stores the image and schedules a repaint, and
 * paintEvent leaves the button blank while that image is null.
 */
#include "quarv/ReminderAvatarButton.h"

#include <QPainter>

#include "quarv/PalvoUtils.h"

namespace quarv {

TReminderAvatarButton::TReminderAvatarButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
}

void TReminderAvatarButton::SetPicture(const QImage& picture) {
  m_picture = picture;
  update();
}

void TReminderAvatarButton::paintEvent(QPaintEvent*) {
  if (m_picture.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  TPalvofn::DrawAvatarOnCanvas(m_picture, QImage(), true, kMargin, rect(), painter);
}

}  // namespace quarv
