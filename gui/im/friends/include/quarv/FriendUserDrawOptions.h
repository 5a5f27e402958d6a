#pragma once

// The drawing options of the friend list: the user options plus which users
// the list shows and the group that the group commands act on.
//
// GUI thread only.

#include "quarv/ListUser.h"
#include "quarv/UserDrawOptions.h"

namespace quarv {

class TFriendGroup;

class TFriendUserDrawOptions : public TUserDrawOptions {
 public:
  static constexpr TContactFilterSet kDefaultContactShowSet = cfeShowOfflineContact | cfeShowPhoneFriend;

  using TUserDrawOptions::TUserDrawOptions;

  TContactFilterSet ContactShowSet() const { return m_contactShowSet; }
  // Stores and repaints only when the set differs.
  void SetContactShowSet(TContactFilterSet value);

  // Set by a click on a group row or the menu of the frozen header; null
  // after a click on a user row or on empty space. Not owned.
  TFriendGroup* FocusedGroup = nullptr;

 private:
  TContactFilterSet m_contactShowSet = kDefaultContactShowSet;
};

}  // namespace quarv
