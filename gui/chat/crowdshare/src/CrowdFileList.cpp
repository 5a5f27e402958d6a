/*
 * A typed view of the group-file list: CreateItem makes TCrowdFile objects, and the lookups cast
 * to that type.
 */
#include "quarv/CrowdFileList.h"

#include "quarv/CrowdFile.h"

namespace quarv {

const TClassInfo& TCrowdFileList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TCrowdFileList>(QStringLiteral("TCrowdFileList"), &TGroupFileList::StaticClassInfo())
          .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TCrowdFileList::CreateItem(const QString&) const { return New<TCrowdFile>(); }

// The cast is unchecked, so whatever is added to this list has to be a TCrowdFile.
TCrowdFile* TCrowdFileList::GetItem(int index) const {
  return static_cast<TCrowdFile*>(TGroupFileList::GetItem(index));
}

TCrowdFile* TCrowdFileList::FindByFileID(const QString& id) const {
  const int index = IndexOfFileID(id);
  return index >= 0 ? GetItem(index) : nullptr;
}

// Downloads take no place in the queue: one waiting upload, one paused upload and one download
// give 2.
int TCrowdFileList::GetQueuedUploadCount() const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const TFileTransStatusEnum status = GetItem(i)->Status;
    count += status == ftsWaitFor || status == ftsUploading || status == ftsUploadPaused ? 1 : 0;
  }
  return count;
}

}  // namespace quarv
