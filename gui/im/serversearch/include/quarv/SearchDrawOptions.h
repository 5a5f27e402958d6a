#pragma once

// The draw options of the find window's result grids: big avatars, no
// flashing, and whether an empty grid says that nothing matched (not while
// a random search is under way). Crowd options so that a crowd's number can
// follow its name.
//
// GUI thread only.

#include "quarv/CrowdDrawOptions.h"

namespace quarv {

class TSearchDrawOptions : public TCrowdDrawOptions {
 public:
  explicit TSearchDrawOptions(QWidget* owningControl = nullptr) : TCrowdDrawOptions(owningControl) {
    SetAvatarSize(aseBig);
    CanFlashShow = false;
  }

  bool ShowNoResult = true;
};

}  // namespace quarv
