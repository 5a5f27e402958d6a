#pragma once

// The chat general page. Only the three visible boxes change anything: the
// side bar and combined chat windows keep their stored values (the combine
// setting always reads False, so its warning box is never saved).
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

class QCheckBox;
class QGroupBox;

namespace quarv {

class TSysOptionsChatNormalFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsChatNormalFrame(QWidget* owner = nullptr);
  ~TSysOptionsChatNormalFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool IsModified() const override;

  QGroupBox* gbxChatForm;
  QCheckBox* cbAutoShowForm;
  QCheckBox* cbShowSideBar;
  QCheckBox* cbAcceptDither;
  QCheckBox* cbShowChatBalloon;
  QCheckBox* cbCombineChatForm;
  QCheckBox* cbNeedAlertWhenCloseCombineForm;

 private:
  void UpdateAlertBox();
};

}  // namespace quarv
