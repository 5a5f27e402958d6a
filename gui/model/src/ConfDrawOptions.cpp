/*
 * Gives the conference rows' draw options their gray font on construction.
 */
#include "quarv/ConfDrawOptions.h"

namespace quarv {

TConfDrawOptions::TConfDrawOptions(QWidget* owningControl) : TBaseDrawOptions(owningControl) {
  AssignGrayFont(m_grayFont);
}

}  // namespace quarv
