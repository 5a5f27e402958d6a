/*
 * Shows a reminder for a waiting remote-assistance invitation and hands the user's answer to the
 * chat frame that carries the session. ShowFor makes the form, gives it the session id and host id
 * and then presents it. Both links clear the invitation's reminders, look the frame up again
 * through FrameOf, call its button handler and close the form. Two bus messages also close it, so
 * that it doesn't outlast the invitation: the session's own closing and the start of a chat share.
 */
#include "quarv/AppShareReminderFrm.h"

#include <QLabel>

#include "quarv/AppShareMsgs.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/IMAppShareChatFram.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

TAppShareReminderForm::TAppShareReminderForm(QWidget* owner)
    : TChatAnswerReminderForm(owner, QStringLiteral("imgVideoChatLogo")) {
  setObjectName(QStringLiteral("AppShareReminderForm"));
  imgVideoChatLogo = imgLogo;
  // The request's text is longer than a call's: down to the links.
  lblUser->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblUser->setGeometry(kTextLeft, kPadding, kClientWidth - kTextLeft - kPadding, kLinksTop - kPadding - 4);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TAppShareReminderForm::OnGroupCreated);
  bus.AddListener(this, &TAppShareReminderForm::OnClosed);
}

TAppShareReminderForm::~TAppShareReminderForm() = default;

void TAppShareReminderForm::Translate() {
  setWindowTitle(QStringLiteral("远程协助"));
  lblUser->setText(QString());
  TChatAnswerReminderForm::Translate();
}

QString TAppShareReminderForm::Text() const { return lblUser->text(); }

TAppShareReminderForm* TAppShareReminderForm::FindFor(const TUser* user) {
  return TChatAnswerReminderForm::FindFor<TAppShareReminderForm>(user);
}

// Answers null when MayShowFor turns the user down, which it decides with the form already open
// for him. The ids are stored before Present because InviteText picks its wording by m_hostUserId
// and OnClosed compares m_sessionId.
TAppShareReminderForm* TAppShareReminderForm::ShowFor(TUser* user, const QString& sessionId,
                                                      int64_t hostUserId) {
  if (!MayShowFor(user, FindFor(user))) return nullptr;
  auto* form = CreateForm<TAppShareReminderForm>(nullptr);
  form->m_sessionId = sessionId;
  form->m_hostUserId = hostUserId;
  form->Present(user);
  return form;
}

// Null when the user has no private chat window or the window holds no such frame; both link
// handlers test for it.
TIMAppShareChatFrame* TAppShareReminderForm::FrameOf(TUser* user) {
  QWidget* form = TPalvoFormfn::FindPrivateChatForm(user);
  return form != nullptr ? form->findChild<TIMAppShareChatFrame*>() : nullptr;
}

QString TAppShareReminderForm::InviteText() const {
  const QString& format = m_hostUserId == WindowCtx().MyUserID() ? ImStr().AppShareMeAsHostReminderMsgFmt
                                                                 : ImStr().AppShareMeAsViewReminderMsgFmt;
  return WideFormat(format, User()->GetDisplayName());
}

QImage TAppShareReminderForm::Logo() const { return IconsForm().pil30x30.GetImage(kLogoImageIndex); }

void TAppShareReminderForm::lblAcceptClick() {
  if (User() == nullptr) return;
  // An open conference window stops the acceptance before anything changes: the reminders stay,
  // the frame hears nothing and this form remains open for a later answer.
  if (TPalvoFormfn::FindConfMainForm() != nullptr) {
    SkinObject().ShowInfo(this, ImStr().CannotNewAppShareWhenInConf);
    return;
  }
  MarkAccepted();
  ClearReminders(TAppShareImChatInviteMsg::StaticClassInfo());
  // Without a frame there is no session to accept, so the reminder just closes.
  if (TIMAppShareChatFrame* frame = FrameOf(User())) {
    frame->btnAcceptClick();
    ShowChatWindow();
  }
  CloseSoon();
}

void TAppShareReminderForm::lblRefuseClick() {
  if (User() == nullptr) return;
  ClearReminders(TAppShareImChatInviteMsg::StaticClassInfo());
  if (TIMAppShareChatFrame* frame = FrameOf(User())) frame->btnRefuseClick();
  CloseSoon();
}

void TAppShareReminderForm::OnGroupCreated(TAppShareGroupCreatedMsg& msg) {
  // Any chat session that starts ends the wait; a conference share does not.
  if (msg.GroupType == gtNone && msg.GroupID == 0) CloseSoon();
}

void TAppShareReminderForm::OnClosed(TAppShareImChatClosedMsg& msg) {
  // Another session's end leaves this reminder open.
  if (msg.SessionID == m_sessionId) CloseSoon();
}

QUARV_REGISTER_FORM_CLASS(TAppShareReminderForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TAppShareReminderForm>(owner);
});

}  // namespace quarv
