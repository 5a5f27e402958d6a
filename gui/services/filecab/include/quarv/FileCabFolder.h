#pragma once

// A cabinet folder and, through its child list, everything below it: the
// tree one cabinet view holds, filled folder by folder as content reports
// arrive. The root has folder id 0 and no parent.
//
// GUI thread only.

#include <QByteArray>

#include "quarv/FileCabItemList.h"

namespace quarv {

class TFadexFolder;

class TFileCabFolder : public TFileCabItem {
  QUARV_RTTI_CLASS()

 public:
  explicit TFileCabFolder(TFileCabFolder* parentFolder = nullptr) : ParentFolder(parentFolder) {}

  bool IsFolder() const override { return true; }

  void AssignFromFadexFolder(const TFadexFolder& folder);
  // One folder payload; false (and nothing changed) when it does not parse.
  bool LoadFromXml(const QString& text);
  // The content report's two payloads (UTF-8 XML; an empty buffer is an
  // empty list) replace the entries, folders first, in payload order.
  // False when either does not parse: the entries and Loaded stay as they
  // were.
  bool LoadContent(const char* foldersXml, qsizetype foldersLength, const char* filesXml,
                   qsizetype filesLength);

  // This folder, else depth first with the direct children looked at
  // before any grandchild; null when none.
  TFileCabFolder* FindFolder(int64_t folderId);
  TFileCabFile* FindFile(const QString& fileId, TFileCabFolder** containing = nullptr);
  // Among the direct sub-folders, without regard to case.
  bool FolderNameExists(const QString& name) const;
  int SubFolderCount() const;
  // Files waiting, running or paused in an upload here and below.
  int ActiveUploadCount() const;
  // Stops every transfer here and below.
  void StopTransfers();
  // True when the folder is this one or lies below it.
  bool Contains(const TFileCabFolder* folder) const;

  TFileCabItemList* ChildListPtr() const { return const_cast<TFileCabItemList*>(&ChildList); }

  TFileCabItemList ChildList;
  int64_t FolderID = 0;
  bool Loaded = false;
  // Not owned; changed when the folder is moved.
  TFileCabFolder* ParentFolder;
};

}  // namespace quarv
