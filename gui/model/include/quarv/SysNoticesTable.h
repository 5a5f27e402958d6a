#pragma once

// System notices, kept so that a notice (id and issue time) is announced
// once. Read through TSysNoticeRecordList::LoadAll.
//
// GUI thread only.

#include "quarv/BaseUserTable.h"

namespace quarv {

class TSysNoticesTable : public TBaseUserTable {
 public:
  using TBaseUserTable::TBaseUserTable;

  bool Exists(int64_t issueTime, int64_t noticeID);
  // Inserts or updates my row of the notice; SaveDate is the server's now.
  void Save(const QString& noticeTitle, const QString& noticeURL, int64_t issueTime, int64_t noticeType,
            int64_t noticeID);
};

}  // namespace quarv
