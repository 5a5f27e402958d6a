#pragma once

// The last guest join of a conference (user name and conference id), kept
// as object XML in "<data path>TQuickJoinConf.ini".
//
// GUI thread only.

#include <cstdint>

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TQuickJoinConf : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  static QString GetFileName();
  // The stored values; empty and 0 without a readable file.
  static void LoadLast(QString& userName, int64_t& confId);
  // Loads the file when it exists, sets both values and saves; a failure is
  // logged and otherwise ignored.
  static void SaveLast(const QString& userName, int64_t confId);

  QString UserName;
  int64_t ConfID = 0;
};

}  // namespace quarv
