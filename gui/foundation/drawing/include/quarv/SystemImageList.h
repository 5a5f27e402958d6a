#pragma once

// The system's file icons at one size, added on first use: one picture per
// file extension, and the closed and open folder.
//
// GUI thread only.

#include <QHash>
#include <QIcon>
#include <QString>

#include "quarv/ImageList.h"

namespace quarv {

class TSystemImageList : public TImageList {
 public:
  explicit TSystemImageList(int size) : TImageList(size, size) {}
  int GetFileIconIndex(const QString& fileName);
  int GetFolderIconIndex(bool open);

 private:
  int IndexFor(const QString& key, const QIcon& icon);
  QHash<QString, int> m_indexOfKey;
};

}  // namespace quarv
