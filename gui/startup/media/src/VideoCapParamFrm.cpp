#include "quarv/VideoCapParamFrm.h"

namespace quarv {

TVideoCapParamForm::TVideoCapParamForm(QWidget* owner) : TBaseDialogForm(owner) {}

TVideoCapParamForm::~TVideoCapParamForm() = default;

void TVideoCapParamForm::Execute(QWidget*, const TFadexVideoDevice&, const QString&, bool, int64_t) {}

void TVideoCapParamForm::CloseOpen() {}

}  // namespace quarv
