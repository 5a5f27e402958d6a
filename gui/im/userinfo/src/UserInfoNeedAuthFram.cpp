/*
 * Lets the user choose who may add them as a friend: anyone, those who pass verification, or
 * nobody. The radio buttons themselves hold the pending choice: LoadOptions ticks one from the
 * user's AuthType, Ticked turns the tick back into a value, and IsModified compares the two.
 * SaveOptions sends the new value and records it locally.
 */
#include "quarv/UserInfoNeedAuthFram.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SkinHooks.h"
#include "quarv/User.h"
#include "quarv/UserCmdSender.h"
#include "quarv/WindowContext.h"

namespace quarv {

TUserInfoNeedAuthFrame::TUserInfoNeedAuthFrame(QWidget* owner) : TBaseUserInfoFrame(owner) {
  setObjectName(QStringLiteral("UserInfoNeedAuthFrame"));
  lblPrompt = new QLabel(pnlFrameClient);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  // The three buttons share one parent, so Qt keeps them mutually exclusive without a button
  // group.
  rbAllowAll = new QRadioButton(pnlFrameClient);
  rbAllowAll->setObjectName(QStringLiteral("rbAllowAll"));
  rbNeedCheck = new QRadioButton(pnlFrameClient);
  rbNeedCheck->setObjectName(QStringLiteral("rbNeedCheck"));
  rbDisableAll = new QRadioButton(pnlFrameClient);
  rbDisableAll->setObjectName(QStringLiteral("rbDisableAll"));
  lblHint = new QLabel(pnlFrameClient);
  lblHint->setObjectName(QStringLiteral("lblHint"));
  lblHint->setWordWrap(true);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(10);
  layout->addWidget(lblPrompt);
  for (QRadioButton* button : {rbAllowAll, rbNeedCheck, rbDisableAll}) {
    layout->addWidget(button);
    layout->setAlignment(button, Qt::AlignLeft);
  }
  layout->addSpacing(8);
  layout->addWidget(lblHint);
  layout->addStretch(1);
  skinseam::Attach(pnlFrameClient, QStringLiteral("WHITEPANEL"));
  // One button must be ticked from the start, since Ticked reads no tick at all as ateDisallowAll.
  rbAllowAll->setChecked(true);
}

TUserInfoNeedAuthFrame::~TUserInfoNeedAuthFrame() = default;

QString TUserInfoNeedAuthFrame::GetTitle() { return ImStr().UserInfoNeedAuthTitle; }

void TUserInfoNeedAuthFrame::Translate() {
  lblPrompt->setText(QStringLiteral("请选择适合您的验证方式:"));
  lblHint->setText(QStringLiteral("通过您的身份验证后，对方才能加您为好友。"));
  rbAllowAll->setText(QStringLiteral("允许任何人"));
  rbNeedCheck->setText(QStringLiteral("需要验证信息"));
  rbDisableAll->setText(QStringLiteral("不允许任何人"));
  TBaseUserInfoFrame::Translate();
}

void TUserInfoNeedAuthFrame::LoadOptions() {
  // Without a user the current tick stays.
  if (User() == nullptr) return;
  switch (User()->BaseInfo().AuthType) {
    case ateNeedCheck:
      rbNeedCheck->setChecked(true);
      break;
    case ateDisallowAll:
      rbDisableAll->setChecked(true);
      break;
    // Takes ateAllowAll and every value not named above.
    default:
      rbAllowAll->setChecked(true);
  }
}

TAuthTypeEnum TUserInfoNeedAuthFrame::Ticked() const {
  if (rbAllowAll->isChecked()) return ateAllowAll;
  if (rbNeedCheck->isChecked()) return ateNeedCheck;
  return ateDisallowAll;
}

bool TUserInfoNeedAuthFrame::IsModified() const {
  // Choosing another button and then going back counts as unmodified, because only the values are
  // compared.
  return User() != nullptr && Ticked() != User()->BaseInfo().AuthType;
}

void TUserInfoNeedAuthFrame::SaveOptions() {
  // Nothing is sent for another user or for an unchanged choice.
  if (!IsMine() || !IsModified()) return;
  const TAuthTypeEnum value = Ticked();
  WindowCtx().CmdSenders().User().SetAuthType(value);
  // Recorded without waiting for an answer, which makes IsModified false again; the dialog relies
  // on that to disable Apply and to close after saving.
  User()->BaseInfo().AuthType = value;
}

QUARV_REGISTER_FORM_CLASS(TUserInfoNeedAuthFrame, [](QWidget* owner) -> QWidget* {
  return CreateFrame<TUserInfoNeedAuthFrame>(owner);
});

}  // namespace quarv
