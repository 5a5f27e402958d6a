#pragma once

// The save dialog: it asks before overwriting.

#include "quarv/QuarvFileDialog.h"

namespace quarv {

class TQuarvSaveDialog : public TQuarvFileDialog {
 protected:
  bool ForSaving() const override { return true; }
};

}  // namespace quarv
