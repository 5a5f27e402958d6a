/*
 * Shows who may join a crowd and how its messages are received. LoadOptions copies the crowd's
 * values into the controls with m_loading set, so that filling them does not count as a click. A
 * member's click goes through SettingClicked straight to SaveOptions, while the creator's changes
 * wait in the controls until the pages are saved. IsModified compares the controls with the crowd,
 * and SaveOptions writes only when it finds a difference.
 */
#include "quarv/CrowdInfoSettingsFram.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdSender.h"
#include "quarv/PalvoConsts.h"
#include "quarv/UIQMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

TCrowdInfoSettingsFrame::TCrowdInfoSettingsFrame(QWidget* owner) : TBaseCrowdInfoFrame(owner) {
  setObjectName(QStringLiteral("CrowdInfoSettingsFrame"));
  rgNeedAuth = new QGroupBox(pnlFrameClient);
  rgNeedAuth->setObjectName(QStringLiteral("rgNeedAuth"));
  rbAllowAll = new QRadioButton(rgNeedAuth);
  rbAllowAll->setObjectName(QStringLiteral("rbAllowAll"));
  rbNeedCheck = new QRadioButton(rgNeedAuth);
  rbNeedCheck->setObjectName(QStringLiteral("rbNeedCheck"));
  rbDisallowAll = new QRadioButton(rgNeedAuth);
  rbDisallowAll->setObjectName(QStringLiteral("rbDisallowAll"));
  grpNeedAuth = new QButtonGroup(this);
  // The enum values serve as button IDs, so checkedId can be cast straight back to TAuthTypeEnum.
  grpNeedAuth->addButton(rbAllowAll, ateAllowAll);
  grpNeedAuth->addButton(rbNeedCheck, ateNeedCheck);
  grpNeedAuth->addButton(rbDisallowAll, ateDisallowAll);
  auto* auth = new QVBoxLayout(rgNeedAuth);
  auth->addWidget(rbAllowAll);
  auth->addWidget(rbNeedCheck);
  auth->addWidget(rbDisallowAll);

  gbxMsgSetting = new QGroupBox(pnlFrameClient);
  gbxMsgSetting->setObjectName(QStringLiteral("gbxMsgSetting"));
  // These two radio buttons share a parent, which is enough for Qt to make them exclusive without
  // a button group.
  rbRecvMsg = new QRadioButton(gbxMsgSetting);
  rbRecvMsg->setObjectName(QStringLiteral("rbRecvMsg"));
  rbSkipMsg = new QRadioButton(gbxMsgSetting);
  rbSkipMsg->setObjectName(QStringLiteral("rbSkipMsg"));
  cbSkipPicture = new QCheckBox(gbxMsgSetting);
  cbSkipPicture->setObjectName(QStringLiteral("cbSkipPicture"));
  auto* msg = new QVBoxLayout(gbxMsgSetting);
  msg->addWidget(rbRecvMsg);
  auto* picture = new QHBoxLayout;
  // Indented under rbRecvMsg, because the picture option counts only while messages are received.
  picture->addSpacing(18);
  picture->addWidget(cbSkipPicture);
  msg->addLayout(picture);
  msg->addWidget(rbSkipMsg);

  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(rgNeedAuth);
  layout->addWidget(gbxMsgSetting);
  layout->addStretch(1);

  // The join rule's buttons are left out: only their saved value matters, and that is read when
  // the page is saved.
  for (QAbstractButton* button :
       {static_cast<QAbstractButton*>(rbRecvMsg), static_cast<QAbstractButton*>(rbSkipMsg),
        static_cast<QAbstractButton*>(cbSkipPicture)})
    connect(button, &QAbstractButton::toggled, this, [this] { SettingClicked(); });
}

QString TCrowdInfoSettingsFrame::GetTitle() { return AppStr().CrowdInfoSettings; }

void TCrowdInfoSettingsFrame::Translate() {
  rgNeedAuth->setTitle(QStringLiteral("身份验证"));
  ResAllowAll.SetText(QStringLiteral("允许任何人加入该群"));
  ResNeedCheck.SetText(QStringLiteral("需要身份验证才能加入该群"));
  ResDisallowAll.SetText(QStringLiteral("不允许任何人加入该群"));
  gbxMsgSetting->setTitle(QStringLiteral("群消息设置"));
  rbRecvMsg->setText(QStringLiteral("接收并提示消息"));
  rbSkipMsg->setText(QStringLiteral("屏蔽群消息"));
  cbSkipPicture->setText(QStringLiteral("屏蔽群内图片"));
  TBaseCrowdInfoFrame::Translate();
  rbAllowAll->setText(ResAllowAll.Text());
  rbNeedCheck->setText(ResNeedCheck.Text());
  rbDisallowAll->setText(ResDisallowAll.Text());
}

// -1 if no rule is chosen; SaveOptions tests for that before casting.
int TCrowdInfoSettingsFrame::NeedAuthIndex() const { return grpNeedAuth->checkedId(); }

int TCrowdInfoSettingsFrame::ChosenMsgType() const { return rbSkipMsg->isChecked() ? 1 : 0; }

void TCrowdInfoSettingsFrame::LoadOptions() {
  const TCrowd* crowd = Crowd();
  if (crowd == nullptr) return;
  // setChecked emits toggled, which would run SettingClicked and save half-filled controls for a
  // member.
  m_loading = true;
  // A rule without a button leaves the present choice alone.
  if (QAbstractButton* rule = grpNeedAuth->button(static_cast<int>(crowd->AuthType))) rule->setChecked(true);
  (crowd->MsgType() == 1 ? rbSkipMsg : rbRecvMsg)->setChecked(true);
  cbSkipPicture->setChecked(crowd->SkipPicMsg());
  m_loading = false;
  rgNeedAuth->setEnabled(CanEdit());
  gbxMsgSetting->setVisible(IsMyCrowd());
  cbSkipPicture->setEnabled(rbRecvMsg->isChecked());
}

// Switching between the two radio buttons calls this twice, once for each button that toggles. The
// first call that sees the new state saves it; for the other IsModified is false and SaveOptions
// returns at once.
void TCrowdInfoSettingsFrame::SettingClicked() {
  cbSkipPicture->setEnabled(rbRecvMsg->isChecked());
  if (m_loading || Crowd() == nullptr) return;
  // A member's own settings take effect at once; the creator applies.
  if (IsMyCrowd() && !IsCreator()) SaveOptions();
}

// Compares values instead of keeping a flag, so switching a setting back makes the page unmodified
// again. The join rule counts only for the creator.
bool TCrowdInfoSettingsFrame::IsModified() const {
  const TCrowd* crowd = Crowd();
  if (crowd == nullptr || !IsMyCrowd()) return false;
  if (ChosenMsgType() != crowd->MsgType() || cbSkipPicture->isChecked() != crowd->SkipPicMsg()) return true;
  return IsCreator() && NeedAuthIndex() != static_cast<int>(crowd->AuthType);
}

void TCrowdInfoSettingsFrame::SaveOptions() {
  TCrowd* crowd = Crowd();
  // IsModified is also false without a crowd, so the pointer may be used below.
  if (!IsModified()) return;
  if (ChosenMsgType() != crowd->MsgType()) {
    crowd->SetMsgType(static_cast<uint8_t>(ChosenMsgType()));
    // Announced only when the message type changes. A change of the picture option alone sends
    // nothing on the bus.
    TUIIMCrowdInfoChangedMsg changed;
    changed.CrowdID = crowd->GetCrowdID();
    WindowCtx().Bus().Send(changed);
  }
  crowd->SetSkipPicMsg(cbSkipPicture->isChecked());
  // The new rule is stored before ModifyCrowd, which is given the crowd itself and not the rule.
  // The message settings send no request here.
  if (IsCreator() && NeedAuthIndex() >= 0 && NeedAuthIndex() != static_cast<int>(crowd->AuthType)) {
    crowd->AuthType = static_cast<TAuthTypeEnum>(NeedAuthIndex());
    WindowCtx().CmdSenders().Crowd().ModifyCrowd(*crowd);
  }
}

}  // namespace quarv
