/*
 * Shows a small modal dialog with a web address that no browser opened, so that the user can copy
 * it. Execute covers its whole life: it creates the form, fills in the address, waits in ShowModal
 * and deletes the form. The texts come from Translate rather than the constructor; the base class
 * calls it at the latest when ShowModal starts.
 */
#include "quarv/AddressNotOpenedFrm.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPointer>

#include "quarv/FormClassRegistry.h"
#include "quarv/SkinHooks.h"

namespace quarv {

TAddressNotOpenedForm::TAddressNotOpenedForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("AddressNotOpenedForm"));
  SetBorderStyle(bsDialog);
  SetButtons(kButtonsOk);
  lblPrompt = new QLabel(pnlBkClient);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  lblPrompt->setWordWrap(true);
  edtAddress = new QLineEdit(pnlBkClient);
  edtAddress->setObjectName(QStringLiteral("edtAddress"));
  edtAddress->setReadOnly(true);
  skinseam::Attach(edtAddress, QStringLiteral("EDIT"));
  btnCopy = new QPushButton(pnlBkClient);
  btnCopy->setObjectName(QStringLiteral("btnCopy"));
  // Keeps Enter on the default OK button even while this button has the focus.
  btnCopy->setAutoDefault(false);
  connect(btnCopy, &QPushButton::clicked, this, &TAddressNotOpenedForm::CopyAddress);
  auto* layout = new QGridLayout(pnlBkClient);
  layout->addWidget(lblPrompt, 0, 0, 1, 2);
  layout->addWidget(edtAddress, 1, 0);
  layout->addWidget(btnCopy, 1, 1);
  layout->setRowStretch(2, 1);
  resize(kWidth, kHeight);
}

void TAddressNotOpenedForm::Translate() {
  setWindowTitle(QStringLiteral("无法打开网页"));
  lblPrompt->setText(QStringLiteral("没有浏览器打开这个地址。请复制它，在浏览器中打开："));
  btnCopy->setText(QStringLiteral("复制"));
  edtAddress->setAccessibleName(QStringLiteral("网页地址"));
  ResCopied.SetText(QStringLiteral("已复制"));
  TBaseDialogForm::Translate();
}

void TAddressNotOpenedForm::SetAddress(const QString& address) {
  edtAddress->setText(address);
  // setText leaves the cursor at the end, which would show the tail of a long address.
  edtAddress->setCursorPosition(0);
  edtAddress->setToolTip(address);
}

void TAddressNotOpenedForm::CopyAddress() {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(edtAddress->text());
  btnCopy->setText(ResCopied.Text());
}

void TAddressNotOpenedForm::Execute(QWidget* owner, const QString& address) {
  auto* form = CreateForm<TAddressNotOpenedForm>(owner != nullptr ? owner->window() : nullptr);
  form->SetAddress(address);
  // The form may be gone when ShowModal returns; deleting a null guard does nothing. Otherwise
  // this delete comes before the deleteLater that ShowModal asks for on caFree, and Qt drops the
  // pending request with the object.
  const QPointer<TAddressNotOpenedForm> guard(form);
  form->ShowModal();
  delete guard.data();
}

QUARV_REGISTER_FORM_CLASS(TAddressNotOpenedForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TAddressNotOpenedForm>(owner);
});

}  // namespace quarv
