#include "quarv/LoginOptionsFrm.h"

namespace quarv {

TLoginOptionsForm::TLoginOptionsForm(QWidget* owner) : TBaseDialogForm(owner) {}

TLoginOptionsForm::~TLoginOptionsForm() = default;

bool TLoginOptionsForm::Execute(QWidget* owner) {
  auto* form = CreateForm<TLoginOptionsForm>(owner);
  const int result = form->ShowModal();
  delete form;
  return result == mrOk;
}

}  // namespace quarv
