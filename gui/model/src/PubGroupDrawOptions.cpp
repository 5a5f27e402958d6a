/*
 * Stores the contact filter and calls Changed() only when the value differs.
 */
#include "quarv/PubGroupDrawOptions.h"

namespace quarv {

void TPubGroupDrawOptions::SetContactShowSet(TContactFilterSet value) {
  if (m_contactShowSet == value) return;
  m_contactShowSet = value;
  Changed();
}

}  // namespace quarv
