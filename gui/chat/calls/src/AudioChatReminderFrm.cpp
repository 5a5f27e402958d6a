#include "quarv/AudioChatReminderFrm.h"

#include <QLabel>

#include "quarv/AudioMsgs.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/IMAudioChatFram.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoPictures.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

TAudioChatReminderForm::TAudioChatReminderForm(QWidget* owner)
    : TCallReminderForm(owner, QStringLiteral("imgAudioChatLogo")) {
  setObjectName(QStringLiteral("AudioChatReminderForm"));
  imgAudioChatLogo = imgLogo;
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TAudioChatReminderForm::OnClosed);
  bus.AddListener(this, &TAudioChatReminderForm::OnChating);
}

TAudioChatReminderForm::~TAudioChatReminderForm() = default;

void TAudioChatReminderForm::Translate() {
  setWindowTitle(QStringLiteral("收到语音会话邀请"));
  lblUser->setText(QStringLiteral("向您发起语音会话邀请"));
  TCallReminderForm::Translate();
}

TAudioChatReminderForm* TAudioChatReminderForm::ShowReminder(TUser* user) {
  if (!MayShowFor(user, FindReminder(user))) return nullptr;
  auto* form = CreateForm<TAudioChatReminderForm>(nullptr);
  form->Present(user);
  return form;
}

TIMAudioChatFrame* TAudioChatReminderForm::AudioPanelOf(TUser* user) {
  QWidget* form = TPalvoFormfn::FindPrivateChatForm(user);
  return form != nullptr ? form->findChild<TIMAudioChatFrame*>() : nullptr;
}

TBaseCallFrame* TAudioChatReminderForm::PanelOf(TUser* user) const { return AudioPanelOf(user); }

const TClassInfo& TAudioChatReminderForm::InviteClass() const {
  return TAudioImChatInviteMsg::StaticClassInfo();
}

QString TAudioChatReminderForm::InviteText() const { return ImStr().RecvAudioChatInvite; }

QString TAudioChatReminderForm::CannotAnswerText() const { return AppStr().CannotAudioChatWhenMediaSettings; }

QImage TAudioChatReminderForm::Logo() const {
  return IconOr(1, Pictures().Audio().ChatLogo().GetBitmap().GetGPImage());
}

void TAudioChatReminderForm::OnClosed(TAudioImChatClosedMsg& msg) { CloseForUser(msg.FromUserID); }

void TAudioChatReminderForm::OnChating(TAudioImChatingMsg& msg) { CloseForUser(msg.FromUserID); }

QUARV_REGISTER_FORM_CLASS(TAudioChatReminderForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TAudioChatReminderForm>(owner);
});

}  // namespace quarv
