#pragma once

// 20 x 20 avatars by user id, picture 0 the default avatar; the user
// pictures come from the services object's avatar lookup.
//
// GUI thread only.

#include <QHash>
#include <QString>

#include "quarv/ImageList.h"

namespace quarv {

class TSmallAvatarImageList : public TImageList {
 public:
  static constexpr int kSize = 20;
  // Picture 0 is the default avatar.
  TSmallAvatarImageList();
  // The picture of the user, added once; 0 (the default avatar) for a user
  // the registry does not know, which is not cached.
  int GetUserImageIndex(qint64 userId);

 private:
  QHash<QString, int> m_indexOfUser;
};

}  // namespace quarv
