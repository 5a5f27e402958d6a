/*
 * Modal dialog for picking one of six numbered camera positions and giving it a name. Execute
 * creates the form, lets Setup fill it, runs it and, on OK, passes the number and the typed text
 * back through its reference arguments; the position list itself is not changed. Choosing another
 * number reloads the name field from that list, so text typed for the previous number is lost.
 */
#include "quarv/CamCtrlPositionFrm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "quarv/FadexMisc.h"

namespace quarv {

TCamCtrlPositionForm::TCamCtrlPositionForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("CamCtrlPositionForm"));
  SetBorderStyle(bsDialog);
  SetButtons(kButtonsOkCancel);
  resize(316, 168);
  lblNum = new QLabel(pnlBkClient);
  lblNum->setObjectName(QStringLiteral("lblNum"));
  cbxNumList = new QComboBox(pnlBkClient);
  cbxNumList->setObjectName(QStringLiteral("cbxNumList"));
  lblNum->setBuddy(cbxNumList);
  lblName = new QLabel(pnlBkClient);
  lblName->setObjectName(QStringLiteral("lblName"));
  edtName = new QLineEdit(pnlBkClient);
  edtName->setObjectName(QStringLiteral("edtName"));
  edtName->setMaxLength(kMaxNameLength);
  lblName->setBuddy(edtName);
  auto* layout = new QFormLayout(pnlBkClient);
  layout->setContentsMargins(16, 16, 16, 8);
  layout->addRow(lblNum, cbxNumList);
  layout->addRow(lblName, edtName);
  setTabOrder(cbxNumList, edtName);
  setTabOrder(edtName, btnOk);
  setTabOrder(btnOk, btnCancel);
  connect(cbxNumList, &QComboBox::currentIndexChanged, this, &TCamCtrlPositionForm::cbxNumListChange);
}

bool TCamCtrlPositionForm::Execute(QWidget* owner, const TFadexCamCtrlPositionList& positions, int& number,
                                   QString& name) {
  TCamCtrlPositionForm* form = CreateForm<TCamCtrlPositionForm>(owner);
  form->Setup(positions);
  form->cbxNumList->setFocus();
  const bool ok = form->ShowModal() == mrOk;
  // After a cancel both output arguments keep the caller's values.
  if (ok) {
    // Combo index 0 stands for position 1, the same shift cbxNumListChange makes.
    number = form->cbxNumList->currentIndex() + 1;
    name = form->edtName->text();
  }
  delete form;
  return ok;
}

void TCamCtrlPositionForm::Translate() {
  setWindowTitle(QStringLiteral("预置摄像头位置"));
  lblNum->setText(QStringLiteral("位编号："));
  lblName->setText(QStringLiteral("位名称："));
  TBaseDialogForm::Translate();
}

void TCamCtrlPositionForm::Setup(const TFadexCamCtrlPositionList& positions) {
  // Keeps the address, not a copy, so the list must outlive the form; Execute deletes the form
  // before it returns.
  m_positions = &positions;
  QStringList lines;
  for (int number = 1; number <= 6; ++number) {
    const TFadexCamCtrlPosition* position = positions.FindByNum(number);
    lines << (position != nullptr && !position->name.isEmpty()
                  ? QStringLiteral("%1 %2").arg(number).arg(position->name)
                  : QString::number(number));
  }
  {
    // clear() and addItems() would emit currentIndexChanged half way through the refill. The
    // signals are held back and the handler is called once below, with the list complete.
    const QSignalBlocker quiet(cbxNumList);
    cbxNumList->clear();
    cbxNumList->addItems(lines);
    cbxNumList->setCurrentIndex(0);
  }
  cbxNumListChange();
}

void TCamCtrlPositionForm::cbxNumListChange() {
  const TFadexCamCtrlPosition* position =
      m_positions != nullptr ? m_positions->FindByNum(cbxNumList->currentIndex() + 1) : nullptr;
  edtName->setText(position != nullptr ? position->name : QString());
}

}  // namespace quarv
