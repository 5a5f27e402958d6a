#pragma once

// The open dialog with the picture kinds preset as the filter.

#include "quarv/QuarvOpenDialog.h"

namespace quarv {

class TQuarvOpenPictureDialog : public TQuarvOpenDialog {
 public:
  TQuarvOpenPictureDialog();
};

// The picture kinds as a dialog filter.
QString PictureFilter();

}  // namespace quarv
