/*
 * Keeps one picture per user, fetched through the UserAvatar hook on first request and afterwards
 * found by user id, with picture 0 as the shared fallback.
 */
#include "quarv/SmallAvatarImageList.h"

#include "quarv/GuiServices.h"
#include "quarv/IconsForm.h"
#include "quarv/QuarvBitmap.h"

namespace quarv {

TSmallAvatarImageList::TSmallAvatarImageList() : TImageList(kSize, kSize) {
  TQuarvBitmap avatar;
  avatar.CopyFrom(IconsForm().GetDefaultAvatar());
  avatar.SetSize(kSize, kSize, kQualityHigh, true);
  QImage picture = avatar.GetGPImage();
  // Something must be added even without a default avatar, because index 0 is what a failed lookup
  // returns.
  if (avatar.IsEmpty()) {
    picture = QImage(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
  }
  Add(picture);
}

int TSmallAvatarImageList::GetUserImageIndex(qint64 userId) {
  const QString key = QString::number(userId);
  const auto it = m_indexOfUser.constFind(key);
  if (it != m_indexOfUser.constEnd()) return it.value();
  QImage avatar;
  const auto& lookup = GuiServices().UserAvatar;
  // A failure is not remembered, so the next call asks again.
  if (!lookup || !lookup(userId, avatar) || avatar.isNull()) return 0;
  const int index = Add(avatar);
  m_indexOfUser.insert(key, index);
  return index;
}

}  // namespace quarv
