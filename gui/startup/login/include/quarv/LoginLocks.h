#pragma once

// The duplicate-login locks: while a user is logged in, its process holds
// two named locks, one for the account as typed and one for the user id,
// so that another process of the program refuses the same login. A lock's
// name is the SHA-256 (hexadecimal) of "<program file name><account>" or
// "<program file name><user id>": a typed account never becomes part of a
// path. Names compare exactly, as typed.
//
// GUI thread only.

#include <QString>
#include <cstdint>

namespace quarv {

class TLoginLocks {
 public:
  TLoginLocks() = delete;

  // The lock name for the text (an account, or a user id in decimal).
  static QString LockName(const QString& text);
  // True when another holder has the account's lock, or (userId > 0) the
  // lock of that user id.
  static bool IsAlreadyLoggedIn(const QString& account, int64_t userId);
  // Takes both locks and leaves them with the application settings until
  // the process ends; false when one of them could not be taken.
  static bool HoldForLogin(const QString& account, int64_t userId);
};

}  // namespace quarv
