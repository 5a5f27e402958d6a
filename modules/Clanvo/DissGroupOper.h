#pragma once

// CDissGroupOper: the discussion object (group type 5, media type 10). A
// discussion has no acceptance step: being invited is being a member.
// Threads as CBaseGroupOper says.

#include "BaseGroupOper.h"

class CDissGroupOper : public CBaseGroupOper {
 public:
  // Start-up thread: registers its handlers.
  explicit CDissGroupOper(CoreInterface* core);
  ~CDissGroupOper() override;

  int GetGroupType() const override { return 5; }
  int GetMediaType() const override { return 10; }
  const char* GetXmlName() const override { return "discussion"; }
  bool ListsMembersOnCreate() const override { return true; }

  void OnGroupNotify(const MGroupOperMessage& operation) override;
  void OnGroupSignal(const MGroupOperMessage&) override {}

 protected:
  void OnInviteAnswer(const MDBMediaMessage& answer) override;
};
