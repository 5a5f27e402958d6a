#pragma once

// The saved login accounts, "<data path>LoginAccounts.ini" (0600, written
// atomically).
//
// GUI thread only.

#include "quarv/LoginAccount.h"

namespace quarv {

class TLoginAccountList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;

  TLoginAccount* GetItem(int index) const;
  TLoginAccount* FindByUserID(int64_t id) const;
  int IndexOfUserID(int64_t id) const;
  // The first account whose name equals the text without regard to case; -1.
  int IndexOfLoginName(const QString& text) const;
  int IndexOfCurrent() const;
  void SetCurrent(const TLoginAccount* account);

  // The file when it exists; any error keeps what was loaded before.
  void Load();
  // Writes the file readable by the user only; a failure is logged.
  void Save() const;
};

}  // namespace quarv
