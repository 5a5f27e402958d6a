#pragma once

// The other-servers page of the organisation tab: one root per other
// organisation server with its departments, users arriving with each
// department's user list. Presence changes re-sort the rows of the user
// at once. Menus and actions are those of the my-organisation page without
// my own menu, department chat, conferences, adding friends and drops.
//
// GUI thread only.

#include "quarv/IMPubGroupFrm.h"

namespace quarv {

class TServerDeletedMsg;
class TServerGroupListReportMsg;

class TIMOtherServerOrgsFrame : public TIMPubGroupFrame {
  Q_OBJECT

 public:
  explicit TIMOtherServerOrgsFrame(QWidget* owner = nullptr);
  ~TIMOtherServerOrgsFrame() override;

 private:
  void OnServerGroupListReport(TServerGroupListReportMsg& msg);
  void OnServerDeleted(TServerDeletedMsg& msg);
  void OnGroupUserListReport(TGroupUserListReportMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
};

}  // namespace quarv
