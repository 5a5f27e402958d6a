#include "quarv/CallReminderFrm.h"

#include "quarv/BaseCallFram.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IconsForm.h"
#include "quarv/SkinObject.h"

namespace quarv {

TCallReminderForm::TCallReminderForm(QWidget* owner, const QString& logoName)
    : TChatAnswerReminderForm(owner, logoName) {}

TCallReminderForm::~TCallReminderForm() = default;

QImage TCallReminderForm::IconOr(int iconIndex, const QImage& picture) {
  const QImage icon = IconsForm().pil30x30.GetImage(iconIndex);
  if (!icon.isNull() && icon.pixel(kLogoSize / 2, kLogoSize / 2) != 0) return icon;
  return picture.scaled(kLogoSize, kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool TCallReminderForm::MayAnswer() {
  const auto& settingsOpen = FormOpenersIn(GuiServices()).IsMediaSettingsOpen;
  if (!settingsOpen || !settingsOpen()) return true;
  SkinObject().ShowInfo(this, CannotAnswerText());
  return false;
}

void TCallReminderForm::AcceptInHost() {
  MarkAccepted();
  TBaseCallFrame* panel = PanelOf(User());
  if (panel == nullptr) return;
  panel->btnAcceptClick();
  ShowChatWindow();
}

void TCallReminderForm::lblAcceptClick() {
  if (User() == nullptr || !MayAnswer()) return;
  ClearReminders(InviteClass());
  AcceptInHost();
  CloseSoon();
}

void TCallReminderForm::lblRefuseClick() {
  if (User() == nullptr) return;
  ClearReminders(InviteClass());
  if (TBaseCallFrame* panel = PanelOf(User())) panel->btnRefuseClick();
  CloseSoon();
}

}  // namespace quarv
