#pragma once

// TCrowdMsgForm: the crowd system message dialog, modeless, a new one
// each time; the avatar of the crowd it is about, or of the first crowd
// known when none is named.
//
// GUI thread only.

#include "quarv/BaseGroupMsgForm.h"

namespace quarv {

class TCrowd;

class TCrowdMsgForm : public TBaseGroupMsgForm {
  Q_OBJECT

 public:
  explicit TCrowdMsgForm(QWidget* owner = nullptr);

  static void ShowMsg(TCrowd* crowd, const QString& text);
  static TCrowdMsgForm* Show(TCrowd* crowd, const QString& text);

  TCrowd* Crowd() const { return m_crowd; }

 private:
  TCrowd* m_crowd = nullptr;
};

}  // namespace quarv
