#pragma once

// The shared image lists every form draws from, and the status overlays and
// default avatars. Each list has the size and count the forms index into;
// its pictures are the icons its name file "ImageList/TIconsForm_<list>.lst"
// of the shipped data lists (IconSet.h), unless a strip picture
// "ImageList/TIconsForm_<list>.png" of exactly count x width by height
// pixels replaces them. Pictures the data lacks stay empty.
//
// GUI thread only.

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

#include "quarv/ImageList.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/QuarvBitmapList.h"
#include "quarv/SystemImageList.h"
#include "quarv/UserStatus.h"

class QPainter;

namespace quarv {

class TIconsForm {
 public:
  TIconsForm();
  TIconsForm(const TIconsForm&) = delete;
  TIconsForm& operator=(const TIconsForm&) = delete;

  TSystemImageList sil16{16};
  TSystemImageList sil32{32};
  TImageList pilSearchUsers{25, 25};
  TImageList pilMenus18X18{18, 18};
  TImageList pilIMFrameTabsUp{23, 23};
  TImageList pilIMFrameTabsDown{23, 23};
  TImageList pil21x21{21, 21};
  TImageList pil30x30{30, 30};
  TImageList pil16x16{16, 16};
  TImageList pilConfUserIcons{20, 20};
  TImageList pilWBCanvas{18, 18};
  TImageList pilConfFileTrans{20, 20};
  TImageList pilCheckBox{17, 17};
  TImageList pilDataOpAdd{24, 27};
  TImageList pilHistory{16, 16};
  TImageList pilDestObjectButtons{36, 18};

  // The overlay of a user's status: the mobile picture for terminal types 2
  // and 3 (Android, iOS), else away, busy, do-not-disturb or invisible;
  // null for online and offline.
  const TQuarvBitmap* GetStatusIcon(int ueType, TUserStatusEnum status) const;
  // The badge of a muted crowd or discussion.
  const TQuarvBitmap& GetMutedBadge() const { return m_muted; }
  // "Avatars/Default.png" of the shipped data, loaded on first use; empty
  // when missing or unreadable.
  const TQuarvBitmap& GetDefaultAvatar();
  // "Phone/PhoneFriend.png" of the localized images, loaded on first use.
  const TQuarvBitmap& GetPhoneFriendAvatar();
  // Copies of the seven destination-object buttons, built on first use.
  const TQuarvBitmapList& GetDestObjectButtons();

  // Renders the lists and overlays again, as after a change of the icon
  // colours (TIconSet::SetColors).
  void ReloadIcons();

  // Menu pictures of note (the pilMenus18X18 order).
  static constexpr int kMenuMobile = 9;
  static constexpr int kMenuMuted = 25;
  static constexpr int kMenuCount = 86;

 private:
  void LoadLists();
  void CopyOverlays();

  TQuarvBitmap m_away;
  TQuarvBitmap m_busy;
  TQuarvBitmap m_quiet;
  TQuarvBitmap m_hidden;
  TQuarvBitmap m_mobile;
  TQuarvBitmap m_muted;
  std::unique_ptr<TQuarvBitmap> m_defaultAvatar;
  std::unique_ptr<TQuarvBitmap> m_phoneFriendAvatar;
  std::unique_ptr<TQuarvBitmapList> m_destObjectButtons;
};

// The process's icon form, created on first use and freed at exit.
TIconsForm& IconsForm();

}  // namespace quarv
