#pragma once

// One system avatar of the shipped "Avatars" folder: its file and its
// picture, loaded on first use (the picture loader picks the kind by the
// file), with a bitmap copy for painting.
//
// GUI thread only.

#include <memory>

#include "quarv/Graphic.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

class TSysAvatar : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TSysAvatar();
  ~TSysAvatar() override;

  // The full path of the picture.
  QString FileName;

  // Null when the file cannot be read.
  const TGraphic* Graphic();
  // Empty when the file cannot be read.
  const TQuarvBitmap& BitmapEx();

 private:
  bool m_loaded = false;
  std::unique_ptr<TGraphic> m_graphic;
  std::unique_ptr<TQuarvBitmap> m_bitmap;
};

}  // namespace quarv
