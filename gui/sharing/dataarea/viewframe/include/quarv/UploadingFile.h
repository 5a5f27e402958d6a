#pragma once

// One page picture of my own shared document on its way to the server
// (TUploadingFile), and the view's list of them (TUploadingFileList,
// owning): the file-transfer events name the file, the view shows the page.
//
// GUI thread only.

#include <QString>
#include <cstdint>
#include <memory>

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TUploadingFile : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TUploadingFile() = default;
  TUploadingFile(const QString& fileId, int pageId, int64_t fileSize)
      : FileID(fileId), FileSize(fileSize), PageID(pageId) {}

  // Published.
  QString FileID;
  int64_t FileSize = 0;
  int PageID = 0;
};

class TUploadingFileList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TUploadingFile* GetItem(int index) const {
    return static_cast<TUploadingFile*>(TQuarvObjectList::GetItem(index));
  }
  // -1 when absent.
  int IndexOfFileID(const QString& fileId) const;
  // Null when absent.
  TUploadingFile* FindByFileID(const QString& fileId) const;
};

}  // namespace quarv
