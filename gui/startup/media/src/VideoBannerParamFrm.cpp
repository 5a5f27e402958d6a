#include "quarv/VideoBannerParamFrm.h"

namespace quarv {

TVideoBannerParamForm::TVideoBannerParamForm(QWidget* owner) : TBaseDialogForm(owner) {}

TVideoBannerParamForm::~TVideoBannerParamForm() = default;

void TVideoBannerParamForm::Execute(QWidget*, const QString&, const QString&, int, int, bool) {}

}  // namespace quarv
