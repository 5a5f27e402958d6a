/*
 * Describes the records of files being uploaded to the class information system and looks them up
 * by file id. Each StaticClassInfo builds its description once, on first use, and links it to that
 * of its parent class. The list creates its own items, and FindByFileID rests on IndexOfFileID.
 */
#include "quarv/UploadingFile.h"

namespace quarv {

const TClassInfo& TUploadingFile::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TUploadingFile>(QStringLiteral("TUploadingFile"),
                                                                   &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("FileID"), &TUploadingFile::FileID)
                                     .Field(QStringLiteral("FileSize"), &TUploadingFile::FileSize)
                                     .Field(QStringLiteral("PageID"), &TUploadingFile::PageID)
                                     .Build();
  return info;
}

const TClassInfo& TUploadingFileList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TUploadingFileList>(QStringLiteral("TUploadingFileList"),
                                                                       &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

// The class name passed in is ignored, since the list creates one item type.
std::unique_ptr<TQuarvBase> TUploadingFileList::CreateItem(const QString&) const {
  return New<TUploadingFile>();
}

// Linear search; the first match wins and -1 means none.
int TUploadingFileList::IndexOfFileID(const QString& fileId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->FileID == fileId) return i;
  return -1;
}

TUploadingFile* TUploadingFileList::FindByFileID(const QString& fileId) const {
  const int index = IndexOfFileID(fileId);
  return index >= 0 ? GetItem(index) : nullptr;
}

}  // namespace quarv
