#pragma once

// TNewMailReminderForm: the corner notice of one new mail (sender and
// subject). A click on the text opens the web mail page when one is set
// and tells the main window that the new mail was looked at; the notice
// closes when mail detection is switched off. One notice per mail.
//
// GUI thread only.

#include "quarv/BaseReminderFrm.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TUIIMSysOptionsChangedMsg;

class TNewMailReminderForm : public TBaseReminderForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 260;
  static constexpr int kHeight = 150;

  explicit TNewMailReminderForm(QWidget* owner = nullptr);

  static void ShowMail(const QString& fromAddress, const QString& fromName, const QString& subject);
  static TNewMailReminderForm* Show(const QString& fromAddress, const QString& fromName,
                                    const QString& subject);

  // Opens the web mail page (http or https only) and reports the click.
  void EmailInfoClick();

  QUARV_PUBLISHED_TEXT(ResEmailInfoFmt, QStringLiteral("发件人：%s\r\n\r\n主  题：%s"));
  TMvsLabel* lblEmailInfo = nullptr;

 private:
  void OnSysOptionsChanged(TUIIMSysOptionsChangedMsg& msg);
};

}  // namespace quarv
