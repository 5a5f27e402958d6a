#pragma once

// One installed skin: its folder's name and its preview picture.
//
// GUI thread only.

#include <QImage>
#include <QString>

namespace quarv {

class TSkinPath {
 public:
  QString PathName;
  // Empty when the preview could not be read.
  QImage Graphic;
};

}  // namespace quarv
