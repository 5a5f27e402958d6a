#include "quarv/ConfKickedReminderFrm.h"

#include <QApplication>

#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kKickedPadding = 8;
constexpr int kKickedPromptWidth = 217;
constexpr int kKickedPromptHeight = 97;

}  // namespace

TConfKickedReminderForm::TConfKickedReminderForm(QWidget* owner) : TBaseReminderForm(owner) {
  setObjectName(QStringLiteral("ConfKickedReminderForm"));
  lblPrompt = new TMvsLabel(this);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  lblPrompt->setWordWrap(true);
  lblPrompt->setTextFormat(Qt::PlainText);
  lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblPrompt->setGeometry(kKickedPadding, kKickedPadding, kKickedPromptWidth, kKickedPromptHeight);
  resize(kClientWidth, kClientHeight);
}

void TConfKickedReminderForm::Translate() {
  setWindowTitle(QStringLiteral("提示"));
  TBaseReminderForm::Translate();
  setAccessibleName(windowTitle());
}

TConfKickedReminderForm* TConfKickedReminderForm::ShowKicked(QWidget* confWindow, int reason,
                                                             int64_t confId) {
  const QString text = WideFormat(ConfStr().MeBePleaseLeaveConfFmt, TPalvofn::GetErrorText(reason));
  const TUser* me = WindowCtx().Me();
  // Account type 2 is the guest. Without a current user the toast is used.
  if (me != nullptr && me->AccountType() == 2) {
    SkinObject().ShowInfo(confWindow, text);
    return nullptr;
  }
  TConfKickedReminderForm* form = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* open = qobject_cast<TConfKickedReminderForm*>(widget);
    if (open != nullptr && open->m_confId == confId) form = open;
  }
  if (form == nullptr) {
    form = CreateForm<TConfKickedReminderForm>(nullptr);
    // The constructor does not know the conference, so the number is set here; without it the next
    // call would not find this toast.
    form->m_confId = confId;
    form->PlaceAtCorner();
  }
  // Also done for a reused toast, so it shows the latest reason.
  form->lblPrompt->setText(text);
  // Forward, never activated: a notice does not take the focus.
  form->show();
  form->raise();
  return form;
}

QUARV_REGISTER_FORM_CLASS(TConfKickedReminderForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TConfKickedReminderForm>(owner);
});

}  // namespace quarv
