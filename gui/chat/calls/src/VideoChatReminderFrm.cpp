/*
 * Shows a toast for an incoming video call and lets the user answer it without opening the chat
 * window first. ShowReminder is the way in: it checks whether a toast may appear for the user,
 * creates the form and presents it. The base class is given the texts, the logo and, through
 * PanelOf, the call panel inside the user's private chat window. Messages that the call has
 * started or closed take the toast down again.
 */
#include "quarv/VideoChatReminderFrm.h"

#include <QLabel>

#include "quarv/FormClassRegistry.h"
#include "quarv/IMVideoChatFram.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoPictures.h"
#include "quarv/User.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

TVideoChatReminderForm::TVideoChatReminderForm(QWidget* owner)
    : TCallReminderForm(owner, QStringLiteral("imgVideoChatLogo")) {
  setObjectName(QStringLiteral("VideoChatReminderForm"));
  // A second name for the base class's logo label, not a second widget.
  imgVideoChatLogo = imgLogo;
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TVideoChatReminderForm::OnClosed);
  bus.AddListener(this, &TVideoChatReminderForm::OnChating);
}

TVideoChatReminderForm::~TVideoChatReminderForm() = default;

void TVideoChatReminderForm::Translate() {
  setWindowTitle(QStringLiteral("收到视频会话邀请"));
  lblUser->setText(QStringLiteral("向您发起视频会话邀请"));
  TCallReminderForm::Translate();
}

// Returns null when MayShowFor declines; it is also handed the toast already open for this user,
// if there is one.
TVideoChatReminderForm* TVideoChatReminderForm::ShowReminder(TUser* user) {
  if (!MayShowFor(user, FindReminder(user))) return nullptr;
  auto* form = CreateForm<TVideoChatReminderForm>(nullptr);
  form->Present(user);
  return form;
}

TIMVideoChatFrame* TVideoChatReminderForm::VideoPanelOf(TUser* user) {
  QWidget* form = TPalvoFormfn::FindPrivateChatForm(user);
  // Null in two cases: no private chat window for the user, or one without a video panel in it.
  // The search covers nested children too.
  return form != nullptr ? form->findChild<TIMVideoChatFrame*>() : nullptr;
}

TBaseCallFrame* TVideoChatReminderForm::PanelOf(TUser* user) const { return VideoPanelOf(user); }

const TClassInfo& TVideoChatReminderForm::InviteClass() const {
  return TVideoImChatInviteMsg::StaticClassInfo();
}

QString TVideoChatReminderForm::InviteText() const { return ImStr().VideoChatReminderMsg; }

QString TVideoChatReminderForm::CannotAnswerText() const { return AppStr().CannotVideoChatWhenMediaSettings; }

QImage TVideoChatReminderForm::Logo() const {
  return IconOr(0, Pictures().Video().ChatLogo().GetBitmap().GetGPImage());
}

void TVideoChatReminderForm::OnClosed(TVideoImChatClosedMsg& msg) { CloseForUser(msg.FromUserID); }

// Once the call runs the invitation has been answered, perhaps in the chat window, so the toast
// has no question left to ask.
void TVideoChatReminderForm::OnChating(TVideoImChatingMsg& msg) { CloseForUser(msg.FromUserID); }

QUARV_REGISTER_FORM_CLASS(TVideoChatReminderForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TVideoChatReminderForm>(owner);
});

}  // namespace quarv
