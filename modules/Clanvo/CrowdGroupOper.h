#pragma once

// CCrowdGroupOper: the crowd object (group type 3, media type 9): the
// invitation and application exchanges and the crowd's files (its
// CCrowdFile). Threads as CBaseGroupOper says.

#include "BaseGroupOper.h"

class CCrowdGroupOper : public CBaseGroupOper {
 public:
  // Start-up thread: registers its handlers and its file object's.
  explicit CCrowdGroupOper(CoreInterface* core);
  ~CCrowdGroupOper() override;

  int GetGroupType() const override { return 3; }
  int GetMediaType() const override { return 9; }
  const char* GetXmlName() const override { return "crowd"; }
  bool ListsMembersOnCreate() const override { return false; }

  void OnGroupNotify(const MGroupOperMessage& operation) override;
  void OnGroupSignal(const MGroupOperMessage& operation) override;

 protected:
  void OnApplyAnswer(const MDBMediaMessage& answer) override;
  void OnInviteReplyAnswer(const MDBMediaMessage& answer) override;
  void OnApplyReplyAnswer(const MDBMediaMessage& answer) override;
  void OnFileNotice(const MGroupTransMessage& record) override;
};
