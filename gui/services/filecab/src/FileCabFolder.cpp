/*
 * Keeps one folder of a file cabinet as the root of a tree: it fills its own fields and its child
 * entries from XML and answers questions about what lies below it. LoadFromXml sets the folder's
 * fields, LoadContent replaces ChildList, and both parse into temporaries first so that bad XML
 * changes nothing. The searches, the upload count and the stop call walk ChildList recursively,
 * using IsFolder to pick the cast, so they see only entries already in memory.
 */
#include "quarv/FileCabFolder.h"

#include "quarv/FadexFile.h"
#include "quarv/FileCabFile.h"
#include "quarv/PalvoLog.h"
#include "quarv/QuarvSysfn.h"

namespace quarv {

const TClassInfo& TFileCabFolder::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFileCabFolder>(QStringLiteral("TFileCabFolder"), &TFileCabItem::StaticClassInfo())
          .ReadOnly(QStringLiteral("ChildList"), &TFileCabFolder::ChildListPtr)
          .Field(QStringLiteral("FolderID"), &TFileCabFolder::FolderID)
          .Build();
  return info;
}

// Leaves ChildList, Loaded and ParentFolder alone; createtime is UTC Unix time and becomes local
// time here.
void TFileCabFolder::AssignFromFadexFolder(const TFadexFolder& folder) {
  FolderID = folder.id;
  Name = folder.name;
  UserID = folder.creator;
  DateTime = TQuarvSysfn::UtcUnixToLocal(folder.createtime);
}

namespace {

void LogBadPayload(const QString& what, const std::exception& error) {
  PalvoLog().Log(QStringLiteral("TFileCabFolder"), what, lmtWarning, QString::fromUtf8(error.what()));
}

// An empty buffer is an empty list.
template <class List>
void ParseList(List& list, const char* data, qsizetype length) {
  if (data != nullptr && length > 0) list.LoadFromXmlBuffer(data, length);
}

}  // namespace

bool TFileCabFolder::LoadFromXml(const QString& text) {
  TFadexFolder folder;
  try {
    folder.LoadFromXmlText(text);
  } catch (const std::exception& error) {
    LogBadPayload(QStringLiteral("LoadFromXml"), error);
    return false;
  }
  AssignFromFadexFolder(folder);
  return true;
}

bool TFileCabFolder::LoadContent(const char* foldersXml, qsizetype foldersLength, const char* filesXml,
                                 qsizetype filesLength) {
  TFadexFolderList folders;
  TFadexFileList files;
  try {
    // Both lists are parsed before ChildList is touched, so a fault in the files also leaves the
    // old folders standing.
    ParseList(folders, foldersXml, foldersLength);
    ParseList(files, filesXml, filesLength);
  } catch (const std::exception& error) {
    LogBadPayload(QStringLiteral("LoadContent"), error);
    return false;
  }
  // The old entries go here, so pointers and check marks taken from them do not carry over to the
  // new ones.
  ChildList.Clear();
  for (int i = 0; i < folders.GetCount(); ++i) {
    auto folder = std::make_unique<TFileCabFolder>(this);
    folder->AssignFromFadexFolder(*folders.GetItem(i));
    ChildList.Add(std::move(folder));
  }
  for (int i = 0; i < files.GetCount(); ++i) {
    auto file = std::make_unique<TFileCabFile>();
    file->AssignFromFadexFile(*files.GetItem(i));
    ChildList.Add(std::move(file));
  }
  // Set even when both buffers were empty: an empty folder counts as loaded.
  Loaded = true;
  return true;
}

TFileCabFolder* TFileCabFolder::FindFolder(int64_t folderId) {
  if (FolderID == folderId) return this;
  if (TFileCabFolder* child = ChildList.FindFolder(folderId)) return child;
  for (int i = 0; i < ChildList.GetCount(); ++i)
    if (ChildList.GetItem(i)->IsFolder())
      if (TFileCabFolder* found = static_cast<TFileCabFolder*>(ChildList.GetItem(i))->FindFolder(folderId))
        return found;
  return nullptr;
}

TFileCabFile* TFileCabFolder::FindFile(const QString& fileId, TFileCabFolder** containing) {
  if (TFileCabFile* file = ChildList.FindFile(fileId)) {
    if (containing != nullptr) *containing = this;
    return file;
  }
  for (int i = 0; i < ChildList.GetCount(); ++i)
    if (ChildList.GetItem(i)->IsFolder())
      if (TFileCabFile* file =
              static_cast<TFileCabFolder*>(ChildList.GetItem(i))->FindFile(fileId, containing))
        return file;
  // A miss in one subfolder also writes null here, but a later hit overwrites it and returns at
  // once.
  if (containing != nullptr) *containing = nullptr;
  return nullptr;
}

// Looks at direct children only and ignores case: "Docs" clashes with a folder "docs", while a
// file of that name does not count.
bool TFileCabFolder::FolderNameExists(const QString& name) const {
  return ChildList.IndexOfFolderByName(name) >= 0;
}

int TFileCabFolder::SubFolderCount() const {
  int count = 0;
  for (int i = 0; i < ChildList.GetCount(); ++i) count += ChildList.GetItem(i)->IsFolder() ? 1 : 0;
  return count;
}

int TFileCabFolder::ActiveUploadCount() const {
  int count = 0;
  for (int i = 0; i < ChildList.GetCount(); ++i) {
    const TFileCabItem* item = ChildList.GetItem(i);
    if (item->IsFolder())
      count += static_cast<const TFileCabFolder*>(item)->ActiveUploadCount();
    else
      count += IsUploadState(static_cast<const TFileCabFile*>(item)->TransState) ? 1 : 0;
  }
  return count;
}

void TFileCabFolder::StopTransfers() {
  for (int i = 0; i < ChildList.GetCount(); ++i) {
    TFileCabItem* item = ChildList.GetItem(i);
    if (item->IsFolder())
      static_cast<TFileCabFolder*>(item)->StopTransfers();
    else
      static_cast<TFileCabFile*>(item)->StopTransfer();
  }
}

// A folder contains itself. With A/B/C, A.Contains(C) climbs C, B, A and is true; C.Contains(A)
// climbs from A to the root and is false, as is a null folder.
bool TFileCabFolder::Contains(const TFileCabFolder* folder) const {
  for (; folder != nullptr; folder = folder->ParentFolder)
    if (folder == this) return true;
  return false;
}

}  // namespace quarv
