#pragma once

// Friend requests, one row per remote user with the latest request between
// us in either direction (FromUserID asked ToUserID) and its state: 0 wait,
// 1 accepted, 2 refused.
//
// GUI thread only.

#include "quarv/RequestHistoriesTable.h"

namespace quarv {

class TAddFriendHistoryRecord;
class TAddFriendHistoryRecordList;

class TAddFriendHistoriesTable : public TRequestHistoriesTable {
 public:
  explicit TAddFriendHistoriesTable(TDBConnection* connection)
      : TRequestHistoriesTable(connection, "AddFriendHistories", "AddState") {}

  // Inserts the remote user's row (OwnerAuthType = my own authentication
  // setting), or updates it: the reasons only where their flag is set, the
  // date only with its flag; nickname and OwnerAuthType stay.
  void Save(const QString& remoteUserNickname, bool applyReasonFlag, int64_t saveDate, bool saveDateFlag,
            int addState, const QString& refuseReason, bool refuseReasonFlag, const QString& applyReason,
            int64_t toUserID, int64_t fromUserID, int64_t remoteUserID);
  void SetAddState(int addState, int64_t remoteUserID);
  bool Exists(int addState, int64_t toUserID, int64_t fromUserID, int64_t remoteUserID);
  // False when there is no row.
  bool Load(TAddFriendHistoryRecord& record, int64_t remoteUserID);
  // Newest first.
  void LoadAll(TAddFriendHistoryRecordList& list);
};

}  // namespace quarv
