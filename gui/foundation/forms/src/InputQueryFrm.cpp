/*
 * Asks the user for one line of text in a modal box. InputQuery creates the form, fills it, runs
 * it and hands back the trimmed text; CanApply can refuse a blank entry with a message. The form
 * belongs to the owner's window and may vanish with it while it is shown, which InputQuery has to
 * survive.
 */
#include "quarv/InputQueryFrm.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinHooks.h"

namespace quarv {

TInputQueryForm::TInputQueryForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("InputQueryForm"));
  // Callers give the box its caption (InputQuery).
  setWindowTitle(QStringLiteral("输入"));
  SetBorderStyle(bsDialog);
  resize(360, 130);
  auto* layout = new QVBoxLayout(pnlBkClient);
  lblPrompt = new QLabel(pnlBkClient);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  edtValue = new QLineEdit(pnlBkClient);
  edtValue->setObjectName(QStringLiteral("edtValue"));
  skinseam::Attach(edtValue, QStringLiteral("EDIT"));
  layout->addWidget(lblPrompt);
  layout->addWidget(edtValue);
  layout->addStretch();
}

// Closes the visible input boxes whose parent is the given object; the object is only compared, so
// it may already be partly destroyed.
void TInputQueryForm::OwnerComponentDestroying(QObject* owner) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<TInputQueryForm*>(widget);
    if (form && form->isVisible() && form->parentWidget() == owner) form->Close();
  }
}

bool TInputQueryForm::CanApply() {
  // Blank text, spaces included, is refused only if the caller gave a message for it.
  if (!edtValue->text().trimmed().isEmpty() || EmptyMessage.isEmpty()) return true;
  TQuarvVclfn::ShowInfo(this, EmptyMessage);
  edtValue->setFocus();
  return false;
}

void TInputQueryForm::DoShow() {
  TBaseDialogForm::DoShow();
  // After the base class's own work, so that the edit ends up with the focus.
  edtValue->setFocus();
}

bool TInputQueryForm::InputQuery(QWidget* owner, const QString& caption, const QString& prompt, int maxLength,
                                 const QString& emptyMessage, QString& value) {
  QuarvAssert(owner != nullptr, QStringLiteral("TInputQueryForm.InputQuery: no owner"));
  // Translated before the caller's caption and prompt go in.
  auto* form = CreateForm<TInputQueryForm>(owner->window());
  form->setWindowTitle(caption);
  form->lblPrompt->setText(prompt);
  // Zero or less keeps QLineEdit's own limit. Set before the text, which is then cut to the limit.
  if (maxLength > 0) form->edtValue->setMaxLength(maxLength);
  form->edtValue->setText(value);
  form->EmptyMessage = emptyMessage;
  // Destroying the owner's window during the modal loop deletes the form too; the guard turns null
  // then, and neither reading nor deleting the form is allowed any more.
  const QPointer<TInputQueryForm> self = form;
  const bool ok = form->ShowModal() == mrOk;
  if (!self) return false;
  // The caller's value changes only on OK; a cancelled box leaves it as it was.
  if (ok) value = form->edtValue->text().trimmed();
  delete form;
  return ok;
}

QUARV_REGISTER_FORM_CLASS(TInputQueryForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TInputQueryForm>(owner); });

}  // namespace quarv
