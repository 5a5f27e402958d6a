/*
 * Keeps the list's contact filter and calls Changed only when the value differs.
 */
#include "quarv/FriendUserDrawOptions.h"

namespace quarv {

void TFriendUserDrawOptions::SetContactShowSet(TContactFilterSet value) {
  if (value == m_contactShowSet) return;
  m_contactShowSet = value;
  Changed();
}

}  // namespace quarv
