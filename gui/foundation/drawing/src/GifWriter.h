#pragma once

// A GIF89a encoder on giflib: Qt's GIF plugin only reads. Pictures of at
// most 255 colours keep them exactly; for others giflib's median cut picks
// 255 colours, onto which the picture is dithered (Floyd-Steinberg). Fully
// transparent pixels share one transparent palette entry. Stateless; any
// thread.

#include <QByteArray>
#include <QImage>

namespace quarv::gif {

// The whole file; empty for a null picture or one larger than GIF allows.
QByteArray Encode(const QImage& image);

}  // namespace quarv::gif
