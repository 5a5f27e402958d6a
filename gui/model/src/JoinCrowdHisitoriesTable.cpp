/*
 * Stores the requests to join crowds in the JoinCrowdHistories table. A request is found by the
 * own user, the crowd and the remote user; Save looks that key up first and so keeps one row for
 * it, updating the row when it exists. The statements written out here filter on MyUserID(), so
 * accounts sharing a database do not see each other's rows through them. Without a connection
 * these methods do nothing or return false.
 */
#include "quarv/JoinCrowdHisitoriesTable.h"

#include "quarv/UserDBClasses.h"

namespace quarv {

// Inserts the request or updates the row already there. The three flags matter only for an update:
// an insert stores both reasons and the date whatever the flags say. Mind the order of the
// neighbouring int64_t arguments, toUserID before fromUserID and remoteUserID before crowdID,
// since the compiler accepts them swapped.
void TJoinCrowdHisitoriesTable::Save(const QString& crowdXml, int crowdAuthType, int64_t saveDate,
                                     bool saveDateFlag, int joinState, const QString& refuseReason,
                                     bool refuseReasonFlag, const QString& applyReason, bool applyReasonFlag,
                                     int64_t toUserID, int64_t fromUserID, const QString& remoteUserNickname,
                                     int64_t remoteUserID, int64_t crowdID) {
  if (!Connected()) return;
  auto row = OpenQuery(
      QStringLiteral("select ID, ApplyReason, RefuseReason from JoinCrowdHistories where OwnerUserID "
                     "= :OwnerUserID and CrowdID = :CrowdID and RemoteUserID = :RemoteUserID"),
      {{"OwnerUserID", MyUserID()}, {"CrowdID", crowdID}, {"RemoteUserID", remoteUserID}});
  if (row->GetEof()) {
    Run(QStringLiteral(
            "insert into JoinCrowdHistories (OwnerUserID, CrowdID, CrowdXml, CrowdAuthType, RemoteUserID, "
            "RemoteUserNickname, FromUserID, ToUserID, JoinState, ApplyReason, RefuseReason, SaveDate) "
            "values(:OwnerUserID, :CrowdID, :CrowdXml, :CrowdAuthType, :RemoteUserID, "
            ":RemoteUserNickname, :FromUserID, :ToUserID, :JoinState, :ApplyReason, :RefuseReason, "
            ":SaveDate)"),
        {{"OwnerUserID", MyUserID()},
         {"CrowdID", crowdID},
         {"CrowdXml", crowdXml},
         {"CrowdAuthType", crowdAuthType},
         {"RemoteUserID", remoteUserID},
         {"RemoteUserNickname", remoteUserNickname},
         {"FromUserID", fromUserID},
         {"ToUserID", toUserID},
         {"JoinState", joinState},
         {"ApplyReason", applyReason},
         {"RefuseReason", refuseReason},
         {"SaveDate", saveDate}});
    return;
  }
  // The crowd's XML, its auth type and the remote nickname are not handed on here; they are given
  // only to the insert.
  UpdateRequest(*row, fromUserID, toUserID, joinState, applyReason, applyReasonFlag, refuseReason,
                refuseReasonFlag, saveDate, saveDateFlag);
}

// Changes an existing row only. When no row has this key, nothing is written and the caller is not
// told.
void TJoinCrowdHisitoriesTable::SetJoinState(int joinState, int64_t remoteUserID, int64_t crowdID) {
  if (!Connected()) return;
  Run(QStringLiteral(
          "update JoinCrowdHistories set JoinState = :JoinState where OwnerUserID = :OwnerUserID and "
          "CrowdID = :CrowdID and RemoteUserID = :RemoteUserID"),
      {{"JoinState", joinState},
       {"OwnerUserID", MyUserID()},
       {"CrowdID", crowdID},
       {"RemoteUserID", remoteUserID}});
}

// Removes the requests of all remote users for this crowd, but only those of the own user.
void TJoinCrowdHisitoriesTable::DeleteByCrowd(int64_t crowdID) {
  if (!Connected()) return;
  Run(QStringLiteral(
          "delete from JoinCrowdHistories where OwnerUserID = :OwnerUserID and CrowdID = :CrowdID"),
      {{"OwnerUserID", MyUserID()}, {"CrowdID", crowdID}});
}

// Stricter than the key used by Load: sender, receiver and state must match too, so a row whose
// JoinState has changed since no longer counts. An ID of 0 from FirstID is taken as no row.
bool TJoinCrowdHisitoriesTable::Exists(int joinState, int64_t toUserID, int64_t fromUserID,
                                       int64_t remoteUserID, int64_t crowdID) {
  if (!Connected()) return false;
  return FirstID(QStringLiteral(
                     "select ID from JoinCrowdHistories where OwnerUserID = :OwnerUserID and CrowdID = "
                     ":CrowdID and RemoteUserID = :RemoteUserID and FromUserID = :FromUserID and ToUserID "
                     "= :ToUserID and JoinState = :JoinState"),
                 {{"OwnerUserID", MyUserID()},
                  {"CrowdID", crowdID},
                  {"RemoteUserID", remoteUserID},
                  {"FromUserID", fromUserID},
                  {"ToUserID", toUserID},
                  {"JoinState", joinState}}) != 0;
}

bool TJoinCrowdHisitoriesTable::Load(TJoinCrowdHistoryRecord& record, int64_t remoteUserID, int64_t crowdID) {
  if (!Connected()) return false;
  auto query =
      OpenQuery(QStringLiteral("select * from JoinCrowdHistories where OwnerUserID = :OwnerUserID and "
                               "CrowdID = :CrowdID and RemoteUserID = :RemoteUserID"),
                {{"OwnerUserID", MyUserID()}, {"CrowdID", crowdID}, {"RemoteUserID", remoteUserID}});
  // On false the record keeps what it held, so the caller must test the result before reading it.
  if (query->GetEof()) return false;
  record.LoadFromQuery(*query);
  return true;
}

void TJoinCrowdHisitoriesTable::LoadAll(TJoinCrowdHistoryRecordList& list) { LoadRows(list); }

}  // namespace quarv
