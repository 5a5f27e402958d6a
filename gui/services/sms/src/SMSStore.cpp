/*
 * Writes sent and received messages to the user's database and turns phone numbers into users and
 * names. StoreSentSMS and StoreReceivedSMS fill in the history record and share Store, which also
 * updates the conversation's row. Both records are filled for the caller, who passes them on to
 * the pages.
 */
#include "quarv/SMSStore.h"

#include <memory>

#include "quarv/AllDataList.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/SMSHistoriesTable.h"
#include "quarv/SMSRecentsTable.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace smsstore {

// Inserts the SMS and points its conversation's row at it.
bool Store(TSMSHistoryRecord& history, TSMSRecentRecord& recent) {
  TUserDB* db = WindowCtx().MyUserDB();
  if (db == nullptr || !db->Connected() || history.Numbers.isEmpty()) return false;
  history.ID = 0;
  history.OwnerUserID = WindowCtx().MyUserID();
  // Must come before the recent row is filled: HistoryID below copies the ID that the insert puts
  // into the record.
  db->SMSHistoriesTable().Insert(history);
  recent.ID = 0;
  recent.OwnerUserID = history.OwnerUserID;
  recent.Numbers = history.Numbers;
  recent.HistoryID = history.ID;
  db->SMSRecentsTable().Save(recent);
  return true;
}

}  // namespace smsstore

QString GetSMSNumberName(const QString& number) {
  if (const TUser* user = WindowCtx().AllUsers().FindUserByMobile(number)) {
    const QString name = user->GetDisplayName();
    if (!name.isEmpty()) return name;
  }
  return number;
}

// Never gives up on an unknown number: it adds a user with a temporary ID to the shared list, with
// the number as nickname. The list owns that user, so callers must not delete it.
TUser* SMSUserForNumber(const QString& number) {
  TAllUserList& users = WindowCtx().AllUsers();
  if (TUser* user = users.FindUserByMobile(number)) return user;
  auto user = std::make_unique<TUser>();
  user->SetUserID(users.NewTempUserID());
  user->BaseInfo().Mobile = number;
  user->BaseInfo().Nickname = number;
  std::unique_ptr<TQuarvBase> base = std::move(user);
  return users.GetItem(users.Insert(base));
}

QString GetSMSNumbersCaption(const QStringList& numbers) {
  QStringList names;
  for (const QString& number : numbers) names << GetSMSNumberName(number);
  return names.join(QStringLiteral(", "));
}

QString MakeSMSText(const QString& typed, bool attachNumber, const QString& number) {
  return TPalvofn::MakeUserTitle(typed, attachNumber, number);
}

bool StoreSentSMS(const QStringList& numbers, const QString& text, TSMSHistoryRecord& history,
                  TSMSRecentRecord& recent) {
  // 0 marks an outgoing message and 1 a received one; BubbleStates relies on this.
  history.Direction = 0;
  history.MsgContent = text;
  history.MsgDate = WindowCtx().ServerNow();
  history.Numbers = numbers;
  history.SetSendResult(QString());
  return smsstore::Store(history, recent);
}

bool StoreReceivedSMS(const QString& number, const QString& text, int64_t timeUtc, TSMSHistoryRecord& history,
                      TSMSRecentRecord& recent) {
  history.Direction = 1;
  history.MsgContent = text;
  // The message carries UTC seconds, while the records hold local time.
  history.MsgDate = TQuarvSysfn::UtcUnixToLocal(timeUtc);
  history.Numbers = QStringList{number};
  history.SetSendResult(QString());
  return smsstore::Store(history, recent);
}

// Returns the text that SetNumberResult fills in, or an empty one without a database.
QString StoreSMSResult(int64_t historyId, const QString& number, int result) {
  QString text;
  if (TUserDB* db = WindowCtx().MyUserDB())
    db->SMSHistoriesTable().SetNumberResult(number, text, result, historyId);
  return text;
}

}  // namespace quarv
