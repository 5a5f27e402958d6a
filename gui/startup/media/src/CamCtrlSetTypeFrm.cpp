/*
 * Lets the user choose the type and the port of a camera's control, and closes with OK only once
 * the change is confirmed. CanApply sends the command and refuses to close for the moment; the
 * result arrives over the message bus in OnSetTypeResult, which presses OK again on success. An
 * unchanged choice closes without a command.
 */
#include "quarv/CamCtrlSetTypeFrm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

#include "quarv/CmdSenders.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SkinObject.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

TCamCtrlSetTypeForm::TCamCtrlSetTypeForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("CamCtrlSetTypeForm"));
  SetBorderStyle(bsDialog);
  resize(320, 160);
  lblCamType = new QLabel(pnlBkClient);
  lblCamType->setObjectName(QStringLiteral("lblCamType"));
  cbxCamType = new QComboBox(pnlBkClient);
  cbxCamType->setObjectName(QStringLiteral("cbxCamType"));
  lblCamType->setBuddy(cbxCamType);
  lblCamComm = new QLabel(pnlBkClient);
  lblCamComm->setObjectName(QStringLiteral("lblCamComm"));
  cbxCamComm = new QComboBox(pnlBkClient);
  cbxCamComm->setObjectName(QStringLiteral("cbxCamComm"));
  lblCamComm->setBuddy(cbxCamComm);
  auto* layout = new QFormLayout(pnlBkClient);
  layout->setContentsMargins(16, 16, 16, 8);
  layout->addRow(lblCamType, cbxCamType);
  layout->addRow(lblCamComm, cbxCamComm);
  setTabOrder(cbxCamType, cbxCamComm);
  setTabOrder(cbxCamComm, btnOk);
  setTabOrder(btnOk, btnCancel);
  WindowCtx().Bus().AddListener(this, &TCamCtrlSetTypeForm::OnSetTypeResult);
}

TCamCtrlSetTypeForm::~TCamCtrlSetTypeForm() { WindowCtx().Bus().RemoveListener(this); }

// The two indexes are input and output: they preselect the lists and are overwritten only on OK,
// so a cancel leaves the caller's values alone.
bool TCamCtrlSetTypeForm::Execute(QWidget* owner, const QString& caption, int& portIndex, int& camTypeIndex,
                                  const QString& deviceId) {
  TCamCtrlSetTypeForm* form = CreateForm<TCamCtrlSetTypeForm>(owner);
  form->Setup(deviceId, portIndex, camTypeIndex);
  form->setWindowTitle(caption);
  form->cbxCamType->setFocus();
  const bool ok = form->ShowModal() == mrOk;
  if (ok) {
    // The choice has to be read before the form is deleted, as the lists belong to it.
    portIndex = form->cbxCamComm->currentIndex();
    camTypeIndex = form->cbxCamType->currentIndex();
  }
  delete form;
  return ok;
}

// Keeps the indexes as passed, for the comparison in CanApply, but shows one outside its list as
// no selection. The range test needs filled lists, which is the work of Translate.
void TCamCtrlSetTypeForm::Setup(const QString& deviceId, int portIndex, int camTypeIndex) {
  m_deviceId = deviceId;
  m_portIndex = portIndex;
  m_camTypeIndex = camTypeIndex;
  cbxCamType->setCurrentIndex(camTypeIndex >= 0 && camTypeIndex < cbxCamType->count() ? camTypeIndex : -1);
  cbxCamComm->setCurrentIndex(portIndex >= 0 && portIndex < cbxCamComm->count() ? portIndex : -1);
}

void TCamCtrlSetTypeForm::Translate() {
  setWindowTitle(QStringLiteral("摄像头控制设置"));
  lblCamType->setText(QStringLiteral("设备类型："));
  lblCamComm->setText(QStringLiteral("端口："));
  TBaseDialogForm::Translate();
  // CanApply sends list positions as the type and port, so the order of the entries is part of the
  // command.
  Translator().TranslateComboBox(cbxCamType, QuarvEnumInfo(TCamTypeEnum{}));
  Translator().TranslateComboBox(cbxCamComm, QuarvEnumInfo(TCamCommEnum{}));
}

// Called for the first OK and again after the confirmation. Opened with type 1 and port 0 and left
// so, it agrees at once; with port 2 chosen it sends the command, returns false and waits.
bool TCamCtrlSetTypeForm::CanApply() {
  if (m_confirmed) return true;
  if (m_waiting) return false;
  const int camType = cbxCamType->currentIndex();
  const int port = cbxCamComm->currentIndex();
  if (camType == m_camTypeIndex && port == m_portIndex) return true;
  // Nothing chosen in a list: nothing valid to send.
  if (camType < 0 || port < 0) return false;
  WindowCtx().CmdSenders().Video().CamCtrlSetType(m_deviceId, camType, port);
  m_waiting = true;
  btnOk->setEnabled(false);
  return false;
}

void TCamCtrlSetTypeForm::OnSetTypeResult(TVideoCamCtrlSetTypeResultMsg& msg) {
  // Results also arrive when this dialog has asked for nothing; those are ignored.
  if (!m_waiting) return;
  m_waiting = false;
  btnOk->setEnabled(true);
  switch (msg.SetResult) {
    case 0:
      // The flag must be set before the click, or CanApply would send the command again instead of
      // letting the dialog close.
      m_confirmed = true;
      btnOkClick();
      return;
    case 1:
      SkinObject().ShowInfo(this, AppStr().CommMaybeUsed);
      break;
    case 2:
      SkinObject().ShowInfo(this, AppStr().OpenCamCtrlFailure);
      break;
    default:
      break;
  }
}

QUARV_REGISTER_FORM_CLASS(TCamCtrlSetTypeForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TCamCtrlSetTypeForm>(owner); });

}  // namespace quarv
