#pragma once

// TDiscussionMsgForm: the discussion system message dialog, modeless, a new one
// each time; the avatar of the discussion it is about, or of the first discussion
// known when none is named.
//
// GUI thread only.

#include "quarv/BaseGroupMsgForm.h"

namespace quarv {

class TDiscussion;

class TDiscussionMsgForm : public TBaseGroupMsgForm {
  Q_OBJECT

 public:
  explicit TDiscussionMsgForm(QWidget* owner = nullptr);

  static void ShowMsg(TDiscussion* discussion, const QString& text);
  static TDiscussionMsgForm* Show(TDiscussion* discussion, const QString& text);

  TDiscussion* Discussion() const { return m_discussion; }

 private:
  TDiscussion* m_discussion = nullptr;
};

}  // namespace quarv
