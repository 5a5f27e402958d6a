/*
 * Edits one status entry, a kind and a description, in a modal dialog. Each row of the drop-down
 * carries its status number as item data, so SelectStatus and SelectedStatus work with the number
 * and not with the row. FillStatusKinds builds the rows in the constructor and again on Translate.
 * Execute loads the caller's values, runs the form and writes them back only on OK.
 */
#include "quarv/EditUserStatusFrm.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "quarv/ConfigClasses.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/IconsForm.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/MyConfig.h"
#include "quarv/SkinObject.h"

namespace quarv {

TEditUserStatusForm::TEditUserStatusForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("EditUserStatusForm"));
  SetBorderStyle(bsDialog);
  resize(330, 190 + kBarHeight);

  lblStatus = new QLabel(pnlBkClient);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  cbxStatus = new QComboBox(pnlBkClient);
  cbxStatus->setObjectName(QStringLiteral("cbxStatus"));
  lblStatus->setBuddy(cbxStatus);
  lblDesc = new QLabel(pnlBkClient);
  lblDesc->setObjectName(QStringLiteral("lblDesc"));
  memDesc = new TLimitLengthDemo(pnlBkClient);
  memDesc->setObjectName(QStringLiteral("memDesc"));
  memDesc->SetLengthUnit(2);
  memDesc->SetMaxLength(kMaxDescLength);
  memDesc->setTabChangesFocus(true);
  lblDesc->setBuddy(memDesc);

  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(14, 12, 14, 8);
  layout->addWidget(lblStatus);
  layout->addWidget(cbxStatus);
  layout->addSpacing(6);
  layout->addWidget(lblDesc);
  layout->addWidget(memDesc, 1);
  setTabOrder(cbxStatus, memDesc);
  FillStatusKinds();
  cbxStatus->setFocus();
}

TEditUserStatusForm::~TEditUserStatusForm() = default;

void TEditUserStatusForm::FillStatusKinds() {
  // The kinds are the system entries of the stored list (a fresh list holds
  // the same five when no user is logged in).
  TUserStatusList fallback;
  const TUserStatusList& list =
      CurrentMyConfig() != nullptr ? CurrentMyConfig()->UserStatusInfo().UserStatusList() : fallback;
  // Read before the rows are cleared, so that a refill keeps the user's choice. On the first fill
  // the box is empty and this gives online.
  const int selected = SelectedStatus();
  cbxStatus->clear();
  for (int i = 0; i < list.GetCount(); ++i) {
    const TUserStatus* entry = list.GetItem(i);
    // The user's own entries are left out, since they are texts under one of these kinds and not
    // kinds themselves.
    if (entry->StatusType != ostSystem) continue;
    cbxStatus->addItem(IconsForm().pilMenus18X18.GetIcon(static_cast<int>(entry->Status)),
                       entry->GetDisplayText(), static_cast<int>(entry->Status));
  }
  SelectStatus(selected);
}

void TEditUserStatusForm::Translate() {
  setWindowTitle(QStringLiteral("添加状态信息"));
  lblStatus->setText(QStringLiteral("选择状态类别:"));
  lblDesc->setText(QStringLiteral("文字内容(50字以内):"));
  memDesc->setAccessibleName(QStringLiteral("状态信息"));
  TBaseDialogForm::Translate();
  // The rows hold copies of the display texts, so they are built again to follow the language.
  FillStatusKinds();
}

int TEditUserStatusForm::SelectedStatus() const {
  const int index = cbxStatus->currentIndex();
  return index < 0 ? static_cast<int>(usOnline) : cbxStatus->itemData(index).toInt();
}

void TEditUserStatusForm::SelectStatus(int status) {
  // A status without a row gives -1 from findData, which clears the selection; SelectedStatus then
  // answers online.
  cbxStatus->setCurrentIndex(cbxStatus->findData(status));
}

bool TEditUserStatusForm::CanApply() {
  // A description of spaces alone counts as empty, because Execute trims the text it returns.
  if (memDesc->toPlainText().trimmed().isEmpty()) {
    SkinObject().ShowInfo(this, ResStatusDescCannotBeEmpty.Text());
    memDesc->setFocus();
    return false;
  }
  return TBaseDialogForm::CanApply();
}

bool TEditUserStatusForm::Execute(QWidget* owner, const QString& caption, int& status, QString& text) {
  auto* form = CreateForm<TEditUserStatusForm>(owner);
  // Set on the finished form, since Translate puts the add caption in the title; a Translate while
  // the dialog is open would do so again.
  form->setWindowTitle(caption);
  form->SelectStatus(status);
  form->memDesc->setPlainText(text);
  form->memDesc->CutToLimit();
  const bool ok = form->ShowModal() == mrOk;
  // On any other result status and text keep the values the caller passed in.
  if (ok) {
    status = form->SelectedStatus();
    text = form->memDesc->toPlainText().trimmed();
  }
  delete form;
  return ok;
}

QUARV_REGISTER_FORM_CLASS(TEditUserStatusForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TEditUserStatusForm>(owner); });

}  // namespace quarv
