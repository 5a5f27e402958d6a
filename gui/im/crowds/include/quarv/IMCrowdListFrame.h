#pragma once

// The crowds page of the crowds and discussions tab: my crowds with their
// commands. The creator of a crowd edits its information, manages its
// members and may dissolve it; everybody else views the information and
// may leave. Leaving and dissolving ask first and send the request; the
// list changes only when the server's events arrive.
//
// GUI thread only.

#include "quarv/IMGroupListFrame.h"

namespace quarv {

class TCrowd;
class TIMCrowdListBox;
class TImUserDestroyedMsg;

class TIMCrowdListFrame : public TIMGroupListFrame {
  Q_OBJECT

 public:
  explicit TIMCrowdListFrame(QWidget* owner = nullptr);
  ~TIMCrowdListFrame() override;

  TIMCrowdListBox* lbCrowds;

  bool LocateObject(TDrawObject* object) override;
  bool LocateCrowd(TCrowd* crowd);
  void UpdateActions() override;
  void Translate() override;

  QAction* acCrowdNew;
  QAction* acViewFreshText;
  QAction* acViewSearchCrowd;
  QAction* acCrowdChat;
  QAction* acCrowdSMSSendText;
  QAction* acCrowdViewInfo;
  QAction* acCrowdModifyInfo;
  QAction* acCrowdMemberMgr;
  QAction* acCrowdMsgRecv;
  QAction* acCrowdMsgSkip;
  QAction* acCrowdSkipPicMsg;
  QAction* acCrowdLeave;
  QAction* acCrowdDestroy;
  QAction* acAllCrowdMsgRecv;
  QAction* acAllCrowdMsgSkip;
  QAction* acAllCrowdSkipPicMsg;
  QMenu* ppCrowd;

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
  bool SkipPicWhileBlocked() const override { return false; }
  bool NamedByMembers() const override { return false; }

 private:
  TCrowd* SelectedCrowd() const;
  bool IsMine(const TCrowd* crowd) const;
  void OnUserDestroyed(TImUserDestroyedMsg& msg);
  void ShowCrowdInfo(bool memberPage);
  void LeaveCrowd();
  void DestroyCrowd();
};

}  // namespace quarv
