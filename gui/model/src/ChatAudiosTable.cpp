/*
 * Keeps one record per voice message and conversation, with its transfer and read states. Save
 * adds the row, the setters change its states later, and the getters read them back with a default
 * when there is none. Without a connection the writers do nothing and the getters return that same
 * default.
 */
#include "quarv/ChatAudiosTable.h"

namespace quarv {

// Saving a known message again changes nothing, not even its states; those change through the
// setters. The lookup uses the owner, group type, group and remote user along with the audio id,
// so the same audio can have a row in each of several conversations.
void TChatAudiosTable::Save(TGroupType groupType, const QString& audioID, int readState, int64_t saveDate,
                            int64_t transState, int64_t audioSeconds, const QString& fileExt,
                            int64_t toUserID, int64_t fromUserID, int64_t remoteUserID, int64_t groupID) {
  if (!Connected()) return;
  // One row per picture or voice message and conversation: the first stays.
  if (ConversationHas("ChatAudios", "AudioID", audioID, groupType, remoteUserID, groupID)) return;
  Run(QStringLiteral(
          "insert into ChatAudios (OwnerUserID, GroupType, GroupID, RemoteUserID, FromUserID, ToUserID, "
          "AudioID, AudioSeconds, FileExt, TransState, SaveDate, ReadState) values(:OwnerUserID, "
          ":GroupType, :GroupID, :RemoteUserID, :FromUserID, :ToUserID, :AudioID, :AudioSeconds, "
          ":FileExt, :TransState, :SaveDate, :ReadState)"),
      {{"OwnerUserID", MyUserID()},
       {"GroupType", groupType},
       {"GroupID", groupID},
       {"RemoteUserID", remoteUserID},
       {"FromUserID", fromUserID},
       {"ToUserID", toUserID},
       {"AudioID", audioID},
       {"AudioSeconds", audioSeconds},
       {"FileExt", fileExt},
       {"TransState", transState},
       {"SaveDate", saveDate},
       {"ReadState", readState}});
}

// Matches by audio id alone, so when the audio is stored for several conversations, all of its
// rows change together.
void TChatAudiosTable::SetTransState(const QString& audioID, int64_t transState) {
  if (!Connected()) return;
  Run(QStringLiteral("update ChatAudios set TransState = :TransState where AudioID = :AudioID"),
      {{"TransState", transState}, {"AudioID", audioID}});
}

void TChatAudiosTable::SetReadState(const QString& audioID, int readState) {
  if (!Connected()) return;
  Run(QStringLiteral("update ChatAudios set ReadState = :ReadState where AudioID = :AudioID"),
      {{"ReadState", readState}, {"AudioID", audioID}});
}

uint8_t TChatAudiosTable::GetReadState(const QString& audioID) {
  if (!Connected()) return 0;
  auto query =
      OpenQuery(QStringLiteral("select * from ChatAudios where AudioID = :AudioID"), {{"AudioID", audioID}});
  // No row reads as 0. The cast keeps the low eight bits, so stored values have to stay within 0
  // to 255.
  return query->GetEof()
             ? 0
             : static_cast<uint8_t>(query->FieldByName(QStringLiteral("ReadState"))->GetAsInteger());
}

// Looks only at the current user's rows. An unknown audio gives 1, not 0 as in GetReadState.
int TChatAudiosTable::GetTransState(const QString& audioID) {
  if (!Connected()) return 1;
  auto query = OpenQuery(
      QStringLiteral(
          "select TransState from ChatAudios where OwnerUserID = :OwnerUserID and AudioID = :AudioID"),
      {{"OwnerUserID", MyUserID()}, {"AudioID", audioID}});
  return query->GetEof() ? 1 : query->FieldByName(QStringLiteral("TransState"))->GetAsInteger();
}

// Moves the current user's rows from state -1 to 2 in one statement; rows in other states stay.
// The old and new values belong to the same column, so they need two parameter names.
void TChatAudiosTable::ReplaceTransState() {
  if (!Connected()) return;
  Run(QStringLiteral("update ChatAudios set TransState = :TransState where OwnerUserID = :OwnerUserID and "
                     "TransState = :OldTransState"),
      {{"TransState", 2}, {"OwnerUserID", MyUserID()}, {"OldTransState", -1}});
}

}  // namespace quarv
