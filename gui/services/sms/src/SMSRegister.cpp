#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SMSMainFrm.h"
#include "quarv/ServiceWindows.h"
#include "quarv/SmsMsgs.h"

namespace quarv {

// The SMS window: found, opened at a page, handed what arrives while it
// was closed, opened for a group's members.
void RegisterSMSWindows(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  openers.FindSMSForm = []() -> QWidget* { return TQuarvVclfn::FindForm<TSMSMainForm>(); };
  openers.ShowSMS = [](QScreen* monitor, int page, const QString& number, bool show) -> QWidget* {
    return TSMSMainForm::ShowSMS(monitor, page, nullptr, show, number);
  };
  openers.HandSMSEvent = [](QWidget* form, TQMsg& event) {
    auto* sms = qobject_cast<TSMSMainForm*>(form);
    if (sms == nullptr) return;
    if (auto* result = dynamic_cast<TSmsSendTextResultMsg*>(&event))
      sms->OnSmsResult(*result);
    else if (auto* received = dynamic_cast<TSmsRecvTextMsg*>(&event))
      sms->OnSmsReceived(*received);
  };
  openers.ShowSMSToUsers = [](QScreen* monitor, const QList<TUser*>& recipients) {
    TSMSMainForm::ShowSMS(monitor, TSMSMainForm::kNewPage, &recipients, true, QString());
  };
}

}  // namespace quarv
