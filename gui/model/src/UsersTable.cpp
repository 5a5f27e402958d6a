/*
 * Keeps a per-contact setting, whether the chat closes after sending, in the local Users table.
 * Rows are keyed by the logged-in user and the contact, so accounts sharing one database keep
 * separate settings.
 */
#include "quarv/UsersTable.h"

namespace quarv {

bool TUsersTable::GetCloseChatAfterSend(int64_t userID) {
  if (!Connected()) return false;
  auto query = OpenQuery(
      QStringLiteral(
          "select CloseChatAfterSend from Users where OwnerUserID = :OwnerUserID and UserID = :UserID"),
      {{"OwnerUserID", MyUserID()}, {"UserID", userID}});
  // A missing row reads as false, the same answer as without a connection.
  return !query->GetEof() && query->FieldByName(QStringLiteral("CloseChatAfterSend"))->GetAsBoolean();
}

void TUsersTable::SetCloseChatAfterSend(bool value, int64_t userID) {
  if (!Connected()) return;
  const int64_t id =
      FirstID(QStringLiteral("select * from Users where OwnerUserID = :OwnerUserID and UserID = :UserID"),
              {{"OwnerUserID", MyUserID()}, {"UserID", userID}});
  // An ID of 0 means no row yet, so one is inserted; otherwise the row is updated by its own ID.
  if (id == 0) {
    Run(QStringLiteral(
            "insert into Users (OwnerUserID, UserID, CloseChatAfterSend) values(:OwnerUserID, :UserID, "
            ":CloseChatAfterSend)"),
        {{"OwnerUserID", MyUserID()}, {"UserID", userID}, {"CloseChatAfterSend", value}});
  } else {
    Run(QStringLiteral("update Users set CloseChatAfterSend = :CloseChatAfterSend where ID = :ID"),
        {{"CloseChatAfterSend", value}, {"ID", id}});
  }
}

}  // namespace quarv
