/*
 * Describes the file cabinet messages to the class-info system: base information, folder contents,
 * and the results of folder and file operations. Nearly all data sits in listed fields that
 * TQMsg::Assign copies by name. The folder content message is the exception: it keeps two byte
 * payloads outside its field list, so it has setters and an Assign of its own.
 */
#include "quarv/FileBoxMsgs.h"

namespace quarv {

QUARV_QMSG_INFO(TFileCabBaseInfoReportMsg, TQMsg)
QUARV_QMSG_FIELD(FileCabType)
QUARV_QMSG_FIELD(DestObjectID)
QUARV_QMSG_FIELD(FileCabXml)
QUARV_QMSG_END(TFileCabBaseInfoReportMsg)

QUARV_QMSG_INFO(TFileCabBaseInfoModifiedMsg, TQMsg)
QUARV_QMSG_FIELD(FileCabID)
QUARV_QMSG_FIELD(FileCabXml)
QUARV_QMSG_END(TFileCabBaseInfoModifiedMsg)

QUARV_QMSG_INFO(TFileCabCreateFolderResultMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(FileCabID)
QUARV_QMSG_FIELD(ParentFolderID)
QUARV_QMSG_FIELD(FolderXml)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TFileCabCreateFolderResultMsg)

QUARV_QMSG_INFO(TFileCabDeleteFolderResultMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(FileCabID)
QUARV_QMSG_FIELD(FolderID)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TFileCabDeleteFolderResultMsg)

QUARV_QMSG_INFO(TFileCabFolderContentReportMsg, TQMsg)
QUARV_QMSG_FIELD(FileCabID)
QUARV_QMSG_FIELD(FolderID)
QUARV_QMSG_END(TFileCabFolderContentReportMsg)

namespace {

// Makes a deep copy, so the caller may free its buffer right after the call. Null data or a length
// of zero or less gives an empty array.
QByteArray FileCabPayload(const void* data, qsizetype length) {
  return data != nullptr && length > 0 ? QByteArray(static_cast<const char*>(data), length) : QByteArray();
}

}  // namespace

// Replaces the earlier payload as a whole; a call with null data therefore clears it.
void TFileCabFolderContentReportMsg::SetFoldersXml(const void* data, qsizetype length) {
  m_foldersXml = FileCabPayload(data, length);
}

void TFileCabFolderContentReportMsg::SetFilesXml(const void* data, qsizetype length) {
  m_filesXml = FileCabPayload(data, length);
}

// The two payloads are not in the field list, so without this override CloneMsg would return a
// message with the IDs but no folder or file content.
void TFileCabFolderContentReportMsg::Assign(const TRttiObject* source) {
  TQMsg::Assign(source);
  // A source of another message class still passes its matching fields through the base call, but
  // leaves both payloads here as they were.
  if (const auto* from = dynamic_cast<const TFileCabFolderContentReportMsg*>(source);
      from != nullptr && from != this) {
    m_foldersXml = from->m_foldersXml;
    m_filesXml = from->m_filesXml;
  }
}

// The rename, move, upload and delete results repeat the IDs of the request beside DoResult, so a
// handler can tell which item an answer belongs to without keeping state.
QUARV_QMSG_INFO(TFileCabRenameFolderResultMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(FileCabID)
QUARV_QMSG_FIELD(FolderID)
QUARV_QMSG_FIELD(NewName)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TFileCabRenameFolderResultMsg)

QUARV_QMSG_INFO(TFileCabMoveFolderResultMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(FileCabID)
QUARV_QMSG_FIELD(FromFolderID)
QUARV_QMSG_FIELD(ToFolderID)
QUARV_QMSG_FIELD(FolderID)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TFileCabMoveFolderResultMsg)

QUARV_QMSG_INFO(TFileCabUploadFileResultMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(FileCabID)
QUARV_QMSG_FIELD(FolderID)
QUARV_QMSG_FIELD(FileXml)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TFileCabUploadFileResultMsg)

QUARV_QMSG_INFO(TFileCabDeleteFileResultMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(FileCabID)
QUARV_QMSG_FIELD(FolderID)
QUARV_QMSG_FIELD(FileID)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TFileCabDeleteFileResultMsg)

QUARV_QMSG_INFO(TFileCabRenameFileResultMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(FileCabID)
QUARV_QMSG_FIELD(FolderID)
QUARV_QMSG_FIELD(FileID)
QUARV_QMSG_FIELD(NewName)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TFileCabRenameFileResultMsg)

QUARV_QMSG_INFO(TFileCabMoveFileResultMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(FileCabID)
QUARV_QMSG_FIELD(FromFolderID)
QUARV_QMSG_FIELD(ToFolderID)
QUARV_QMSG_FIELD(FileID)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TFileCabMoveFileResultMsg)

}  // namespace quarv
