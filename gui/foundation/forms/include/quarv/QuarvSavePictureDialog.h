#pragma once

// The save dialog with the picture kinds preset as the filter.

#include "quarv/QuarvSaveDialog.h"

namespace quarv {

class TQuarvSavePictureDialog : public TQuarvSaveDialog {
 public:
  TQuarvSavePictureDialog();
};

}  // namespace quarv
