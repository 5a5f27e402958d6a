#pragma once

// The draw options of the page-thumbnail list: small avatars and no large
// selection. The list keeps its hot and active thumbnail itself.
//
// GUI thread only.

#include "quarv/BaseDrawOptions.h"

namespace quarv {

class TWBPageThumbDrawOptions : public TBaseDrawOptions {
 public:
  explicit TWBPageThumbDrawOptions(QWidget* owningControl = nullptr);
};

}  // namespace quarv
