/*
 * Shows the update notes in a modeless dialog whose OK runs the setup file and whose Cancel
 * declines that version. ShowNotes refills the visible dialog or makes a new one, and stores the
 * setup path that both buttons use later. Escape closes the dialog with nothing recorded, so the
 * same version can be offered again.
 */
#include "quarv/UpdateInfoFrm.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "LinkLabel.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/UpdateReminderFrm.h"

namespace quarv {

TUpdateInfoForm::TUpdateInfoForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("UpdateInfoForm"));
  setWindowTitle(QStringLiteral("更新说明"));
  memInfo = new QPlainTextEdit(pnlBkClient);
  memInfo->setObjectName(QStringLiteral("memInfo"));
  memInfo->setReadOnly(true);
  memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(kClientBorder, kClientBorder, kClientBorder, kClientBorder);
  layout->addWidget(memInfo);
  // The buttons act here: OK upgrades, Cancel declines.
  disconnect(btnOk, nullptr, this, nullptr);
  disconnect(btnCancel, nullptr, this, nullptr);
  connect(btnOk, &QPushButton::clicked, this, &TUpdateInfoForm::UpdateClick);
  connect(btnCancel, &QPushButton::clicked, this, &TUpdateInfoForm::LaterClick);
  resize(kClientWidth, kClientHeight + kBarHeight);
}

void TUpdateInfoForm::Translate() {
  TBaseDialogForm::Translate();
  btnOk->setText(ResImmediatelyUpdate.Text());
  btnCancel->setText(ResLaterUpdate.Text());
  setAccessibleName(windowTitle());
  memInfo->setAccessibleName(windowTitle());
}

TUpdateInfoForm* TUpdateInfoForm::Find() {
  // A closed dialog is only waiting to be freed: never reused.
  auto* form = TQuarvVclfn::FindForm<TUpdateInfoForm>();
  return form != nullptr && form->isVisible() ? form : nullptr;
}

TUpdateInfoForm* TUpdateInfoForm::ShowNotes(const QString& setupFile, const QString& infoFile) {
  TUpdateInfoForm* form = Find();
  if (form == nullptr) form = ShowModeless<TUpdateInfoForm>(false, false);
  // The text and the path are replaced together, also on a dialog that is already open, so the
  // buttons act on the setup file that came with the notes.
  form->memInfo->setPlainText(ReadShownTextFile(infoFile));
  form->m_setupFile = setupFile;
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

void TUpdateInfoForm::UpdateClick() {
  // A local copy keeps the path usable after close(), whatever becomes of the form.
  const QString setupFile = m_setupFile;
  close();
  // Tells where the file is; the client keeps running.
  TPalvofn::RunSetup(nullptr, setupFile);
}

void TUpdateInfoForm::LaterClick() {
  // Goes through the reminder's Decline, so a refusal here and one in the reminder land in the
  // same list.
  TUpdateReminderForm::Decline(m_setupFile);
  close();
}

void TUpdateInfoForm::keyPressEvent(QKeyEvent* event) {
  // Escape closes without declining.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  // Escape with a modifier, such as Shift+Escape, also ends up here.
  TBaseDialogForm::keyPressEvent(event);
}

QUARV_REGISTER_FORM_CLASS(TUpdateInfoForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TUpdateInfoForm>(owner); });

}  // namespace quarv
