#pragma once

// The open dialog: the file must exist.

#include "quarv/QuarvFileDialog.h"

namespace quarv {

class TQuarvOpenDialog : public TQuarvFileDialog {
 protected:
  bool ForSaving() const override { return false; }
};

}  // namespace quarv
