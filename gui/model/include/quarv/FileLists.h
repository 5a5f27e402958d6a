#pragma once

// The lists of transfer files (one family): every file, one-to-one files
// and group files.
//
// GUI thread only.

#include "quarv/GroupFile.h"
#include "quarv/IMFile.h"

namespace quarv {

class TBaseFileList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TBaseFile* GetItem(int index) const;
  // Case-sensitive; -1 when none.
  int IndexOfFileID(const QString& id) const;
  TBaseFile* FindByFileID(const QString& id) const;
  // The first file of that direction whose name equals the name without
  // regard to case; -1 when none.
  int IndexOfFileName(const QString& name, EFILETRANSTYPE transType) const;
};

class TIMFileList : public TBaseFileList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TIMFile* GetItem(int index) const;
  TIMFile* FindByFileID(const QString& id) const;
  // Offers not accepted yet.
  int GetWaitingDownloadCount() const;
};

class TGroupFileList : public TBaseFileList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TGroupFile* GetItem(int index) const;
  void CheckOnly(const TGroupFile* file);
  int GetCheckedCount() const;
  int GetUploadingCount() const;
  // Column 0 the names, 1 the uploaders' display names (users got or made
  // in the registry), 2 the upload dates (older first, within a millisecond
  // equal), 3 the sizes; any other column keeps the order. A stable sort;
  // descending negates every comparison.
  void Sort(int column, bool descending);
};

}  // namespace quarv
