/*
 * Stores the phone number flag; setting the same value skips Changed.
 */
#include "quarv/UserDrawOptions.h"

namespace quarv {

void TUserDrawOptions::SetShowPhoneNumber(bool value) {
  if (m_showPhoneNumber == value) return;
  m_showPhoneNumber = value;
  Changed();
}

}  // namespace quarv
