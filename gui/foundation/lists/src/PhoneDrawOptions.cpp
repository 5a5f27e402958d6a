/*
 * Adds a gray font to the base drawing options.
 */
#include "quarv/PhoneDrawOptions.h"

namespace quarv {

TPhoneDrawOptions::TPhoneDrawOptions(QWidget* owningControl) : TBaseDrawOptions(owningControl) {
  AssignGrayFont(m_grayFont);
}

}  // namespace quarv
