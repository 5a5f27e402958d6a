/*
 * Supplies one avatar picture in three square sizes, each in colour and in gray, built on first
 * request and then cached. The getters go through LoadAvatars, which takes the bitmap from the
 * avatar file or from GetDefaultAvatar, scales it and fills the member bitmaps. m_loaded marks
 * these as current; a setter that really changes its value clears it, so the next getter rebuilds
 * them.
 */
#include "quarv/BaseAvatarObject.h"

#include <QFileInfo>

#include "ModelLogging.h"
#include "quarv/QuarvErrors.h"

namespace quarv {

namespace {

// Scaling quality of TQuarvBitmap::SetSize: high quality.
constexpr int kHighQuality = 0;

void CopyInto(const TQuarvBitmap& source, TQuarvBitmap& colour, TQuarvBitmap& gray) {
  colour.CopyFrom(source);
  gray.CopyFrom(source);
  gray.MakeGray(0);
}

}  // namespace

const TClassInfo& TBaseAvatarObject::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TBaseAvatarObject>(QStringLiteral("TBaseAvatarObject"),
                                                                      &TQuarvPersistent::StaticClassInfo())
                                     .Prop(QStringLiteral("AvatarFile"), &TBaseAvatarObject::AvatarFile,
                                           &TBaseAvatarObject::SetAvatarFile)
                                     .Prop(QStringLiteral("AvatarType"), &TBaseAvatarObject::AvatarType,
                                           &TBaseAvatarObject::SetAvatarType)
                                     .Build();
  return info;
}

TBaseAvatarObject::TBaseAvatarObject() = default;
TBaseAvatarObject::~TBaseAvatarObject() = default;

// Setting the path it already has keeps the cache, so a file rewritten under the same name is not
// read again.
void TBaseAvatarObject::SetAvatarFile(const QString& value) {
  if (value == m_avatarFile) return;
  m_avatarFile = value;
  m_loaded = false;
}

void TBaseAvatarObject::SetAvatarType(TAvatarTypeEnum value) {
  if (value == m_avatarType) return;
  m_avatarType = value;
  m_loaded = false;
}

void TBaseAvatarObject::LoadAvatars() {
  if (m_loaded) return;
  TQuarvBitmap work;
  bool fromFile = false;
  if (!m_avatarFile.isEmpty() && QFileInfo(m_avatarFile).isFile()) {
    try {
      work.LoadFromFile(m_avatarFile);
      fromFile = !work.IsEmpty();
    } catch (const EQuarvError& e) {
      qCWarning(lcModel) << "avatar" << m_avatarFile << "unreadable:" << e.Message();
    }
  }
  // A missing, unreadable or empty picture ends up here. Clear comes first so that nothing from a
  // failed load is left when the default is fetched.
  if (!fromFile) {
    work.Clear();
    GetDefaultAvatar(work);
  }
  if (work.GetWidth() != kBigSize || work.GetHeight() != kBigSize)
    work.SetSize(kBigSize, kBigSize, kHighQuality, true);
  CopyInto(work, m_big, m_bigGray);
  // Each size is scaled from the one before, so the order of these steps matters. CopyInto grays
  // only its copy, which keeps work in colour for the next size.
  work.SetSize(kNormalSize, kNormalSize, kHighQuality, true);
  CopyInto(work, m_normal, m_normalGray);
  work.SetSize(kSmallSize, kSmallSize, kHighQuality, true);
  CopyInto(work, m_small, m_smallGray);
  // Also set after the fallback, so a broken file is not tried again until a property changes.
  m_loaded = true;
}

const TQuarvBitmap& TBaseAvatarObject::GetBigAvatar() {
  LoadAvatars();
  return m_big;
}
const TQuarvBitmap& TBaseAvatarObject::GetBigGrayAvatar() {
  LoadAvatars();
  return m_bigGray;
}
const TQuarvBitmap& TBaseAvatarObject::GetNormalAvatar() {
  LoadAvatars();
  return m_normal;
}
const TQuarvBitmap& TBaseAvatarObject::GetNormalGrayAvatar() {
  LoadAvatars();
  return m_normalGray;
}
const TQuarvBitmap& TBaseAvatarObject::GetSmallAvatar() {
  LoadAvatars();
  return m_small;
}
const TQuarvBitmap& TBaseAvatarObject::GetSmallGrayAvatar() {
  LoadAvatars();
  return m_smallGray;
}

}  // namespace quarv
