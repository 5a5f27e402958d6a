#pragma once

// One-to-one audio (MediaType 0) and video (1) calls: MediaState 0 not
// answered or refused, 1 accepted; Unix start and end dates (no end date
// until the call ends); ReadState 0 for an incoming call. Written, never
// read back by the GUI.
//
// GUI thread only.

#include "quarv/BaseUserTable.h"

namespace quarv {

class TChatMediasTable : public TBaseUserTable {
 public:
  using TBaseUserTable::TBaseUserTable;

  void Insert(const QString& mediaChatID, int mediaType, int readState, int64_t startDate, int mediaState,
              int64_t toUserID, int64_t fromUserID, int64_t remoteUserID);
  void SetMediaState(const QString& mediaChatID, int mediaType, int mediaState);
  void SetEndDate(const QString& mediaChatID, int mediaType, int64_t endDate);
};

}  // namespace quarv
