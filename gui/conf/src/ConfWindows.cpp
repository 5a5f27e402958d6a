#include "quarv/ConfWindows.h"

#include "quarv/ConfInviteReminderFrm.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ConfNotifyReminderFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"

namespace quarv {

void RegisterConfWindows(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  openers.CreateConfMainForm = [](QScreen* monitor, int64_t confId, const QString& confXml,
                                  int64_t timeUtc) -> QWidget* {
    return CreateForm<TConfMainForm>(nullptr, timeUtc, confXml, confId, monitor);
  };
  openers.FindConfMainForm = []() -> QWidget* { return TConfMainForm::GetConfMainForm(); };
  openers.RefreshConfCaption = [](QWidget* form) {
    if (auto* conf = qobject_cast<TConfMainForm*>(form)) conf->UpdateCaption();
  };
  openers.ShowConfInvite = [](TUser* inviter, const QString& subject, int64_t confId) {
    TConfInviteReminderForm::ShowInvite(inviter, subject, confId);
  };
  openers.ShowConfNotify = [](TUser* sender, const QString& subject, const QString& startTime) {
    TConfNotifyReminderForm::ShowNotify(sender, subject, startTime);
  };
}

}  // namespace quarv
