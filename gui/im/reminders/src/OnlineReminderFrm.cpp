/*
 * Raises a notice when another user comes online, and opens a private chat when the avatar or the
 * name is clicked. Show applies the rules first and plays the sound next; then it creates the
 * form, hands it the user and shows it. The form keeps a plain pointer to that user, which FindFor
 * compares to detect an open notice and showEvent reads for the name, so the user must be set
 * before the form is shown.
 */
#include "quarv/OnlineReminderFrm.h"

#include <QApplication>

#include "quarv/FormClassRegistry.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/ReminderAvatarButton.h"
#include "quarv/ReminderSound.h"
#include "quarv/SkinHooks.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kAvatarSize = 60;
constexpr int kPadding = 12;

}  // namespace

TOnlineReminderForm::TOnlineReminderForm(QWidget* owner) : TBaseReminderForm(owner) {
  setObjectName(QStringLiteral("OnlineReminderForm"));
  setWindowTitle(QStringLiteral("上线提醒"));
  btnAvatar = new TReminderAvatarButton(this);
  btnAvatar->setObjectName(QStringLiteral("btnAvatar"));
  skinseam::Attach(btnAvatar, QStringLiteral("AVATARBUTTON"));
  btnAvatar->setFocusPolicy(Qt::NoFocus);
  btnAvatar->setAccessibleName(QStringLiteral("头像"));
  btnAvatar->setGeometry(kPadding, kPadding, kAvatarSize, kAvatarSize);
  lblNickname = new TMvsLabel(this);
  lblNickname->setObjectName(QStringLiteral("lblNickname"));
  lblNickname->setStyleSheet(reminder::LinkStyle());
  lblNickname->setCursor(Qt::PointingHandCursor);
  lblNickname->setTextFormat(Qt::PlainText);
  // The text column starts right of the avatar: 12 * 2 + 60 = 84, with the name at y 20 and the
  // line below it at y 46.
  lblNickname->move(kPadding * 2 + kAvatarSize, kPadding + 8);
  lblOnline = new TMvsLabel(QStringLiteral("上线了"), this);
  lblOnline->setObjectName(QStringLiteral("lblOnline"));
  lblOnline->move(kPadding * 2 + kAvatarSize, kPadding + 34);
  lblOptions = new TMvsLabel(QStringLiteral("设置"), this);
  lblOptions->setObjectName(QStringLiteral("lblOptions"));
  lblOptions->setStyleSheet(reminder::LinkStyle());
  lblOptions->setCursor(Qt::PointingHandCursor);

  connect(btnAvatar, &QAbstractButton::clicked, this, &TOnlineReminderForm::OpenChat);
  connect(&lblNickname->Events, &TControlSignals::Click, this, &TOnlineReminderForm::OpenChat);
  connect(&lblOptions->Events, &TControlSignals::Click, this, &TOnlineReminderForm::OptionsRequested);
  setAccessibleName(windowTitle());
  lblOptions->setAccessibleName(QStringLiteral("提醒设置"));
  resize(kWidth, kHeight);
  // Qt holds back the resize event of a hidden widget until it is shown, so the link is placed
  // here as well.
  PlaceOptions();
}

void TOnlineReminderForm::ShowFor(TUser* user) { Show(user); }

TOnlineReminderForm* TOnlineReminderForm::FindFor(const TUser* user) {
  const QWidgetList windows = QApplication::topLevelWidgets();
  // Walks the list from its end. Visibility is not tested, so a hidden form for the user counts
  // too.
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
    auto* form = qobject_cast<TOnlineReminderForm*>(*it);
    if (form != nullptr && form->m_user == user) return form;
  }
  return nullptr;
}

TOnlineReminderForm* TOnlineReminderForm::Show(TUser* user) {
  if (user == nullptr || user->IsMe()) return nullptr;
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr || !config->UserReminderInfo().NeedOnlineReminder(user)) return nullptr;
  if (FindFor(user) != nullptr) return nullptr;
  // Both ends of the change matter: away to online fails on the previous status, offline to away
  // on the present one.
  const TUserStatusEnum before = user->IMUserInfo().PrevStatus();
  if ((before != usOffline && before != usHidden) || user->IMUserInfo().GetStatus() != usOnline)
    return nullptr;
  // The sound comes after all the refusals, so a repeated report while the notice is open stays
  // silent.
  const TSysSoundInfo& sounds = config->SysSoundInfo();
  if (!sounds.DisableAllSounds && sounds.FriendOnlineSoundEnabled) {
    reminder::PlaySoundOnce(sounds.FriendOnlineSoundFile);
  }
  auto* form = CreateForm<TOnlineReminderForm>(nullptr);
  form->SetUser(user);
  form->PlaceAtCorner();
  form->show();
  return form;
}

// The user must not be null, as its avatar is read at once.
void TOnlineReminderForm::SetUser(TUser* user) {
  m_user = user;
  btnAvatar->SetPicture(user->GetBigAvatar().GetGPImage());
}

void TOnlineReminderForm::showEvent(QShowEvent* event) {
  if (m_user != nullptr) {
    lblNickname->setText(m_user->GetDisplayName());
    // No layout manages this label, so it must be sized to the new name by hand.
    lblNickname->adjustSize();
  }
  TBaseReminderForm::showEvent(event);
}

void TOnlineReminderForm::OpenChat() {
  if (m_user != nullptr) TPalvoFormfn::OpenPrivateChat(m_user);
}

void TOnlineReminderForm::PlaceOptions() {
  // The label's own size enters the position below, so it has to be settled first.
  lblOptions->adjustSize();
  lblOptions->move(width() - lblOptions->width() - kOptionsRight, height() - lblOptions->height() - kPadding);
}

void TOnlineReminderForm::resizeEvent(QResizeEvent* event) {
  TBaseReminderForm::resizeEvent(event);
  PlaceOptions();
}

QUARV_REGISTER_FORM_CLASS(TOnlineReminderForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TOnlineReminderForm>(owner); });

}  // namespace quarv
