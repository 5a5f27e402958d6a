/*
 * Ties a page's file to its rendered picture; the made flag tells a finished attempt from a
 * pending one.
 */
#include "quarv/PageThumb.h"

namespace quarv {

const TClassInfo& TPageThumb::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TPageThumb>(QStringLiteral("TPageThumb"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("FileName"), &TPageThumb::FileName, &TPageThumb::SetFileName)
          .Field(QStringLiteral("PageID"), &TPageThumb::PageID)
          .Field(QStringLiteral("Success"), &TPageThumb::Success)
          .Build();
  return info;
}

void TPageThumb::SetFileName(const QString& value) {
  // The same name again keeps the picture.
  if (value == m_fileName) return;
  m_fileName = value;
  m_thumbnail = QImage();
  m_made = false;
}

void TPageThumb::SetThumbnail(const QImage& thumbnail) {
  m_thumbnail = thumbnail;
  // Set for a null picture too, so an unreadable file is tried once.
  m_made = true;
}

}  // namespace quarv
