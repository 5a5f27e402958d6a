/*
 * Shows a conference announcement in a toast that is reused for each announcing user. ShowNotify
 * rejects a missing user and myself, asks FindFor for an open toast or creates one at the corner,
 * and then fills in user, picture and text before showing it. The stored user pointer is the only
 * key, so a second conference announced by the same user replaces the first one's text.
 */
#include "quarv/ConfNotifyReminderFrm.h"

#include <QApplication>

#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/ReminderAvatarButton.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kNotifyAvatarSize = 40;
constexpr int kNotifyPadding = 8;
constexpr int kNotifyInfoLeft = 56;
constexpr int kNotifyInfoWidth = 241;
constexpr int kNotifyInfoHeight = 169;

}  // namespace

TConfNotifyReminderForm::TConfNotifyReminderForm(QWidget* owner) : TBaseReminderForm(owner) {
  setObjectName(QStringLiteral("ConfNotifyReminderForm"));
  pbAvatar = new TReminderAvatarButton(this);
  pbAvatar->setObjectName(QStringLiteral("pbAvatar"));
  pbAvatar->setFocusPolicy(Qt::NoFocus);
  pbAvatar->setGeometry(kNotifyPadding, kNotifyPadding, kNotifyAvatarSize, kNotifyAvatarSize);
  lblConfNotifyInfo = new TMvsLabel(this);
  lblConfNotifyInfo->setObjectName(QStringLiteral("lblConfNotifyInfo"));
  lblConfNotifyInfo->setWordWrap(true);
  // The name and the subject come from other people. Plain text shows markup characters in them as
  // typed.
  lblConfNotifyInfo->setTextFormat(Qt::PlainText);
  lblConfNotifyInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblConfNotifyInfo->setGeometry(kNotifyInfoLeft, kNotifyPadding, kNotifyInfoWidth, kNotifyInfoHeight);
  resize(kClientWidth, kClientHeight);
}

void TConfNotifyReminderForm::Translate() {
  setWindowTitle(QStringLiteral("会议通知"));
  TBaseReminderForm::Translate();
  setAccessibleName(windowTitle());
}

TConfNotifyReminderForm* TConfNotifyReminderForm::FindFor(const TUser* user) {
  // Held in a local because crbegin and crend must belong to the same list; two calls to
  // topLevelWidgets would return two. The search runs from the end and gives null when nothing
  // matches.
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
    auto* form = qobject_cast<TConfNotifyReminderForm*>(*it);
    if (form != nullptr && form->m_user == user) return form;
  }
  return nullptr;
}

TConfNotifyReminderForm* TConfNotifyReminderForm::ShowNotify(TUser* user, const QString& subject,
                                                             const QString& startTime) {
  if (user == nullptr || user == WindowCtx().Me()) return nullptr;
  TConfNotifyReminderForm* form = FindFor(user);
  if (form == nullptr) {
    form = CreateForm<TConfNotifyReminderForm>(nullptr);
    form->PlaceAtCorner();
  }
  // Has to be set on a new toast, or FindFor would miss it and the next notice would open another.
  form->m_user = user;
  form->pbAvatar->SetPicture(user->GetNormalAvatar().GetGPImage());
  // The arguments fill the three %s in order: name, subject, start time. The time is inserted as
  // it comes, so "2026-12-28 09:00:00" appears exactly so.
  form->lblConfNotifyInfo->setText(
      WideFormat(form->ResConfInviteNotifyFmt.Text(), user->GetDisplayName(), subject, startTime));
  // Forward, never activated: a notice does not take the focus.
  form->show();
  form->raise();
  return form;
}

QUARV_REGISTER_FORM_CLASS(TConfNotifyReminderForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TConfNotifyReminderForm>(owner);
});

}  // namespace quarv
