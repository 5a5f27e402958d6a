/*
 * Replaces a picture's graphic with a copy of the given one, or with none for null.
 */
#include "quarv/Picture.h"

namespace quarv {

void TPicture::Assign(const TGraphic* graphic) {
  m_graphic = graphic ? std::make_unique<TGraphic>(*graphic) : nullptr;
}

}  // namespace quarv
