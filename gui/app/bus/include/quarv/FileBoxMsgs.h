#pragma once

// The event messages of the server file-box family (FileBoxApi.h posts them;
// the GUI calls a file box a file cabinet, "FileCab"). A folder content report
// carries two payloads: the folder list XML and the file list XML.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "quarv/QMsg.h"

namespace quarv {

class TFileCabBaseInfoReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileCabBaseInfoReportMsg)

 public:
  int FileCabType = 0;
  int64_t DestObjectID = 0;
  QString FileCabXml;
};

class TFileCabBaseInfoModifiedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileCabBaseInfoModifiedMsg)

 public:
  int64_t FileCabID = 0;
  QString FileCabXml;
};

class TFileCabCreateFolderResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileCabCreateFolderResultMsg)

 public:
  int64_t UserID = 0;
  int64_t FileCabID = 0;
  int64_t ParentFolderID = 0;
  QString FolderXml;
  int DoResult = 0;
};

class TFileCabDeleteFolderResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileCabDeleteFolderResultMsg)

 public:
  int64_t UserID = 0;
  int64_t FileCabID = 0;
  int64_t FolderID = 0;
  int DoResult = 0;
};

// A folder's content: its sub-folders and its files, two payloads that the
// message owns (no published field holds them).
class TFileCabFolderContentReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileCabFolderContentReportMsg)

 public:
  int64_t FileCabID = 0;
  int64_t FolderID = 0;

  // Each clears its payload, then copies length bytes when data is not null
  // and the length is above 0.
  void SetFoldersXml(const void* data, qsizetype length);
  void SetFilesXml(const void* data, qsizetype length);
  qsizetype GetFoldersXmlSize() const { return m_foldersXml.size(); }
  const char* GetFoldersXmlData() const { return m_foldersXml.constData(); }
  qsizetype GetFilesXmlSize() const { return m_filesXml.size(); }
  const char* GetFilesXmlData() const { return m_filesXml.constData(); }
  const QByteArray& FoldersXml() const { return m_foldersXml; }
  const QByteArray& FilesXml() const { return m_filesXml; }

  // The fields and, from a folder content message, both payloads.
  void Assign(const TRttiObject* source) override;

 private:
  QByteArray m_foldersXml;
  QByteArray m_filesXml;
};

class TFileCabRenameFolderResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileCabRenameFolderResultMsg)

 public:
  int64_t UserID = 0;
  int64_t FileCabID = 0;
  int64_t FolderID = 0;
  QString NewName;
  int DoResult = 0;
};

class TFileCabMoveFolderResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileCabMoveFolderResultMsg)

 public:
  int64_t UserID = 0;
  int64_t FileCabID = 0;
  int64_t FromFolderID = 0;
  int64_t ToFolderID = 0;
  int64_t FolderID = 0;
  int DoResult = 0;
};

class TFileCabUploadFileResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileCabUploadFileResultMsg)

 public:
  int64_t UserID = 0;
  int64_t FileCabID = 0;
  int64_t FolderID = 0;
  QString FileXml;
  int DoResult = 0;
};

class TFileCabDeleteFileResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileCabDeleteFileResultMsg)

 public:
  int64_t UserID = 0;
  int64_t FileCabID = 0;
  int64_t FolderID = 0;
  QString FileID;
  int DoResult = 0;
};

class TFileCabRenameFileResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileCabRenameFileResultMsg)

 public:
  int64_t UserID = 0;
  int64_t FileCabID = 0;
  int64_t FolderID = 0;
  QString FileID;
  QString NewName;
  int DoResult = 0;
};

class TFileCabMoveFileResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TFileCabMoveFileResultMsg)

 public:
  int64_t UserID = 0;
  int64_t FileCabID = 0;
  int64_t FromFolderID = 0;
  int64_t ToFolderID = 0;
  QString FileID;
  int DoResult = 0;
};

}  // namespace quarv
