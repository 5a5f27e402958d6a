#pragma once

// The SMS rows of the per-user database as the pages write them: a sent SMS
// with its conversation, a received one, one recipient's result; the names
// a number is shown by and the text that is sent. Every row is the logged-in
// user's.
//
// GUI thread only.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "quarv/UserDBClasses.h"

namespace quarv {

class TUser;

// The display name of the user that has the number as mobile, when there is
// one and the name is not empty; else the number.
QString GetSMSNumberName(const QString& number);
// The user that has the number as mobile, else a new user for it alone
// (a temporary id, the number as mobile and nickname) put in the registry.
TUser* SMSUserForNumber(const QString& number);
// The names of the numbers in order, joined by ", ".
QString GetSMSNumbersCaption(const QStringList& numbers);
// The typed text with the signature: my nickname, "(number)" when asked and
// not empty, and whether a reply reaches me.
QString MakeSMSText(const QString& typed, bool attachNumber, const QString& number);

// A sent SMS (numbers in order, text composed) at the server's now: the new
// history row (its ID is the session id of the send) and the conversation
// row pointed at it. False when there is no open user database.
bool StoreSentSMS(const QStringList& numbers, const QString& text, TSMSHistoryRecord& history,
                  TSMSRecentRecord& recent);
// A received SMS from one number at a UTC Unix time, and its conversation.
bool StoreReceivedSMS(const QString& number, const QString& text, int64_t timeUtc, TSMSHistoryRecord& history,
                      TSMSRecentRecord& recent);
// One recipient's result of a sent SMS; the SMS's new result text (empty
// when it is unknown).
QString StoreSMSResult(int64_t historyId, const QString& number, int result);

}  // namespace quarv
