#pragma once

// One built-in emoticon: a picture file of the faces folder and its shortcut
// text. Inside the send editor an emoticon is a picture named by its token
// ("TFace" and the Base64 text of the file name, the shortcut and a new GUID,
// each line ended by CR LF, in UTF-8), so that every insertion differs and
// the picture can be turned back into the emoticon.
//
// GUI thread only.

#include <QImage>
#include <memory>

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TGraphic;

class TFace : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TFace();
  ~TFace() override;

  QString FileName() const { return m_fileName; }
  // Keeps only the last part of a path ("/" and "\" both separate).
  void SetFileName(const QString& value);
  QString ShortCut;
  bool SysFace = false;
  // The display name (not saved).
  QString Caption;

  QString GetToken() const;
  // Loads folder + FileName (the name matched without regard to case);
  // false when nothing loads or the picture is empty.
  bool LoadPicture(const QString& folder);
  const TGraphic* Picture() const { return m_picture.get(); }
  QString Folder() const { return m_folder; }
  // The picture's first frame, made on first use; null without a picture.
  const QImage& GetBitmap();

 private:
  QString m_fileName;
  QString m_folder;
  std::unique_ptr<TGraphic> m_picture;
  QImage m_bitmap;
};

}  // namespace quarv
