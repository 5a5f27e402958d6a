#pragma once

// The base of the model objects that show a picture (users, crowds,
// discussions, conferences): the picture in three sizes, each in colour and
// grey, loaded once on first request from the avatar file or the object's
// default picture, and the action buttons its rows offer. Where a row drew
// them is the painting view's to keep (TRowHits), never the object's.
//
// GUI thread only.

#include <memory>

#include "quarv/QuarvBitmap.h"
#include "quarv/QuarvPersistent.h"
#include "quarv/RowHits.h"

namespace quarv {

QUARV_ENUM(TAvatarTypeEnum, ateCustom, ateSystem)
// In the order of the pictures of TIconsForm::GetDestObjectButtons.
QUARV_ENUM(TDestObjectButton, ubePhone, ubeSMS, ubeEmail, ubeTextChat, ubeVideoChat, ubeAudioChat,
           ubeJoinConf)

// Bit n = button n.
using TDestObjectButtons = unsigned;
constexpr TDestObjectButtons ButtonBit(TDestObjectButton button) {
  return 1u << static_cast<unsigned>(button);
}

class TBaseAvatarObject : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  static constexpr int kBigSize = 116;
  static constexpr int kNormalSize = 40;
  static constexpr int kSmallSize = 20;
  static constexpr int kButtonCount = 7;
  static_assert(kButtonCount == TRowHits::kButtonCount, "a row's hit rectangles cover every button");

  TBaseAvatarObject();
  ~TBaseAvatarObject() override;

  const QString& AvatarFile() const { return m_avatarFile; }
  void SetAvatarFile(const QString& value);
  TAvatarTypeEnum AvatarType() const { return m_avatarType; }
  void SetAvatarType(TAvatarTypeEnum value);

  const TQuarvBitmap& GetBigAvatar();
  const TQuarvBitmap& GetBigGrayAvatar();
  const TQuarvBitmap& GetNormalAvatar();
  const TQuarvBitmap& GetNormalGrayAvatar();
  const TQuarvBitmap& GetSmallAvatar();
  const TQuarvBitmap& GetSmallGrayAvatar();
  // Loads the six pictures unless they are loaded.
  void LoadAvatars();
  // The next picture request loads again.
  void ResetAvatars() { m_loaded = false; }
  bool AvatarsLoaded() const { return m_loaded; }

  // The buttons the object's row offers; none here.
  virtual TDestObjectButtons GetDestObjectButtons() const { return 0; }

 protected:
  // Paints the object's fallback picture into the bitmap.
  virtual void GetDefaultAvatar(TQuarvBitmap& bitmap) const = 0;

 private:
  QString m_avatarFile;
  TAvatarTypeEnum m_avatarType = ateCustom;
  bool m_loaded = false;
  TQuarvBitmap m_big;
  TQuarvBitmap m_bigGray;
  TQuarvBitmap m_normal;
  TQuarvBitmap m_normalGray;
  TQuarvBitmap m_small;
  TQuarvBitmap m_smallGray;
};

}  // namespace quarv
