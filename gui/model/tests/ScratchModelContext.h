#pragma once

// A model context of its own for programs without an application (the fuzz
// target and the benchmark): a fresh store, logged in, no current user, no
// conference, no bus; an optional pinyin dictionary.

#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"

namespace quarv {

class TScratchModelContext : public ModelContext {
 public:
  explicit TScratchModelContext(THZPYDict* pinyin = nullptr) : m_pinyin(pinyin) {}

  TModelStore& Store() override { return m_store; }
  TUser* Me() const override { return nullptr; }
  int LoginState() const override { return 1; }
  TDateTime ServerNow() const override { return 0; }
  int64_t TickMs() const override { return 0; }
  bool HasAudioModule() const override { return true; }
  bool HasVideoModule() const override { return true; }
  TConf* CurrentConf() const override { return nullptr; }
  QString DataPath() const override { return {}; }
  TUserNameShowType UserNameShowType() const override { return unsMemoName; }
  bool DisableAllSounds() const override { return false; }
  void SetDisableAllSounds(bool) override {}
  bool DisableTrayIconFlash() const override { return false; }
  void SetDisableTrayIconFlash(bool) override {}
  bool HasPrivateChatReminder(const TDrawObject*) const override { return false; }
  int SendMsg(TQMsg&) override { return 0; }
  THZPYDict* Pinyin() const override { return m_pinyin; }
  TGroupSettingsStore& GroupSettings() override { return m_settings; }

 private:
  TModelStore m_store;
  TNullGroupSettingsStore m_settings;
  THZPYDict* m_pinyin;
};

// Requests that go nowhere.
class TNoModelRequests : public ModelRequests {
 public:
  void GetUserBaseInfo(int64_t) override {}
};

}  // namespace quarv
