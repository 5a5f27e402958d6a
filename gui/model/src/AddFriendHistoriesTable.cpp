/*
 * Keeps the friend requests exchanged with each remote user as rows of AddFriendHistories, one
 * lookup key being the logged-in user together with the remote user. Save looks for that row first
 * and either inserts a complete one or leaves the change to UpdateRequest; the other methods query
 * or change the row directly. The methods that run their own SQL return early without a
 * connection, so callers see "nothing found" or no effect rather than an error.
 */
#include "quarv/AddFriendHistoriesTable.h"

#include "quarv/GuiServices.h"
#include "quarv/ModelContext.h"
#include "quarv/User.h"
#include "quarv/UserDBClasses.h"

namespace quarv {

namespace {

// My own authentication setting; the first value before login.
int MyAuthTypeForRequests() {
  // Both the context and the user can be missing, so each is tested before the setting is read.
  const ModelContext* context = GuiServices().Get<ModelContext>();
  const TUser* me = context ? context->Me() : nullptr;
  return me ? static_cast<int>(me->BaseInfo().AuthType) : 0;
}

}  // namespace

void TAddFriendHistoriesTable::Save(const QString& remoteUserNickname, bool applyReasonFlag, int64_t saveDate,
                                    bool saveDateFlag, int addState, const QString& refuseReason,
                                    bool refuseReasonFlag, const QString& applyReason, int64_t toUserID,
                                    int64_t fromUserID, int64_t remoteUserID) {
  // Without a connection the request is dropped silently; the caller gets no sign of it.
  if (!Connected()) return;
  auto row = OpenQuery(
      QStringLiteral("select ID, ApplyReason, RefuseReason from AddFriendHistories where OwnerUserID "
                     "= :OwnerUserID and RemoteUserID = :RemoteUserID"),
      {{"OwnerUserID", MyUserID()}, {"RemoteUserID", remoteUserID}});
  if (row->GetEof()) {
    // A first request stores both reasons and the date as given. The three flags play no part
    // here; they only matter for a row that exists already.
    Run(QStringLiteral(
            "insert into AddFriendHistories (OwnerUserID, OwnerAuthType, RemoteUserID, RemoteUserNickname, "
            "FromUserID, ToUserID, AddState, ApplyReason, RefuseReason, SaveDate) values(:OwnerUserID, "
            ":OwnerAuthType, :RemoteUserID, :RemoteUserNickname, :FromUserID, :ToUserID, :AddState, "
            ":ApplyReason, :RefuseReason, :SaveDate)"),
        {{"OwnerUserID", MyUserID()},
         {"OwnerAuthType", MyAuthTypeForRequests()},
         {"RemoteUserID", remoteUserID},
         {"RemoteUserNickname", remoteUserNickname},
         {"FromUserID", fromUserID},
         {"ToUserID", toUserID},
         {"AddState", addState},
         {"ApplyReason", applyReason},
         {"RefuseReason", refuseReason},
         {"SaveDate", saveDate}});
    return;
  }
  // The row goes along because it holds the stored reasons. The nickname is not passed, so a new
  // one given for an existing row is not used.
  UpdateRequest(*row, fromUserID, toUserID, addState, applyReason, applyReasonFlag, refuseReason,
                refuseReasonFlag, saveDate, saveDateFlag);
}

// No lookup comes first: if there is no row for the remote user, the update matches nothing and no
// row is created.
void TAddFriendHistoriesTable::SetAddState(int addState, int64_t remoteUserID) {
  if (!Connected()) return;
  Run(QStringLiteral(
          "update AddFriendHistories set AddState = :AddState where OwnerUserID = :OwnerUserID and "
          "RemoteUserID = :RemoteUserID"),
      {{"AddState", addState}, {"OwnerUserID", MyUserID()}, {"RemoteUserID", remoteUserID}});
}

bool TAddFriendHistoriesTable::Exists(int addState, int64_t toUserID, int64_t fromUserID,
                                      int64_t remoteUserID) {
  if (!Connected()) return false;
  // All five values must match, so the same pair of users in another state or direction does not
  // count. An ID of 0 stands for no row.
  return FirstID(QStringLiteral(
                     "select ID from AddFriendHistories where OwnerUserID = :OwnerUserID and RemoteUserID "
                     "= :RemoteUserID and FromUserID = :FromUserID and ToUserID = :ToUserID and AddState "
                     "= :AddState"),
                 {{"OwnerUserID", MyUserID()},
                  {"RemoteUserID", remoteUserID},
                  {"FromUserID", fromUserID},
                  {"ToUserID", toUserID},
                  {"AddState", addState}}) != 0;
}

bool TAddFriendHistoriesTable::Load(TAddFriendHistoryRecord& record, int64_t remoteUserID) {
  if (!Connected()) return false;
  auto query =
      OpenQuery(QStringLiteral("select * from AddFriendHistories where OwnerUserID = :OwnerUserID and "
                               "RemoteUserID = :RemoteUserID"),
                {{"OwnerUserID", MyUserID()}, {"RemoteUserID", remoteUserID}});
  // The record is left untouched when there is no row, so the caller must check the result before
  // using it.
  if (query->GetEof()) return false;
  record.LoadFromQuery(*query);
  return true;
}

void TAddFriendHistoriesTable::LoadAll(TAddFriendHistoryRecordList& list) { LoadRows(list); }

}  // namespace quarv
