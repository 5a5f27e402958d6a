#pragma once

// What the status menus need of the application: the user's status list,
// my status and the command that changes it. The application registers
// one in the services object (GuiServices().StatusSource).
//
// GUI thread only.

#include <QString>
#include <vector>

#include "quarv/UserStatus.h"

namespace quarv {

// One entry of the user's status list as the status menu shows it.
struct TStatusMenuEntry {
  TUserStatusEnum Status = usOnline;
  QString Desc;
  QString DisplayText;
};

class IUserStatusSource {
 public:
  virtual ~IUserStatusSource() = default;
  // False before the first login.
  virtual bool HasCurrentUser() const = 0;
  virtual std::vector<TStatusMenuEntry> StatusEntries() const = 0;
  virtual TUserStatusEnum CurrentStatus() const = 0;
  virtual QString CurrentStatusDesc() const = 0;
  virtual bool IsOnline() const = 0;
  // The caption format of the entry in force; "%s" is its display text.
  virtual QString CurrentFmt() const = 0;
  // The do-not-disturb notice is shown once the server confirms the switch.
  virtual void RememberQuietNotice() = 0;
  virtual void ChangeMyStatus(TUserStatusEnum status, const QString& desc) = 0;
};

}  // namespace quarv
