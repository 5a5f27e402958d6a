/*
 * Puts the file transfer options page into a dialog of its own, so that these settings can be
 * edited apart from the options dialog. The constructor creates the page and loads it; OK runs
 * CanApply, which checks the page, stores its values and saves the configuration.
 */
#include "quarv/FileTransSettingsFrm.h"

#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/SysOptionsFileTransFram.h"

namespace quarv {

TFileTransSettingsForm::TFileTransSettingsForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("FileTransSettingsForm"));
  resize(517, 413);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, 0);
  m_page = CreateFrame<TSysOptionsFileTransFrame>(pnlBkClient);
  layout->addWidget(m_page);
  m_page->LoadOptions();
}

TFileTransSettingsForm::~TFileTransSettingsForm() = default;

TFileTransSettingsForm* TFileTransSettingsForm::ShowSettings() {
  auto* form = ShowModeless<TFileTransSettingsForm>(true, false);
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

void TFileTransSettingsForm::Translate() {
  setWindowTitle(QStringLiteral("文件传输"));
  TBaseDialogForm::Translate();
}

// OK of this dialog (Apply is hidden): validate, store and write at once.
bool TFileTransSettingsForm::CanApply() {
  // A failed check returns before anything is stored, so the settings are taken over as a whole or
  // not at all.
  if (!m_page->CheckOptionsAndShow(this)) return false;
  m_page->SaveOptions();
  // Without a current configuration there is nothing to write, and the dialog still accepts.
  if (TMyConfig* config = CurrentMyConfig()) config->Save();
  return true;
}

QUARV_REGISTER_FORM_CLASS(TFileTransSettingsForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TFileTransSettingsForm>(owner);
});

}  // namespace quarv
