#pragma once

// Requests of any group type (see BaseCoreCmdSender.h).

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TGroupSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void GetBaseInfo(TGroupType groupType, int64_t groupId);
  void MoveUserTo(TGroupType groupType, int64_t fromGroupId, int64_t toGroupId, int64_t userId);
};

}  // namespace quarv
