/*
 * Describes one remembered login: its name, encoded password, status and avatar. The password is
 * kept only in encoded form and is converted by GetPassword and SetPassword, both using a context
 * built from the login name. The avatar is loaded on first use and then kept in the object.
 */
#include "quarv/LoginAccount.h"

#include <QDir>
#include <QFileInfo>

#include "quarv/IconsForm.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvPicfn.h"
#include "util/SafeName.h"

namespace quarv {

const TClassInfo& TLoginAccount::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TLoginAccount>(QStringLiteral("TLoginAccount"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("LoginName"), &TLoginAccount::LoginName)
          .Field(QStringLiteral("PasswordEn"), &TLoginAccount::PasswordEn)
          .Field(QStringLiteral("SavePassword"), &TLoginAccount::SavePassword)
          .Field(QStringLiteral("Status"), &TLoginAccount::Status)
          .Field(QStringLiteral("UserID"), &TLoginAccount::UserID)
          .Field(QStringLiteral("Nickname"), &TLoginAccount::Nickname)
          .Field(QStringLiteral("AvatarType"), &TLoginAccount::AvatarType)
          .Field(QStringLiteral("AvatarName"), &TLoginAccount::AvatarName)
          .Build();
  return info;
}

// The lower-case name makes Anna and anna share one context. LoginName has to be set before the
// password, because decoding must use the context that encoding used.
QString TLoginAccount::PasswordContext() const {
  return QStringLiteral("LoginAccounts/") + LoginName.toLower();
}

QString TLoginAccount::GetPassword() const { return TPalvofn::DecodePassword(PasswordEn, PasswordContext()); }

void TLoginAccount::SetPassword(const QString& text) {
  PasswordEn = TPalvofn::EncodePassword(text, PasswordContext());
}

namespace {

// The avatar file the account names, or empty.
QString AccountAvatarFile(TAvatarTypeEnum type, const QString& name) {
  if (name.isEmpty()) return QString();
  if (type == ateSystem) {
    const std::optional<std::string> safe = palvo::util::SafeLocalFileName(name.toStdString());
    if (!safe) return QString();
    return paths::ShippedPath(QStringLiteral("Avatars/") + QString::fromStdString(*safe));
  }
  // A custom avatar lies in the avatar cache of the data folder.
  const QString dataPath = QDir::cleanPath(GetAppDataPath());
  // The canonical path has links and ".." resolved, and is empty for a missing file. The added
  // slash stops a sibling such as /data/app2 from passing as part of /data/app.
  const QString file = QFileInfo(name).canonicalFilePath();
  if (file.isEmpty() || !file.startsWith(QDir(dataPath).canonicalPath() + QLatin1Char('/'))) return QString();
  return file;
}

}  // namespace

const QImage& TLoginAccount::LoadAvatar() {
  if (m_avatarLoaded) return m_avatar;
  // Set before the attempt, so a missing or broken picture is tried once and the default avatar
  // stays. A later change of AvatarName does not reload it here.
  m_avatarLoaded = true;
  const QString file = AccountAvatarFile(AvatarType, AvatarName);
  if (!file.isEmpty() && QFileInfo(file).isFile()) {
    if (std::unique_ptr<TGraphic> graphic = TQuarvPicfn::LoadGraphicFile(file)) m_avatar = graphic->Image();
  }
  if (m_avatar.isNull()) {
    m_avatar = IconsForm().GetDefaultAvatar().GetGPImage();
  }
  return m_avatar;
}

}  // namespace quarv
