#pragma once

// A GIF89a encoder: Qt's GIF plugin only reads. Pictures of at most 255
// colours keep them exactly; others are dithered (Floyd-Steinberg) onto a
// fixed 6 x 7 x 6 colour cube. Fully transparent pixels share one
// transparent palette entry. Stateless; any thread.

#include <QByteArray>
#include <QImage>

namespace quarv::gif {

// The whole file; empty for a null picture or one larger than GIF allows.
QByteArray Encode(const QImage& image);

}  // namespace quarv::gif
