#pragma once

// TPageThumb: one page's thumbnail in the thumbnail column: the page, the
// file of its downloaded picture, whether the download succeeded, and the
// thumbnail once rendered. A different file name empties the thumbnail and
// marks it not made, so it is rendered again.
//
// GUI thread only.

#include <QImage>
#include <QString>

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TPageThumb : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString FileName() const { return m_fileName; }
  void SetFileName(const QString& value);
  int PageID = 0;
  // The picture was downloaded (a failed page shows the error picture).
  bool Success = false;

  // Null while not made, and for a picture that could not be read.
  const QImage& Thumbnail() const { return m_thumbnail; }
  bool IsMade() const { return m_made; }
  void SetThumbnail(const QImage& thumbnail);

 private:
  QString m_fileName;
  QImage m_thumbnail;
  bool m_made = false;
};

}  // namespace quarv
