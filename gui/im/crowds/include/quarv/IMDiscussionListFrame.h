#pragma once

// The discussions page of the crowds and discussions tab: my discussions
// with their commands. Anyone in a discussion may rename or leave it;
// leaving asks first. A rename is looked up again after the input box
// closes and is sent only when the discussion still exists and the name
// changed.
//
// GUI thread only.

#include "quarv/IMGroupListFrame.h"

namespace quarv {

class TDiscussion;
class TIMDiscussionListBox;

class TIMDiscussionListFrame : public TIMGroupListFrame {
  Q_OBJECT

 public:
  explicit TIMDiscussionListFrame(QWidget* owner = nullptr);
  ~TIMDiscussionListFrame() override;

  TIMDiscussionListBox* lbDiscussions;

  bool LocateObject(TDrawObject* object) override;
  bool LocateDiscussion(TDiscussion* discussion);
  void UpdateActions() override;
  void Translate() override;

  QAction* acDiscussionNew;
  QAction* acDiscussionChat;
  QAction* acDiscussionEditSubject;
  QAction* acDiscussionMsgRecv;
  QAction* acDiscussionMsgSkip;
  QAction* acDiscussionSkipPicMsg;
  QAction* acDiscussionLeave;
  QAction* acDiscussionSMSSendText;
  QAction* acAllDiscussionMsgRecv;
  QAction* acAllDiscussionMsgSkip;
  QAction* acAllDiscussionSkipPicMsg;
  QMenu* ppDiscussion;

 protected:
  TGroupType GroupType() const override;
  TQuarvObjectList& MyGroups() const override;
  TBaseFrameInfo* Settings() const override;
  int64_t IdOf(const TDrawObject& object) const override;
  TDrawObject* FindInRegistry(int64_t id) const override;
  TDrawObject* RegisterFromXml(const QString& xml) override;
  TRefUserList* MembersOf(TDrawObject* object) const override;
  void DeleteSettingsRow(int64_t id) override;
  void MarkDestroyed(TDrawObject& object) override;
  void GetMsgSettings(const TDrawObject& object, int& msgType, bool& skipPicMsg) const override;
  void SetMsgSettings(TDrawObject& object, int msgType, int skipPicMsg) override;
  bool SkipPicWhileBlocked() const override { return true; }
  bool NamedByMembers() const override { return true; }

 private:
  TDiscussion* SelectedDiscussion() const;
  void EditSubject();
  void LeaveDiscussion();
};

}  // namespace quarv
