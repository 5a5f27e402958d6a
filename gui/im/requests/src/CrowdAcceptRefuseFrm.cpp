#include "quarv/CrowdAcceptRefuseFrm.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "quarv/AllDataList.h"
#include "quarv/BaseCoreCmdSender.h"
#include "quarv/CmdSenders.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdSender.h"
#include "quarv/FadexGroup.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GroupMsgs.h"
#include "quarv/ImMsgs.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/ReminderAvatarButton.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

TCrowdAcceptRefuseForm::TCrowdAcceptRefuseForm(QWidget* owner) : TBaseGroupMsgForm(owner) {
  setObjectName(QStringLiteral("CrowdAcceptRefuseForm"));
  btnAvatar->setFixedSize(kAvatarSize, kAvatarSize);
  rbAccept = new QRadioButton(pnlBkClient);
  rbAccept->setObjectName(QStringLiteral("rbAccept"));
  rbAccept->setChecked(true);
  rbRefuse = new QRadioButton(pnlBkClient);
  rbRefuse->setObjectName(QStringLiteral("rbRefuse"));
  edtReason = new QLineEdit(pnlBkClient);
  edtReason->setObjectName(QStringLiteral("edtReason"));
  edtReason->setMaxLength(kMaxReasonLength);
  edtReason->hide();

  // The message beside the avatar, the choice and the reason below.
  delete pnlBkClient->layout();
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(btnAvatar, 0, Qt::AlignTop);
  top->addWidget(pbMsgText, 1);
  auto* choice = new QHBoxLayout;
  choice->addWidget(rbAccept);
  choice->addWidget(rbRefuse);
  choice->addStretch(1);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(12, 12, 12, 4);
  layout->addLayout(top, 1);
  layout->addLayout(choice);
  layout->addWidget(edtReason);
  setTabOrder(rbAccept, rbRefuse);
  setTabOrder(rbRefuse, edtReason);
  setTabOrder(edtReason, btnOk);
  SetButtons(kButtonsOkCancel);
  resize(kClientWidth, kClientHeight + kBarHeight);

  connect(rbRefuse, &QRadioButton::toggled, this, [this](bool refuse) {
    edtReason->setVisible(refuse);
    if (refuse) edtReason->setFocus();
  });
  disconnect(btnOk, nullptr, this, nullptr);
  connect(btnOk, &QPushButton::clicked, this, &TCrowdAcceptRefuseForm::OkClick);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TGroupDestroyedMsg>(this, [this](TGroupDestroyedMsg& msg) { OnGroupDestroyed(msg); });
  bus.AddListener<TImUserDestroyedMsg>(this, [this](TImUserDestroyedMsg& msg) { OnUserDestroyed(msg); });
}

void TCrowdAcceptRefuseForm::Translate() {
  setWindowTitle(QStringLiteral("群系统消息"));
  rbAccept->setText(QStringLiteral("同意"));
  rbRefuse->setText(QStringLiteral("拒绝"));
  edtReason->setAccessibleName(QStringLiteral("拒绝理由"));
  btnAvatar->setAccessibleName(QStringLiteral("群头像"));
  ResPleaseInputRefuseReason.SetText(QStringLiteral("请输入拒绝理由"));
  TBaseGroupMsgForm::Translate();
  edtReason->setPlaceholderText(ResPleaseInputRefuseReason.Text());
  setAccessibleName(windowTitle());
}

TCrowdAcceptRefuseForm* TCrowdAcceptRefuseForm::FindForm(const TCrowd* crowd, const TUser* user, int kind) {
  return static_cast<TCrowdAcceptRefuseForm*>(
      TQuarvVclfn::FindForm(staticMetaObject, [crowd, user, kind](const QWidget* form) {
        const auto* dialog = static_cast<const TCrowdAcceptRefuseForm*>(form);
        return dialog->m_crowd == crowd && dialog->m_user == user && dialog->m_kind == kind;
      }));
}

TCrowdAcceptRefuseForm* TCrowdAcceptRefuseForm::Execute(TCrowd* crowd, TUser* user, const QString& reason,
                                                        int kind) {
  if (crowd == nullptr || user == nullptr) return nullptr;
  TCrowdAcceptRefuseForm* form = FindForm(crowd, user, kind);
  if (form == nullptr) {
    form = ShowModeless<TCrowdAcceptRefuseForm>(false, false);
    form->m_crowd = crowd;
    form->m_user = user;
    form->m_kind = kind == kKindApply ? kKindApply : kKindInvite;
  }
  form->SetAvatar(crowd->GetBigAvatar().GetGPImage());
  form->ShowMessage(reason.isEmpty() ? AppStr().Nothing : reason);
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

QString TCrowdAcceptRefuseForm::CrowdXml(const TCrowd& crowd) {
  auto payload = New<TFadexCrowd>();
  crowd.AssignToFadexCrowd(*payload);
  return payload->SaveToXmlText(true);
}

void TCrowdAcceptRefuseForm::ShowMessage(const QString& reason) {
  const QString name = m_user->GetDisplayName();
  const TImStr& texts = ImStr();
  const bool isFriend = m_user->IsFriend();
  if (m_kind == kKindApply) {
    SetMsgText(WideFormat(isFriend ? texts.YourFriendApplyJoinCrowdFmt : texts.XXXApplyJoinCrowdFmt, name,
                          m_crowd->CrowdName, reason));
  } else {
    SetMsgText(WideFormat(isFriend ? texts.YourFriendInviteYourJoinCrowdFmt : texts.XXXInviteYourJoinCrowdFmt,
                          name, m_crowd->CrowdName));
  }
}

void TCrowdAcceptRefuseForm::OkClick() {
  if (m_crowd == nullptr || m_user == nullptr) return;
  if (!rbAccept->isChecked() && !rbRefuse->isChecked()) return;
  // Offline an answer would be stored as given while the other side never hears of it.
  if (!TPalvoFormfn::CheckOnline(this)) return;
  TCrowdSender& sender = WindowCtx().CmdSenders().Crowd();
  const QString nickname = m_user->BaseInfo().Nickname;
  const int64_t userID = m_user->GetUserID();
  const QString reason = edtReason->text();
  if (m_kind == kKindApply) {
    if (rbAccept->isChecked()) {
      sender.AcceptApplyJoin(*m_crowd, nickname, userID);
    } else {
      sender.RefuseApplyJoin(*m_crowd, nickname, reason, userID);
    }
  } else {
    const QString crowdXml = CrowdXml(*m_crowd);
    if (rbAccept->isChecked()) {
      sender.AcceptInvite(crowdXml, m_crowd->AuthType, nickname, userID, m_crowd->GetCrowdID());
    } else {
      sender.RefuseInvite(crowdXml, m_crowd->AuthType, nickname, reason, userID, m_crowd->GetCrowdID());
    }
  }
  close();
}

// A dissolved crowd can neither be joined nor grow: the question goes with it.
void TCrowdAcceptRefuseForm::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  if (msg.GroupType != gtCrowd || m_crowd == nullptr || msg.GroupID != m_crowd->GetCrowdID()) return;
  m_crowd->Destroyed = true;
  PostWindowMessage(this, kWmClose);
}

void TCrowdAcceptRefuseForm::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  if (m_crowd != nullptr && msg.UserID == m_crowd->CreateUserID) PostWindowMessage(this, kWmClose);
}

QUARV_REGISTER_FORM_CLASS(TCrowdAcceptRefuseForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TCrowdAcceptRefuseForm>(owner);
});

}  // namespace quarv
