#include "quarv/AboutFrm.h"

namespace quarv {

void TAboutForm::Execute(QWidget*) {}

}  // namespace quarv
