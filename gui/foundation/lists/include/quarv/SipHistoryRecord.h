#pragma once

// One call of the SIP phone's history, a row of the user database's
// "SipHistories" table: its published properties are the table's columns,
// so the data model's generic row reader fills it like every other record.
//
// A plain value; one thread at a time.

#include <QString>
#include <cstdint>

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TSipHistoryRecord : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int64_t ID = 0;  // 0 until the record is stored
  int64_t OwnerUserID = 0;
  bool Connected = false;
  int64_t Direction = 0;  // 0 dialled, 1 incoming
  TDateTime LastChatDate = 0;
  int64_t LastChatSec = 0;  // the call's length
  QString PhoneNumber;
};

}  // namespace quarv
