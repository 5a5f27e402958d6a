/*
 * Keeps one record per picture and conversation, with the state of its transfer. Save adds the row
 * and the other methods change its state later. Without a connection nothing happens and the
 * caller is not told.
 */
#include "quarv/ChatGraphicsTable.h"

namespace quarv {

// A second call for the same picture in the same conversation leaves the stored row alone, even if
// the date or state differs. Another conversation gets its own row for the same id.
void TChatGraphicsTable::Save(TGroupType groupType, const QString& graphicID, int64_t saveDate,
                              int64_t transState, const QString& fileExt, int64_t toUserID,
                              int64_t fromUserID, int64_t remoteUserID, int64_t groupID) {
  if (!Connected()) return;
  // One row per picture or voice message and conversation: the first stays.
  if (ConversationHas("ChatGraphics", "GraphicID", graphicID, groupType, remoteUserID, groupID)) return;
  Run(QStringLiteral(
          "insert into ChatGraphics (OwnerUserID, GroupType, GroupID, RemoteUserID, FromUserID, ToUserID, "
          "GraphicID, FileExt, TransState, SaveDate) values(:OwnerUserID, :GroupType, :GroupID, "
          ":RemoteUserID, :FromUserID, :ToUserID, :GraphicID, :FileExt, :TransState, :SaveDate)"),
      {{"OwnerUserID", MyUserID()},
       {"GroupType", groupType},
       {"GroupID", groupID},
       {"RemoteUserID", remoteUserID},
       {"FromUserID", fromUserID},
       {"ToUserID", toUserID},
       {"GraphicID", graphicID},
       {"FileExt", fileExt},
       {"TransState", transState},
       {"SaveDate", saveDate}});
}

// Updates every row with this id, across conversations; an unknown id changes nothing.
void TChatGraphicsTable::SetTransState(const QString& graphicID, int64_t transState) {
  if (!Connected()) return;
  Run(QStringLiteral("update ChatGraphics set TransState = :TransState where GraphicID = :GraphicID"),
      {{"TransState", transState}, {"GraphicID", graphicID}});
}

// Turns state -1 into 2 for the current user only, leaving finished or otherwise marked rows
// alone.
void TChatGraphicsTable::ReplaceTransState() {
  if (!Connected()) return;
  Run(QStringLiteral("update ChatGraphics set TransState = :TransState where OwnerUserID = :OwnerUserID and "
                     "TransState = :OldTransState"),
      {{"TransState", 2}, {"OwnerUserID", MyUserID()}, {"OldTransState", -1}});
}

}  // namespace quarv
