#pragma once

#include "quarv/ListUser.h"
#include "quarv/UserDrawOptions.h"

namespace quarv {

// The draw options of the organisation tree: which users it shows.
class TPubGroupDrawOptions : public TUserDrawOptions {
 public:
  using TUserDrawOptions::TUserDrawOptions;

  TContactFilterSet ContactShowSet() const { return m_contactShowSet; }
  void SetContactShowSet(TContactFilterSet value);

 private:
  TContactFilterSet m_contactShowSet = cfeShowOfflineContact | cfeShowMe;
};

}  // namespace quarv
