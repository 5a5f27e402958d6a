/*
 * Creates named pictures on first request and keeps them for reuse, and stretches the two balloon
 * frames over a given rectangle. Pictures() returns the shared instance.
 */
#include "quarv/PalvoPictures.h"

#include <QFileInfo>
#include <QPainter>

#include "quarv/QuarvPaths.h"
#include "quarv/QuarvTranslator.h"

namespace quarv {

// ---- sets ----

TState4Picture& TPictureSet::Get(const char* name, bool singleImage, uint8_t source) {
  const QString key = QString::fromLatin1(name);
  auto it = m_pictures.find(key);
  // singleImage and source count only when a name is first asked for; later calls get the existing
  // picture whatever they pass.
  if (it == m_pictures.end()) {
    auto picture = std::make_unique<TState4Picture>(singleImage);
    picture->SetName(key);
    picture->SetSource(source);
    it = m_pictures.emplace(key, std::move(picture)).first;
  }
  return *it->second;
}

void TPalvoPictures::DrawBalloonLeft(QPainter& painter, const QRectF& rect) {
  App().BalloonLeft().GetBitmap().DrawNineGrid(painter, rect, 32, 13, 17, 51);
}

// Side borders mirror the left balloon's, 17 and 32 instead of 32 and 17.
void TPalvoPictures::DrawBalloonRight(QPainter& painter, const QRectF& rect) {
  App().BalloonRight().GetBitmap().DrawNineGrid(painter, rect, 17, 13, 32, 51);
}

TPalvoPictures& Pictures() {
  static TPalvoPictures pictures;
  return pictures;
}

}  // namespace quarv
