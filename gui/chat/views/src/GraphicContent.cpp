/*
 * Holds a message's picture with the container widget that displays it, and works out the size it
 * should take.
 */
#include "quarv/GraphicContent.h"

#include <cmath>

#include "quarv/ContentImage.h"
#include "quarv/ImageContainer.h"

namespace quarv {

TGraphicContent::TGraphicContent(QWidget* viewport)
    : TBaseRectContent(TContentKind::Graphic), m_container(new TImageContainer(viewport)) {
  m_container->hide();
}

TGraphicContent::~TGraphicContent() { delete m_container.data(); }

void TGraphicContent::SetPicture(TChatPicture picture) {
  m_picture = std::move(picture);
  if (m_container != nullptr) m_container->Image()->SetPicture(m_picture);
}

// AutoResize shrinks but never enlarges: 800x600 in a width of 400 gives 400x300. Without it, the
// fixed size counts only if both sides are positive and the picture is no face.
QSizeF TGraphicContent::SizeFor(double availableWidth) const {
  const QSize natural = m_picture.Size();
  if (!AutoResize) {
    if (IsFace || FixedWidth <= 0 || FixedHeight <= 0) return QSizeF(natural);
    return QSizeF(FixedWidth, FixedHeight);
  }
  if (natural.width() > availableWidth && availableWidth > 0)
    return QSizeF(availableWidth, std::round(availableWidth * natural.height() / natural.width()));
  return QSizeF(natural);
}

}  // namespace quarv
