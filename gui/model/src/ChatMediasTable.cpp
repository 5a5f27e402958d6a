/*
 * Records calls between the current user and a remote user: Insert adds a row at the start, then
 * SetMediaState and SetEndDate update it. Without a connection all three do nothing.
 */
#include "quarv/ChatMediasTable.h"

namespace quarv {

// There is no search for an existing row here, so the caller has to insert a call once. The list
// binds every placeholder except :EndDate.
void TChatMediasTable::Insert(const QString& mediaChatID, int mediaType, int readState, int64_t startDate,
                              int mediaState, int64_t toUserID, int64_t fromUserID, int64_t remoteUserID) {
  if (!Connected()) return;
  // EndDate stays NULL until the call ends.
  Run(QStringLiteral(
          "insert into ChatMedias (OwnerUserID, RemoteUserID, FromUserID, ToUserID, MediaChatID, "
          "MediaType, MediaState, StartDate, EndDate, ReadState) values(:OwnerUserID, :RemoteUserID, "
          ":FromUserID, :ToUserID, :MediaChatID, :MediaType, :MediaState, :StartDate, :EndDate, "
          ":ReadState)"),
      {{"OwnerUserID", MyUserID()},
       {"RemoteUserID", remoteUserID},
       {"FromUserID", fromUserID},
       {"ToUserID", toUserID},
       {"MediaChatID", mediaChatID},
       {"MediaType", mediaType},
       {"MediaState", mediaState},
       {"StartDate", startDate},
       {"ReadState", readState}});
}

// A call is identified by its id and media type together, so rows with the same id but another
// type keep their state.
void TChatMediasTable::SetMediaState(const QString& mediaChatID, int mediaType, int mediaState) {
  if (!Connected()) return;
  Run(QStringLiteral("update ChatMedias set MediaState = :MediaState where MediaChatID = :MediaChatID and "
                     "MediaType = :MediaType"),
      {{"MediaState", mediaState}, {"MediaChatID", mediaChatID}, {"MediaType", mediaType}});
}

// Changes the end date alone; the media state needs its own call. If no row matches, nothing is
// written.
void TChatMediasTable::SetEndDate(const QString& mediaChatID, int mediaType, int64_t endDate) {
  if (!Connected()) return;
  Run(QStringLiteral(
          "update ChatMedias set EndDate = :EndDate where MediaChatID = :MediaChatID and MediaType = "
          ":MediaType"),
      {{"EndDate", endDate}, {"MediaChatID", mediaChatID}, {"MediaType", mediaType}});
}

}  // namespace quarv
