/*
 * Loads the agreement once, in the constructor, into a read-only text box that fills the dialog
 * above its OK button. Execute, which the about box calls for its licence link, creates the form,
 * runs it modally and frees it.
 */
#include "quarv/LicenseFrm.h"

#include <QPointer>
#include <QVBoxLayout>

#include "LinkLabel.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvTranslator.h"

namespace quarv {

TLicenseForm::TLicenseForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("LicenseForm"));
  setWindowTitle(QStringLiteral("软件许可及服务协议"));
  SetButtons(kButtonsOk);
  SetBorderStyle(bsDialog);
  memLicense = new QPlainTextEdit(pnlBkClient);
  memLicense->setObjectName(QStringLiteral("memLicense"));
  memLicense->setReadOnly(true);
  memLicense->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(kClientBorder, kClientBorder, kClientBorder, kClientBorder);
  layout->addWidget(memLicense);
  // The agreement is the operator's: only a file of the language folder.
  memLicense->setPlainText(
      ReadShownTextFile(paths::ResolveCaseInsensitive(GetLanguageDir(), QStringLiteral("License.txt"))));
  resize(kClientWidth, kClientHeight + kBarHeight);
}

void TLicenseForm::Translate() {
  TBaseDialogForm::Translate();
  // Taken after the base class has translated the form, so that both accessible names match the
  // title it leaves.
  setAccessibleName(windowTitle());
  memLicense->setAccessibleName(windowTitle());
}

void TLicenseForm::Execute(QWidget* owner) {
  auto* form = CreateForm<TLicenseForm>(owner);
  // Becomes null if the form is destroyed while ShowModal runs, and the delete below then does
  // nothing.
  const QPointer<TLicenseForm> guard(form);
  form->ShowModal();
  delete guard.data();
}

QUARV_REGISTER_FORM_CLASS(TLicenseForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TLicenseForm>(owner); });

}  // namespace quarv
