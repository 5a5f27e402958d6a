#pragma once

#include "quarv/BaseDrawOptions.h"

namespace quarv {

// The draw options of lists and trees that show users: whether a user's
// mobile number follows the name.
class TUserDrawOptions : public TBaseDrawOptions {
 public:
  using TBaseDrawOptions::TBaseDrawOptions;

  bool ShowPhoneNumber() const { return m_showPhoneNumber; }
  void SetShowPhoneNumber(bool value);

 private:
  bool m_showPhoneNumber = false;
};

}  // namespace quarv
