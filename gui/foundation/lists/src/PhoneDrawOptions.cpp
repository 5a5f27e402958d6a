#include "quarv/PhoneDrawOptions.h"

namespace quarv {

TPhoneDrawOptions::TPhoneDrawOptions(QWidget* owningControl) : TBaseDrawOptions(owningControl) {
  Font().SetColor(static_cast<TColor>(0x808080));
}

}  // namespace quarv
