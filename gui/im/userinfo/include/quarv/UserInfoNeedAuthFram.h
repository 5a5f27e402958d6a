#pragma once

// The verification page of my information: how others may add me as a
// friend (anyone, with a request I check, nobody). A change goes out on
// Apply (SetAuthType) and my profile takes it at once.
//
// GUI thread only.

#include "quarv/AuthType.h"
#include "quarv/BaseUserInfoFram.h"

class QLabel;
class QRadioButton;

namespace quarv {

class TUserInfoNeedAuthFrame : public TBaseUserInfoFrame {
  Q_OBJECT

 public:
  explicit TUserInfoNeedAuthFrame(QWidget* owner = nullptr);
  ~TUserInfoNeedAuthFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool IsModified() const override;

  // The ticked value.
  TAuthTypeEnum Ticked() const;

  QLabel* lblPrompt;
  QLabel* lblHint;
  QRadioButton* rbAllowAll;
  QRadioButton* rbNeedCheck;
  QRadioButton* rbDisableAll;
};

}  // namespace quarv
