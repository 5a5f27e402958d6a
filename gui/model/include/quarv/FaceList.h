#pragma once

// The built-in emoticons: "SysFaces.xml" of the shipped faces folder (the
// object XML of a TFaceList; every element is one TFace whatever its name)
// with the pictures beside it. The program's list holds the emoticons whose
// pictures load, in the reverse of their order in the file.
//
// GUI thread only.

#include "quarv/Face.h"

namespace quarv {

class TFaceList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;

  TFace* GetItem(int index) const;
  // The first built-in emoticon whose file name equals the name without
  // regard to case; null when none.
  TFace* FindByFileName(const QString& fileName) const;
  // The emoticon of an editor picture's token; null unless the token decodes
  // to exactly three lines.
  TFace* FindByToken(const QString& token) const;
  // Fills the list from the faces folder (see above); a missing file leaves
  // it empty, a missing picture drops that emoticon.
  void LoadSysFaces();
};

// The program's emoticons, loaded on first use.
TFaceList& FaceList();

}  // namespace quarv
