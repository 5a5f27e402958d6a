#pragma once

// The crowd and discussion settings store (TGroupSettingsStore) kept in the
// user database's Crowds and Discussions tables.
//
// GUI thread only.

#include "quarv/CrowdsTable.h"
#include "quarv/DiscussionsTable.h"
#include "quarv/ModelContext.h"

namespace quarv {

class TUserDBGroupSettings : public TGroupSettingsStore {
 public:
  TUserDBGroupSettings(TCrowdsTable& crowds, TDiscussionsTable& discussions)
      : m_crowds(crowds), m_discussions(discussions) {}

  bool LoadSettings(TGroupKind kind, int64_t id, uint8_t& msgType, bool& skipPicMsg) override {
    return Table(kind).LoadSettings(msgType, skipPicMsg, id);
  }
  void SetMsgType(TGroupKind kind, int64_t id, uint8_t value) override { Table(kind).SetMsgType(value, id); }
  void SetSkipPicMsg(TGroupKind kind, int64_t id, bool value) override {
    Table(kind).SetSkipPicMsg(value, id);
  }

 private:
  TGroupSettingsTable& Table(TGroupKind kind) {
    return kind == TGroupKind::Crowd ? static_cast<TGroupSettingsTable&>(m_crowds) : m_discussions;
  }

  TCrowdsTable& m_crowds;
  TDiscussionsTable& m_discussions;
};

}  // namespace quarv
