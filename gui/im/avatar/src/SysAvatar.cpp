/*
 * Keeps one avatar's file name and reads its picture on first use, holding on to the graphic and
 * its bitmap.
 */
#include "quarv/SysAvatar.h"

#include "quarv/QuarvPicfn.h"

namespace quarv {

const TClassInfo& TSysAvatar::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TSysAvatar>(QStringLiteral("TSysAvatar"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("FileName"), &TSysAvatar::FileName)
          .Build();
  return info;
}

TSysAvatar::TSysAvatar() = default;
TSysAvatar::~TSysAvatar() = default;

const TGraphic* TSysAvatar::Graphic() {
  if (!m_loaded) {
    // Set before the load, so a file that fails is not read again; a later change of FileName is
    // not noticed either.
    m_loaded = true;
    m_graphic = TQuarvPicfn::LoadGraphicFile(FileName);
  }
  return m_graphic.get();
}

const TQuarvBitmap& TSysAvatar::BitmapEx() {
  if (!m_bitmap) {
    m_bitmap = std::make_unique<TQuarvBitmap>();
    if (const TGraphic* graphic = Graphic()) m_bitmap->Assign(graphic);
  }
  return *m_bitmap;
}

}  // namespace quarv
