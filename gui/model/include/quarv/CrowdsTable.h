#pragma once

// The per-crowd message settings ("Crowds", by CrowdID).

#include "quarv/GroupSettingsTable.h"

namespace quarv {

class TCrowdsTable : public TGroupSettingsTable {
 public:
  explicit TCrowdsTable(TDBConnection* connection) : TGroupSettingsTable(connection, "Crowds", "CrowdID") {}
};

}  // namespace quarv
