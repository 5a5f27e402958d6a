#pragma once

// One saved login account of the login window, kept in
// "<data path>LoginAccounts.ini" (TLoginAccountList). The saved password is
// never in clear: PasswordEn holds the sealed text of the password store
// (TPalvofn::EncodePassword), bound to "LoginAccounts/" and the lower-cased
// login name, so that a sealed text copied to another account does not
// open.
//
// GUI thread only.

#include <QImage>
#include <cstdint>

#include "quarv/BaseAvatarObject.h"
#include "quarv/QuarvPersistent.h"
#include "quarv/UserStatus.h"

namespace quarv {

class TLoginAccount : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // The clear password; empty when none is saved or the sealed text does
  // not open (the user types it again).
  QString GetPassword() const;
  // PasswordEn := the sealed text (empty for an empty password).
  void SetPassword(const QString& text);
  // The context the account's password is sealed under.
  QString PasswordContext() const;

  // Once: a custom avatar is AvatarName when that is an existing file inside
  // the data folder, a system avatar the shipped "Avatars/<name>" (the name
  // cut to its last part); a missing or unreadable file gives the default
  // avatar picture.
  const QImage& LoadAvatar();

  bool IsCurrent() const { return m_current; }

  QString LoginName;
  QString PasswordEn;
  bool SavePassword = false;
  TUserStatusEnum Status = usOnline;
  int64_t UserID = 0;
  QString Nickname;
  TAvatarTypeEnum AvatarType = ateSystem;
  QString AvatarName;

 private:
  friend class TLoginAccountList;
  QImage m_avatar;
  bool m_avatarLoaded = false;
  bool m_current = false;
};

}  // namespace quarv
