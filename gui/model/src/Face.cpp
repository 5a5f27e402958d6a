/*
 * Loads a face's picture from a folder, flattens it to a bitmap on request and encodes the face as
 * a text token. The file name must be set before LoadPicture, and GetBitmap has nothing to draw
 * until loading has succeeded.
 */
#include "quarv/Face.h"

#include <QPainter>

#include "quarv/Graphic.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvPicfn.h"
#include "quarv/QuarvStrfn.h"

namespace quarv {

const TClassInfo& TFace::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFace>(QStringLiteral("TFace"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("FileName"), &TFace::FileName, &TFace::SetFileName)
          .Field(QStringLiteral("ShortCut"), &TFace::ShortCut)
          .Field(QStringLiteral("SysFace"), &TFace::SysFace)
          .Build();
  return info;
}

TFace::TFace() = default;
TFace::~TFace() = default;

void TFace::SetFileName(const QString& value) {
  // Keeps what follows the last slash of either kind. Without one, both searches give -1, and the
  // whole name is kept from position 0.
  const qsizetype cut = std::max(value.lastIndexOf(QLatin1Char('/')), value.lastIndexOf(QLatin1Char('\\')));
  m_fileName = value.mid(cut + 1);
}

// The new GUID makes each token different, even for the same face.
QString TFace::GetToken() const {
  const QString text = m_fileName + QStringLiteral("\r\n") + ShortCut + QStringLiteral("\r\n") +
                       TQuarvStrfn::NewGuidNoBraces() + QStringLiteral("\r\n");
  return QStringLiteral("TFace") + QString::fromLatin1(text.toUtf8().toBase64());
}

bool TFace::LoadPicture(const QString& folder) {
  // Dropped first, so a failed load doesn't leave the previous picture behind.
  m_picture.reset();
  m_bitmap = QImage();
  if (m_fileName.isEmpty()) return false;
  QString dir = folder;
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  m_picture = TQuarvPicfn::LoadGraphicFile(paths::ResolveCaseInsensitive(dir, m_fileName));
  if (!m_picture || m_picture->IsEmpty()) {
    m_picture.reset();
    return false;
  }
  m_folder = dir;
  return true;
}

const QImage& TFace::GetBitmap() {
  if (m_bitmap.isNull() && m_picture && !m_picture->IsEmpty()) {
    m_bitmap = QImage(m_picture->Width(), m_picture->Height(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, which would show through transparent parts of the
    // picture.
    m_bitmap.fill(Qt::transparent);
    QPainter g(&m_bitmap);
    g.drawImage(0, 0, m_picture->Image());
  }
  return m_bitmap;
}

}  // namespace quarv
