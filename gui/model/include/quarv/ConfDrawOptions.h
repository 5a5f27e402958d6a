#pragma once

#include "quarv/BaseDrawOptions.h"

namespace quarv {

// The draw options of the conference lists: a grey copy of the rows' font
// for the start time and the creator line.
class TConfDrawOptions : public TBaseDrawOptions {
 public:
  explicit TConfDrawOptions(QWidget* owningControl = nullptr);

  TQuarvFont& GrayFont() { return m_grayFont; }

 private:
  TQuarvFont m_grayFont;
};

}  // namespace quarv
