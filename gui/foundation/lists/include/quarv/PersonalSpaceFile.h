#pragma once

// A file of my personal space on the server, with its check mark. The row
// is painted by the data model's painter in the services object (without
// one the check box, the name and the size are written).
//
// GUI thread only.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>

#include "quarv/DrawObject.h"
#include "quarv/PersonalSpaceFileDrawOptions.h"

namespace quarv {

class TPersonalSpaceFile : public TDrawObject {
 public:
  // An empty keyword matches every file; else the name contains it, case ignored.
  bool MatchKeyword(const QString& keyword) const;
  void Draw(QPainter& g, TPersonalSpaceFileDrawOptions& options, const QRect& rect, bool hot,
            int nameColWidth, int sizeColWidth, const QImage& checkBox) const;

  QString FileName;  // may carry a server path
  int64_t FileSize = 0;
  bool Checked = false;
};

}  // namespace quarv
