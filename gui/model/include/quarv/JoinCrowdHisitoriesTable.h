#pragma once

// Crowd join requests and invitations, one row per (crowd, remote user)
// with the latest one in either direction and its state: 0 wait, 1
// accepted, 2 refused. CrowdXml is the crowd as payload XML.
//
// GUI thread only.

#include "quarv/RequestHistoriesTable.h"

namespace quarv {

class TJoinCrowdHistoryRecord;
class TJoinCrowdHistoryRecordList;

class TJoinCrowdHisitoriesTable : public TRequestHistoriesTable {
 public:
  explicit TJoinCrowdHisitoriesTable(TDBConnection* connection)
      : TRequestHistoriesTable(connection, "JoinCrowdHistories", "JoinState") {}

  // Inserts the row, or updates it: the reasons only where their flag is
  // set, the date only with its flag; CrowdXml, CrowdAuthType and the
  // nickname stay.
  void Save(const QString& crowdXml, int crowdAuthType, int64_t saveDate, bool saveDateFlag, int joinState,
            const QString& refuseReason, bool refuseReasonFlag, const QString& applyReason,
            bool applyReasonFlag, int64_t toUserID, int64_t fromUserID, const QString& remoteUserNickname,
            int64_t remoteUserID, int64_t crowdID);
  void SetJoinState(int joinState, int64_t remoteUserID, int64_t crowdID);
  void DeleteByCrowd(int64_t crowdID);
  bool Exists(int joinState, int64_t toUserID, int64_t fromUserID, int64_t remoteUserID, int64_t crowdID);
  bool Load(TJoinCrowdHistoryRecord& record, int64_t remoteUserID, int64_t crowdID);
  // Newest first.
  void LoadAll(TJoinCrowdHistoryRecordList& list);
};

}  // namespace quarv
