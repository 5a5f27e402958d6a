#pragma once

// The settings page of one of my crowds: the join rule (the creator's) and
// my own message settings for the crowd. A member who is not the creator
// saves his message settings the moment he clicks; the creator saves with
// Apply or OK.
//
// GUI thread only.

#include "quarv/BaseCrowdInfoFram.h"
#include "quarv/PublishedText.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QRadioButton;

namespace quarv {

class TCrowdInfoSettingsFrame : public TBaseCrowdInfoFrame {
  Q_OBJECT

 public:
  explicit TCrowdInfoSettingsFrame(QWidget* owner = nullptr);

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool IsModified() const override;

  // The join rule chosen (TAuthTypeEnum), -1 when none.
  int NeedAuthIndex() const;
  // 1 block, 0 receive.
  int ChosenMsgType() const;

  QGroupBox* rgNeedAuth;
  QRadioButton* rbAllowAll;
  QRadioButton* rbNeedCheck;
  QRadioButton* rbDisallowAll;
  QButtonGroup* grpNeedAuth;
  QGroupBox* gbxMsgSetting;
  QRadioButton* rbRecvMsg;
  QRadioButton* rbSkipMsg;
  QCheckBox* cbSkipPicture;

  QUARV_PUBLISHED_TEXT(ResAllowAll, QStringLiteral("允许任何人加入该群"));
  QUARV_PUBLISHED_TEXT(ResNeedCheck, QStringLiteral("需要身份验证才能加入该群"));
  QUARV_PUBLISHED_TEXT(ResDisallowAll, QStringLiteral("不允许任何人加入该群"));

 private:
  void SettingClicked();

  // Set while the controls are loaded: their click handlers do nothing.
  bool m_loading = false;
};

}  // namespace quarv
