/*
 * Marks an account as logged in by taking named locks in the data folder, one for the account text
 * and one for a positive user id. Probing and taking both build their names through LockName, so
 * they meet on the same locks.
 */
#include "quarv/LoginLocks.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <memory>

#include "namedlock/NamedLock.h"
#include "quarv/AppInfo.h"
#include "quarv/QuarvPaths.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

using palvo::namedlock::NamedLock;

std::string LockFolder() { return WindowCtx().DataPath().toStdString(); }

bool Take(const QString& text) {
  auto lock = std::make_shared<NamedLock>();
  if (lock->TryAcquire(TLoginLocks::LockName(text).toStdString(), LockFolder()) !=
      NamedLock::Result::Acquired)
    return false;
  // The local pointer ends with this call, so ownership is shared with AppInfo first.
  AppInfo().HoldLoginLock(lock);
  return true;
}

}  // namespace

QString TLoginLocks::LockName(const QString& text) {
  const QString programName = QFileInfo(paths::ProgramFile()).fileName();
  return QString::fromLatin1(
      QCryptographicHash::hash((programName + text).toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool TLoginLocks::IsAlreadyLoggedIn(const QString& account, int64_t userId) {
  if (NamedLock::IsHeld(LockName(account).toStdString(), LockFolder())) return true;
  return userId > 0 && NamedLock::IsHeld(LockName(QString::number(userId)).toStdString(), LockFolder());
}

bool TLoginLocks::HoldForLogin(const QString& account, int64_t userId) {
  // Both locks are tried before the results combine, so a failed account lock doesn't skip the id.
  const bool byAccount = Take(account);
  const bool byId = userId <= 0 || Take(QString::number(userId));
  return byAccount && byId;
}

}  // namespace quarv
