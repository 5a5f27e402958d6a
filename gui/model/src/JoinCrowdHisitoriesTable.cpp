#include "quarv/JoinCrowdHisitoriesTable.h"

#include "quarv/UserDBClasses.h"

namespace quarv {

void TJoinCrowdHisitoriesTable::Save(const QString& crowdXml, int crowdAuthType, int64_t saveDate, bool saveDateFlag,
                                     int joinState, const QString& refuseReason, bool refuseReasonFlag,
                                     const QString& applyReason, bool applyReasonFlag, int64_t toUserID,
                                     int64_t fromUserID, const QString& remoteUserNickname, int64_t remoteUserID,
                                     int64_t crowdID) {
  if (!Connected()) return;
  auto row = OpenQuery(QStringLiteral("select ID, ApplyReason, RefuseReason from JoinCrowdHistories where OwnerUserID "
                                      "= :OwnerUserID and CrowdID = :CrowdID and RemoteUserID = :RemoteUserID"),
                       {{"OwnerUserID", MyUserID()}, {"CrowdID", crowdID}, {"RemoteUserID", remoteUserID}});
  if (row->GetEof()) {
    Run(QStringLiteral("insert into JoinCrowdHistories (OwnerUserID, CrowdID, CrowdXml, CrowdAuthType, RemoteUserID, "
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
  const int64_t id = FieldAsInt64(row->FieldByName(QStringLiteral("ID")));
  const QString apply = applyReasonFlag ? applyReason : FieldAsString(row->FieldByName(QStringLiteral("ApplyReason")));
  const QString refuse =
      refuseReasonFlag ? refuseReason : FieldAsString(row->FieldByName(QStringLiteral("RefuseReason")));
  const QString head = QStringLiteral(
      "update JoinCrowdHistories set FromUserID = :FromUserID, ToUserID = :ToUserID, JoinState = :JoinState, "
      "ApplyReason = :ApplyReason, RefuseReason = :RefuseReason ");
  if (saveDateFlag) {
    Run(head + QStringLiteral(", SaveDate = :SaveDate where ID = :ID"),
        {{"FromUserID", fromUserID},
         {"ToUserID", toUserID},
         {"JoinState", joinState},
         {"ApplyReason", apply},
         {"RefuseReason", refuse},
         {"SaveDate", saveDate},
         {"ID", id}});
  } else {
    Run(head + QStringLiteral("where ID = :ID"), {{"FromUserID", fromUserID},
                                                   {"ToUserID", toUserID},
                                                   {"JoinState", joinState},
                                                   {"ApplyReason", apply},
                                                   {"RefuseReason", refuse},
                                                   {"ID", id}});
  }
}

void TJoinCrowdHisitoriesTable::SetJoinState(int joinState, int64_t remoteUserID, int64_t crowdID) {
  if (!Connected()) return;
  Run(QStringLiteral("update JoinCrowdHistories set JoinState = :JoinState where OwnerUserID = :OwnerUserID and "
                     "CrowdID = :CrowdID and RemoteUserID = :RemoteUserID"),
      {{"JoinState", joinState}, {"OwnerUserID", MyUserID()}, {"CrowdID", crowdID}, {"RemoteUserID", remoteUserID}});
}

void TJoinCrowdHisitoriesTable::DeleteByCrowd(int64_t crowdID) {
  if (!Connected()) return;
  Run(QStringLiteral("delete from JoinCrowdHistories where OwnerUserID = :OwnerUserID and CrowdID = :CrowdID"),
      {{"OwnerUserID", MyUserID()}, {"CrowdID", crowdID}});
}

bool TJoinCrowdHisitoriesTable::Exists(int joinState, int64_t toUserID, int64_t fromUserID, int64_t remoteUserID,
                                       int64_t crowdID) {
  if (!Connected()) return false;
  return FirstID(QStringLiteral("select ID from JoinCrowdHistories where OwnerUserID = :OwnerUserID and CrowdID = "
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
  auto query = OpenQuery(QStringLiteral("select * from JoinCrowdHistories where OwnerUserID = :OwnerUserID and "
                                        "CrowdID = :CrowdID and RemoteUserID = :RemoteUserID"),
                         {{"OwnerUserID", MyUserID()}, {"CrowdID", crowdID}, {"RemoteUserID", remoteUserID}});
  if (query->GetEof()) return false;
  record.LoadFromQuery(*query);
  return true;
}

void TJoinCrowdHisitoriesTable::LoadAll(TJoinCrowdHistoryRecordList& list) {
  list.Clear();
  if (!Connected()) return;
  TDBParams params;
  params.ParamByName(QStringLiteral("OwnerUserID"))->SetAsInt64(MyUserID());
  list.LoadFromSQL(Connection(),
                   QStringLiteral("select * from JoinCrowdHistories where OwnerUserID = :OwnerUserID order by SaveDate desc"),
                   &params);
}

bool TJoinCrowdHisitoriesTable::Delete(int64_t id) {
  if (!Connected()) return false;
  Run(QStringLiteral("delete from JoinCrowdHistories where ID = :ID"), {{"ID", id}});
  return true;
}

}  // namespace quarv
