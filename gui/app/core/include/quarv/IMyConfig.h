#pragma once

// The per-user settings as the application core sees them. The start-up
// windows provide the real settings object (saved as "Config.ini" in the
// user's folder) by registering an IMyConfigFactory in the services object;
// until one is registered the application keeps the defaults below in
// memory. The application creates one object at the first login and loads it.
//
// GUI thread only.

#include <memory>

#include "quarv/ModelContext.h"

namespace quarv {

class IMyConfig {
 public:
  virtual ~IMyConfig() = default;
  // Reads the user's file over the defaults; any error keeps the defaults.
  virtual void Load() {}
  virtual void Save() {}
  virtual TUserNameShowType UserNameShowType() const { return unsNickname; }
  virtual bool DisableAllSounds() const { return m_disableAllSounds; }
  virtual void SetDisableAllSounds(bool value) { m_disableAllSounds = value; }
  virtual bool DisableTrayIconFlash() const { return m_disableTrayIconFlash; }
  virtual void SetDisableTrayIconFlash(bool value) { m_disableTrayIconFlash = value; }
  // Hide the active chat or conference window while a snapshot is taken.
  virtual bool IMHideWhenSnapshot() const { return false; }
  virtual bool ConfHideWhenSnapshot() const { return false; }

 private:
  bool m_disableAllSounds = false;
  bool m_disableTrayIconFlash = false;
};

class IMyConfigFactory {
 public:
  virtual ~IMyConfigFactory() = default;
  virtual std::unique_ptr<IMyConfig> Create() = 0;
};

}  // namespace quarv
