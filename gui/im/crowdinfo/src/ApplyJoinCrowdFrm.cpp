/*
 * Takes a crowd from being picked to a join request being sent. ShowApplyJoin is the way in: it
 * reuses or creates a form and hands it the crowd, from which ShowCrowd fills the links, the
 * avatar and the visibility of the reason field. Translate calls ShowCrowd again, because the link
 * texts are built from translated formats. OkClick picks one outcome from the crowd's join rule
 * and its Destroyed flag, shows it and closes, while two bus listeners post a close when the crowd
 * or its creator goes away.
 */
#include "quarv/ApplyJoinCrowdFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "LinkLabel.h"
#include "quarv/AllDataList.h"
#include "quarv/BaseCoreCmdSender.h"
#include "quarv/CmdSenders.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdInfoFrm.h"
#include "quarv/CrowdSender.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/ImMsgs.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/ReminderAvatarButton.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

constexpr int kJoinWidth = 420;
constexpr int kJoinHeight = 300;
// Counted in characters (UTF-16 code units), as typed.
constexpr int kReasonCharacters = 2;

}  // namespace

// Builds the controls without a crowd; the link texts and the avatar stay unset until SetCrowd
// runs ShowCrowd.
TApplyJoinCrowdForm::TApplyJoinCrowdForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("ApplyJoinCrowdForm"));
  resize(kJoinWidth, kJoinHeight);
  btnAvatar = new TReminderAvatarButton(pnlBkClient);
  btnAvatar->setObjectName(QStringLiteral("btnAvatar"));
  // The margin counts on both sides: 116 + 2 * 5 gives a square of 126 pixels.
  btnAvatar->setFixedSize(kAvatarSize + 2 * kAvatarMargin, kAvatarSize + 2 * kAvatarMargin);
  btnAvatar->setCursor(Qt::ArrowCursor);
  btnAvatar->setFocusPolicy(Qt::NoFocus);
  skinseam::Attach(btnAvatar, QStringLiteral("AVATARBUTTON"));
  auto* crowdLink = new TLinkLabel(QString(), pnlBkClient);
  lblCrowdName = crowdLink;
  lblCrowdName->setObjectName(QStringLiteral("lblCrowdName"));
  lblCrowdName->setWordWrap(true);
  auto* creatorLink = new TLinkLabel(QString(), pnlBkClient);
  lblCreator = creatorLink;
  lblCreator->setObjectName(QStringLiteral("lblCreator"));
  lblNeedAuth = new QLabel(pnlBkClient);
  lblNeedAuth->setObjectName(QStringLiteral("lblNeedAuth"));
  lblNeedAuth->setWordWrap(true);
  memNeedAuth = new TLimitLengthDemo(pnlBkClient);
  memNeedAuth->setObjectName(QStringLiteral("memNeedAuth"));
  memNeedAuth->SetLengthUnit(kReasonCharacters);
  memNeedAuth->SetMaxLength(kMaxReasonLength);
  memNeedAuth->setTabChangesFocus(true);
  lblNeedAuth->setBuddy(memNeedAuth);

  auto* texts = new QVBoxLayout;
  texts->addWidget(lblCrowdName);
  texts->addWidget(lblCreator);
  texts->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(btnAvatar);
  top->addLayout(texts, 1);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addWidget(lblNeedAuth);
  layout->addWidget(memNeedAuth, 1);
  layout->addStretch(0);
  setTabOrder(lblCrowdName, lblCreator);
  setTabOrder(lblCreator, memNeedAuth);

  // Drops whatever connections the base class made from OK to this dialog, so that a click runs
  // OkClick alone. It must come before the connect below, which it would otherwise undo as well.
  disconnect(btnOk, nullptr, this, nullptr);
  connect(btnOk, &QPushButton::clicked, this, &TApplyJoinCrowdForm::OkClick);
  connect(crowdLink, &TLinkLabel::Clicked, this, &TApplyJoinCrowdForm::CrowdNameClick);
  connect(creatorLink, &TLinkLabel::Clicked, this, &TApplyJoinCrowdForm::CreatorClick);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TImUserDestroyedMsg>(this, [this](TImUserDestroyedMsg& msg) { OnUserDestroyed(msg); });
  bus.AddListener<TGroupDestroyedMsg>(this, [this](TGroupDestroyedMsg& msg) { OnGroupDestroyed(msg); });
}

TApplyJoinCrowdForm* TApplyJoinCrowdForm::FindApplyJoinForm(const TCrowd* crowd) {
  // The search is given this class's meta object, which is what the two static_casts rely on.
  // Crowds are compared by pointer, not by number.
  return static_cast<TApplyJoinCrowdForm*>(
      TQuarvVclfn::FindForm(staticMetaObject, [crowd](const QWidget* form) {
        return static_cast<const TApplyJoinCrowdForm*>(form)->Crowd() == crowd;
      }));
}

TApplyJoinCrowdForm* TApplyJoinCrowdForm::ShowApplyJoin(TCrowd* crowd) {
  // A null crowd gives no dialog, so callers must be ready for a null result.
  if (crowd == nullptr) return nullptr;
  TApplyJoinCrowdForm* form = FindApplyJoinForm(crowd);
  if (form == nullptr) {
    form = ShowModeless<TApplyJoinCrowdForm>(false, false);
    // The crowd is set as soon as the form exists, since FindApplyJoinForm recognises a form by
    // it; without this a second call would open a second dialog.
    form->SetCrowd(crowd);
  }
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

// Keeps the bare pointer and does not own the crowd.
void TApplyJoinCrowdForm::SetCrowd(TCrowd* crowd) {
  m_crowd = crowd;
  ShowCrowd();
}

void TApplyJoinCrowdForm::Translate() {
  setWindowTitle(QStringLiteral("添加群"));
  lblNeedAuth->setText(QStringLiteral("创建人需要验证您的身份，请输入您的请求信息："));
  memNeedAuth->setAccessibleName(QStringLiteral("请求信息"));
  btnAvatar->setAccessibleName(QStringLiteral("群头像"));
  ResJoinCrowdRefused.SetText(QStringLiteral("群管理员拒绝了您的加群请求。"));
  ResJoinCrowdSentOk.SetText(QStringLiteral("您的加群请求已经发送成功。"));
  ResApplyJoinCrowdInfoFmt.SetText(QStringLiteral("您将申请加入群：%s"));
  ResCrowdCreatorFmt.SetText(QStringLiteral("创建人：%s"));
  TBaseDialogForm::Translate();
  // Comes after the SetText calls because the links are formatted from those resources; run
  // earlier, they would keep the former wording.
  ShowCrowd();
}

void TApplyJoinCrowdForm::ShowCrowd() {
  // Translate may get here before SetCrowd has been called.
  if (m_crowd == nullptr) return;
  lblCrowdName->setText(WideFormat(ResApplyJoinCrowdInfoFmt.Text(), m_crowd->CrowdName));
  lblCrowdName->setToolTip(lblCrowdName->text());
  lblCrowdName->setAccessibleName(lblCrowdName->text());
  const TUser* creator = WindowCtx().AllUsers().FindUser(m_crowd->CreateUserID);
  // A creator missing from the user list leaves the name blank after the prefix.
  lblCreator->setText(
      WideFormat(ResCrowdCreatorFmt.Text(), creator != nullptr ? creator->GetDisplayName() : QString()));
  lblCreator->setToolTip(lblCreator->text());
  lblCreator->setAccessibleName(lblCreator->text());
  // The prompt and the reason field show together, and just for a crowd that needs verification;
  // the other join rules hide both.
  const bool needCheck = m_crowd->AuthType == ateNeedCheck;
  lblNeedAuth->setVisible(needCheck);
  memNeedAuth->setVisible(needCheck);
  btnAvatar->SetPicture(m_crowd->GetBigAvatar().GetGPImage());
}

void TApplyJoinCrowdForm::CrowdNameClick() {
  if (m_crowd != nullptr) TCrowdInfoForm::ShowCrowdInfo(m_crowd);
}

void TApplyJoinCrowdForm::CreatorClick() {
  TUser* creator = m_crowd != nullptr ? WindowCtx().AllUsers().FindUser(m_crowd->CreateUserID) : nullptr;
  TFormOpeners* openers = GuiServices().Get<TFormOpeners>();
  // The opener is a replaceable callback, so the service and the callback are both tested; if
  // either is missing, or the creator is unknown, the click does nothing.
  if (creator != nullptr && openers != nullptr && openers->ShowUserInfo) openers->ShowUserInfo(creator);
}

void TApplyJoinCrowdForm::OkClick() {
  // When the online check fails the dialog stays open, and a reason already typed is kept for
  // another try.
  if (m_crowd == nullptr || !TPalvoFormfn::CheckOnline(this)) return;
  // The join rule is tested before the Destroyed flag, so a crowd that admits nobody and is also
  // dissolved reports the refusal.
  if (m_crowd->AuthType == ateDisallowAll) {
    SkinObject().ShowInfo(this, ResJoinCrowdRefused.Text());
  } else if (m_crowd->Destroyed) {
    SkinObject().ShowInfo(this, WideFormat(ImStr().CrowdAlreadyDestoryFmt, m_crowd->CrowdName));
  } else {
    // The reason can only be typed, and is only read, when the crowd needs verification.
    const QString reason = m_crowd->AuthType == ateNeedCheck ? memNeedAuth->toPlainText() : QString();
    WindowCtx().CmdSenders().Crowd().ApplyJoin(
        *m_crowd, WindowCtx().AllUsers().GetNickname(m_crowd->CreateUserID), reason);
    // Reports the sending alone; whether the user is let in is not known at this point.
    SkinObject().ShowInfo(this, ResJoinCrowdSentOk.Text());
  }
  // Reached after each of the three messages, so a refusal closes the dialog just as a sent
  // request does.
  close();
}

// A dissolved crowd cannot be joined: the dialog goes with it.
void TApplyJoinCrowdForm::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  // The group type is compared as well as the number, because the message can concern groups that
  // are not crowds.
  if (msg.GroupType != gtCrowd || m_crowd == nullptr || msg.GroupID != m_crowd->GetCrowdID()) return;
  // Set before the close is posted: should OK still be handled ahead of that close, OkClick finds
  // the flag and does not send a request.
  m_crowd->Destroyed = true;
  PostWindowMessage(this, kWmClose);
}

// Matches on the creator's user id; the destruction of another user leaves the dialog open.
void TApplyJoinCrowdForm::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  if (m_crowd != nullptr && msg.UserID == m_crowd->CreateUserID) PostWindowMessage(this, kWmClose);
}

// Registers a factory for the form under its class, taking the owner as its argument.
QUARV_REGISTER_FORM_CLASS(TApplyJoinCrowdForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TApplyJoinCrowdForm>(owner); });

}  // namespace quarv
