#pragma once

// The crowd panel's files, owned, looked up by id or by row.
//
// GUI thread only.

#include "quarv/FileLists.h"

namespace quarv {

class TCrowdFile;

class TCrowdFileList : public TGroupFileList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TCrowdFile* GetItem(int index) const;
  TCrowdFile* FindByFileID(const QString& id) const;
  // Uploads waiting, running or paused.
  int GetQueuedUploadCount() const;
};

}  // namespace quarv
