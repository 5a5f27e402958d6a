/*
 * Bridges the GUI and the facade's server file-box functions. Requests log their parameters,
 * convert text to UTF-8 and call the global function of the same name; callbacks turn each report
 * or result into a message and post it through MsgMonitor(). The facade side says FileBox while
 * the handlers and messages say FileCab, and RegisterCallbacks is where the two vocabularies meet.
 * Nothing is cached here, so a receiver has to match a result to its request by the box, folder
 * and file IDs inside the message.
 */
#include "quarv/FileBoxApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/FileBoxMsgs.h"
#include "quarv/QMsgMonitor.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

// Identifies the box by type and owning object, not by a box ID of its own; a receiver that needs
// more has to look into FileCabXml.
void OnFileCabBaseInfoReport(int nFileCabType, long long nDestObjectID, const char* szFileCabXml) {
  auto msg = std::make_unique<TFileCabBaseInfoReportMsg>();
  msg->FileCabType = nFileCabType;
  msg->DestObjectID = nDestObjectID;
  msg->FileCabXml = ApiCText(szFileCabXml);
  MsgMonitor().LogRecv(TApiLogText("OnFileCabBaseInfoReport")
                           .Int("nFileCabType", nFileCabType)
                           .Int("nDestObjectID", nDestObjectID)
                           .Str("szFileCabXml", msg->FileCabXml)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// This one is keyed by the box ID, unlike the base info report, so the two messages cannot be
// looked up by the same field.
void OnFileCabBaseInfoModified(long long nFileCabID, const char* szFileCabXml) {
  auto msg = std::make_unique<TFileCabBaseInfoModifiedMsg>();
  msg->FileCabID = nFileCabID;
  msg->FileCabXml = ApiCText(szFileCabXml);
  MsgMonitor().LogRecv(TApiLogText("OnFileCabBaseInfoModified")
                           .Int("nFileCabID", nFileCabID)
                           .Str("szFileCabXml", msg->FileCabXml)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Folder ID and name are not passed separately: the parent is given as an ID and the folder itself
// only as XML. DoResult has to be checked first, since failures are posted through the same path.
void OnFileCabCreateFolderResult(long long nUserID, long long nFileCabID, long long nParentFolderID,
                                 const char* szFolderXml, int nResult) {
  auto msg = std::make_unique<TFileCabCreateFolderResultMsg>();
  msg->UserID = nUserID;
  msg->FileCabID = nFileCabID;
  msg->ParentFolderID = nParentFolderID;
  msg->FolderXml = ApiCText(szFolderXml);
  msg->DoResult = nResult;
  // Runs before Post because it reads msg->FolderXml, and the std::move below takes the object
  // away from msg. This holds for each handler here that logs a converted text field.
  MsgMonitor().LogRecv(TApiLogText("OnFileCabCreateFolderResult")
                           .Int("nUserID", nUserID)
                           .Int("nFileCabID", nFileCabID)
                           .Int("nParentFolderID", nParentFolderID)
                           .Str("szFolderXml", msg->FolderXml)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Sends back the IDs alone. There is no text to convert, so the log entry is built entirely from
// the arguments.
void OnFileCabDeleteFolderResult(long long nUserID, long long nFileCabID, long long nFolderID, int nResult) {
  auto msg = std::make_unique<TFileCabDeleteFolderResultMsg>();
  msg->UserID = nUserID;
  msg->FileCabID = nFileCabID;
  msg->FolderID = nFolderID;
  msg->DoResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnFileCabDeleteFolderResult")
                           .Int("nUserID", nUserID)
                           .Int("nFileCabID", nFileCabID)
                           .Int("nFolderID", nFolderID)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The log data is the folder list, a separator line, then the file list.
constexpr char kFileCabLogSeparator[] = "\r\n-------------------------------------------------\r\n";

// Reports the folders and the files of one folder as two separate XML lists. The log accepts a
// single data block, so the lists are joined for the log only, while the message keeps them apart.
void OnFileCabFolderContentReport(long long nFileCabID, long long nFolderID, const char* szFoldersXml,
                                  const char* szFilesXml) {
  // Both sizes are taken first because each is used three times: for the reservation, for the
  // joined log data and for the message.
  const qsizetype foldersSize = ApiCTextSize(szFoldersXml);
  const qsizetype filesSize = ApiCTextSize(szFilesXml);
  QByteArray logData;
  // Reserves the full length up front so that the appends need not reallocate. sizeof counts the
  // separator's terminating zero, so this is one byte more than needed: with lists of 100 and 40
  // bytes it reserves 140 plus sizeof, and one byte stays unused.
  logData.reserve(foldersSize + qsizetype(sizeof(kFileCabLogSeparator)) + filesSize);
  // An empty list is skipped, so a non-positive size never reaches append, which treats a negative
  // length as a request to measure the string itself.
  if (foldersSize > 0) logData.append(szFoldersXml, foldersSize);
  // Added even when one or both lists are empty, so a reader of the log can tell which side is
  // missing. With no folders the data starts with the separator; with no files it ends with it.
  logData.append(kFileCabLogSeparator);
  if (filesSize > 0) logData.append(szFilesXml, filesSize);
  // logData is a local buffer that is destroyed when the handler returns, so the pointer passed
  // here is valid only until then. The logged addresses are those of the original lists, not of
  // the joined copy.
  MsgMonitor().LogRecv(TApiLogText("OnFileCabFolderContentReport")
                           .Int("nFileCabID", nFileCabID)
                           .Int("nFolderID", nFolderID)
                           .Ptr("szFoldersXml", szFoldersXml)
                           .Ptr("szFilesXml", szFilesXml)
                           .Text(),
                       logData.constData(), logData.size());
  // Built after the log entry, unlike in the other handlers; that works because the entry uses the
  // raw arguments and nothing from the message.
  auto msg = std::make_unique<TFileCabFolderContentReportMsg>();
  msg->FileCabID = nFileCabID;
  msg->FolderID = nFolderID;
  // The lists are handed over as bytes with their sizes, not converted by ApiCText, so decoding is
  // up to the receiver.
  msg->SetFoldersXml(szFoldersXml, foldersSize);
  msg->SetFilesXml(szFilesXml, filesSize);
  MsgMonitor().Post(std::move(msg));
}

// Brings the new name back along with the folder ID, so a receiver can update its view from the
// message without remembering what it asked for.
void OnFileCabRenameFolderResult(long long nUserID, long long nFileCabID, long long nFolderID,
                                 const char* szNewName, int nResult) {
  auto msg = std::make_unique<TFileCabRenameFolderResultMsg>();
  msg->UserID = nUserID;
  msg->FileCabID = nFileCabID;
  msg->FolderID = nFolderID;
  msg->NewName = ApiCText(szNewName);
  msg->DoResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnFileCabRenameFolderResult")
                           .Int("nUserID", nUserID)
                           .Int("nFileCabID", nFileCabID)
                           .Int("nFolderID", nFolderID)
                           .Str("szNewName", msg->NewName)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Five long long values in a row: user, box, source, target, and the moved folder last. For (1, 2,
// 30, 40, 5) folder 5 goes from 30 to 40. The compiler cannot notice a swap, so follow the
// facade's order exactly.
void OnFileCabMoveFolderResult(long long nUserID, long long nFileCabID, long long nFromFolderID,
                               long long nToFolderID, long long nFolderID, int nResult) {
  auto msg = std::make_unique<TFileCabMoveFolderResultMsg>();
  msg->UserID = nUserID;
  msg->FileCabID = nFileCabID;
  msg->FromFolderID = nFromFolderID;
  msg->ToFolderID = nToFolderID;
  msg->FolderID = nFolderID;
  msg->DoResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnFileCabMoveFolderResult")
                           .Int("nUserID", nUserID)
                           .Int("nFileCabID", nFileCabID)
                           .Int("nFromFolderID", nFromFolderID)
                           .Int("nToFolderID", nToFolderID)
                           .Int("nFolderID", nFolderID)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The uploaded file is described by XML and not by a file ID parameter, in contrast to the delete,
// rename and move results for files.
void OnFileCabUploadFileResult(long long nUserID, long long nFileCabID, long long nFolderID,
                               const char* szFileXml, int nResult) {
  auto msg = std::make_unique<TFileCabUploadFileResultMsg>();
  msg->UserID = nUserID;
  msg->FileCabID = nFileCabID;
  msg->FolderID = nFolderID;
  msg->FileXml = ApiCText(szFileXml);
  msg->DoResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnFileCabUploadFileResult")
                           .Int("nUserID", nUserID)
                           .Int("nFileCabID", nFileCabID)
                           .Int("nFolderID", nFolderID)
                           .Str("szFileXml", msg->FileXml)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// File IDs are text while box and folder IDs are integers, so the ID needs conversion before it
// can be stored in the message.
void OnFileCabDeleteFileResult(long long nUserID, long long nFileCabID, long long nFolderID,
                               const char* szFileID, int nResult) {
  auto msg = std::make_unique<TFileCabDeleteFileResultMsg>();
  msg->UserID = nUserID;
  msg->FileCabID = nFileCabID;
  msg->FolderID = nFolderID;
  msg->FileID = ApiCText(szFileID);
  msg->DoResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnFileCabDeleteFileResult")
                           .Int("nUserID", nUserID)
                           .Int("nFileCabID", nFileCabID)
                           .Int("nFolderID", nFolderID)
                           .Str("szFileID", msg->FileID)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The file ID and the new name are adjacent C strings; exchanging them would compile and put the
// name where receivers expect the ID.
void OnFileCabRenameFileResult(long long nUserID, long long nFileCabID, long long nFolderID,
                               const char* szFileID, const char* szNewName, int nResult) {
  auto msg = std::make_unique<TFileCabRenameFileResultMsg>();
  msg->UserID = nUserID;
  msg->FileCabID = nFileCabID;
  msg->FolderID = nFolderID;
  msg->FileID = ApiCText(szFileID);
  msg->NewName = ApiCText(szNewName);
  msg->DoResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnFileCabRenameFileResult")
                           .Int("nUserID", nUserID)
                           .Int("nFileCabID", nFileCabID)
                           .Int("nFolderID", nFolderID)
                           .Str("szFileID", msg->FileID)
                           .Str("szNewName", msg->NewName)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Follows the layout of the folder move, but the last item is a text file ID. Source and target
// remain adjacent integers and need the same care.
void OnFileCabMoveFileResult(long long nUserID, long long nFileCabID, long long nFromFolderID,
                             long long nToFolderID, const char* szFileID, int nResult) {
  auto msg = std::make_unique<TFileCabMoveFileResultMsg>();
  msg->UserID = nUserID;
  msg->FileCabID = nFileCabID;
  msg->FromFolderID = nFromFolderID;
  msg->ToFolderID = nToFolderID;
  msg->FileID = ApiCText(szFileID);
  msg->DoResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnFileCabMoveFileResult")
                           .Int("nUserID", nUserID)
                           .Int("nFileCabID", nFileCabID)
                           .Int("nFromFolderID", nFromFolderID)
                           .Int("nToFolderID", nToFolderID)
                           .Str("szFileID", msg->FileID)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

bool TFileBoxApi::RegisterCallbacks() {
  // The zeroing matters here: the copy-file slot is deliberately left unassigned below and is null
  // only because of these braces.
  FileBoxCallbacks callbacks{};
  // Must be filled in before registration, and sizeof keeps it right when the struct changes.
  callbacks.cbSize = sizeof(FileBoxCallbacks);
  MsgMonitor().LogSend(
      TApiLogText("FileBoxRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  // From here each FileBox slot receives a FileCab handler. The names differ in more than the
  // prefix: fnOnFileBoxModify takes OnFileCabBaseInfoModified, and fnOnFileBoxEnumFiles takes
  // OnFileCabFolderContentReport.
  callbacks.fnOnFileBoxBaseInfoReport = &OnFileCabBaseInfoReport;
  callbacks.fnOnFileBoxModify = &OnFileCabBaseInfoModified;
  // The handlers for folder creation, folder renaming, file upload and file deletion have
  // identical signatures. A mix-up among these four slots compiles and would post one operation's
  // result as another's.
  callbacks.fnOnFileBoxCreateFolderResult = &OnFileCabCreateFolderResult;
  callbacks.fnOnFileBoxDeleteFolderResult = &OnFileCabDeleteFolderResult;
  callbacks.fnOnFileBoxEnumFiles = &OnFileCabFolderContentReport;
  callbacks.fnOnFileBoxRenameFolderResult = &OnFileCabRenameFolderResult;
  callbacks.fnOnFileBoxMoveFolderResult = &OnFileCabMoveFolderResult;
  callbacks.fnOnFileBoxUploadFileResult = &OnFileCabUploadFileResult;
  callbacks.fnOnFileBoxDeleteFileResult = &OnFileCabDeleteFileResult;
  callbacks.fnOnFileBoxRenameFileResult = &OnFileCabRenameFileResult;
  callbacks.fnOnFileBoxMoveFileResult = &OnFileCabMoveFileResult;
  // fnOnFileBoxCopyFileResult stays empty: the GUI never copies between boxes.
  const bool registered = ::FileBoxRegisterCallbacks(&callbacks);
  // Stops a debug build on refusal; where QT_NO_DEBUG removes it, the caller has the return value
  // to go by.
  Q_ASSERT_X(registered, "TFileBoxApi::RegisterCallbacks",
             "the facade refused the server file-box callback record");
  return registered;
}

// Needs both the type and the ID, the same pair of values that OnFileCabBaseInfoReport hands back.
void TFileBoxApi::FileBoxGetBaseInfo(int fileBoxType, int64_t id) {
  MsgMonitor().LogSend(
      TApiLogText("FileBoxGetBaseInfo").Int("nFileBoxType", fileBoxType).Int("nID", id).Text());
  ::FileBoxGetBaseInfo(fileBoxType, id);
}

// Asks for the content of one folder. The facade's enumeration slot is wired to
// OnFileCabFolderContentReport, which delivers folders and files together.
void TFileBoxApi::FileBoxEnumFiles(int64_t fileBoxId, int64_t parentFolderId) {
  MsgMonitor().LogSend(TApiLogText("FileBoxEnumFiles")
                           .Int("nFileBoxID", fileBoxId)
                           .Int("nParentFolderID", parentFolderId)
                           .Text());
  ::FileBoxEnumFiles(fileBoxId, parentFolderId);
}

// The log takes the QString as it is, and the facade gets a UTF-8 temporary that exists until the
// call statement ends.
void TFileBoxApi::FileBoxCreateFolder(int64_t fileBoxId, int64_t parentFolderId, const QString& folderName) {
  MsgMonitor().LogSend(TApiLogText("FileBoxCreateFolder")
                           .Int("nFileBoxID", fileBoxId)
                           .Int("nParentFolderID", parentFolderId)
                           .Str("szFolderName", folderName)
                           .Text());
  ::FileBoxCreateFolder(fileBoxId, parentFolderId, ApiWideToUtf8(folderName).constData());
}

// The :: prefix prevents endless recursion, as the arguments also fit this method exactly. The
// same is true of the other methods here that take only integers.
void TFileBoxApi::FileBoxDeleteFolder(int64_t fileBoxId, int64_t folderId) {
  MsgMonitor().LogSend(
      TApiLogText("FileBoxDeleteFolder").Int("nFileBoxID", fileBoxId).Int("nFolderID", folderId).Text());
  ::FileBoxDeleteFolder(fileBoxId, folderId);
}

// Only the ID selects the folder; the old name is not passed, so the caller must have the current
// folder ID.
void TFileBoxApi::FileBoxRenameFolder(int64_t fileBoxId, int64_t folderId, const QString& newName) {
  MsgMonitor().LogSend(TApiLogText("FileBoxRenameFolder")
                           .Int("nFileBoxID", fileBoxId)
                           .Int("nFolderID", folderId)
                           .Str("szNewName", newName)
                           .Text());
  ::FileBoxRenameFolder(fileBoxId, folderId, ApiWideToUtf8(newName).constData());
}

// All four parameters are int64_t, with the folder being moved in last place. Keep the sequence
// box, source, target, folder the same in the log entry and the call, or the log will describe a
// different move.
void TFileBoxApi::FileBoxMoveFolder(int64_t fileBoxId, int64_t fromFolderId, int64_t toFolderId,
                                    int64_t folderId) {
  MsgMonitor().LogSend(TApiLogText("FileBoxMoveFolder")
                           .Int("nFileBoxID", fileBoxId)
                           .Int("nFromFolderID", fromFolderId)
                           .Int("nToFolderID", toFolderId)
                           .Int("nFolderID", folderId)
                           .Text());
  ::FileBoxMoveFolder(fileBoxId, fromFolderId, toFolderId, folderId);
}

// Describes the file in XML and has no ID parameter. Use FileBoxUploadServerFile when a file ID is
// to be supplied as well.
void TFileBoxApi::FileBoxUploadFile(int64_t fileBoxId, int64_t folderId, const QString& fileXml) {
  MsgMonitor().LogSend(TApiLogText("FileBoxUploadFile")
                           .Int("nFileBoxID", fileBoxId)
                           .Int("nFolderID", folderId)
                           .Str("szFileXml", fileXml)
                           .Text());
  ::FileBoxUploadFile(fileBoxId, folderId, ApiWideToUtf8(fileXml).constData());
}

// Both texts are QString and sit side by side, the ID before the XML, so a swapped call compiles.
// Each gets its own UTF-8 temporary, and both last until the facade returns.
void TFileBoxApi::FileBoxUploadServerFile(int64_t fileBoxId, int64_t folderId, const QString& fileId,
                                          const QString& fileXml) {
  MsgMonitor().LogSend(TApiLogText("FileBoxUploadServerFile")
                           .Int("nFileBoxID", fileBoxId)
                           .Int("nFolderID", folderId)
                           .Str("szFileID", fileId)
                           .Str("szFileXml", fileXml)
                           .Text());
  ::FileBoxUploadServerFile(fileBoxId, folderId, ApiWideToUtf8(fileId).constData(),
                            ApiWideToUtf8(fileXml).constData());
}

// The size has to come from the caller, because nothing here looks it up. It is passed on
// unchecked, and the delete result does not repeat it.
void TFileBoxApi::FileBoxDeleteFile(int64_t fileBoxId, int64_t folderId, const QString& fileId,
                                    int64_t fileSize) {
  MsgMonitor().LogSend(TApiLogText("FileBoxDeleteFile")
                           .Int("nFileBoxID", fileBoxId)
                           .Int("nFolderID", folderId)
                           .Str("szFileID", fileId)
                           .Int("nFileSize", fileSize)
                           .Text());
  ::FileBoxDeleteFile(fileBoxId, folderId, ApiWideToUtf8(fileId).constData(), fileSize);
}

// Takes the ID first and the new name second, the same order in which OnFileCabRenameFileResult
// returns them.
void TFileBoxApi::FileBoxRenameFile(int64_t fileBoxId, int64_t folderId, const QString& fileId,
                                    const QString& newName) {
  MsgMonitor().LogSend(TApiLogText("FileBoxRenameFile")
                           .Int("nFileBoxID", fileBoxId)
                           .Int("nFolderID", folderId)
                           .Str("szFileID", fileId)
                           .Str("szNewName", newName)
                           .Text());
  ::FileBoxRenameFile(fileBoxId, folderId, ApiWideToUtf8(fileId).constData(),
                      ApiWideToUtf8(newName).constData());
}

// Needs the source folder as well as the target, so the caller has to know where the file
// currently is.
void TFileBoxApi::FileBoxMoveFile(int64_t fileBoxId, int64_t fromFolderId, int64_t toFolderId,
                                  const QString& fileId) {
  MsgMonitor().LogSend(TApiLogText("FileBoxMoveFile")
                           .Int("nFileBoxID", fileBoxId)
                           .Int("nFromFolderID", fromFolderId)
                           .Int("nToFolderID", toFolderId)
                           .Str("szFileID", fileId)
                           .Text());
  ::FileBoxMoveFile(fileBoxId, fromFolderId, toFolderId, ApiWideToUtf8(fileId).constData());
}

// Nothing here records which boxes are subscribed, so pairing this with FileBoxSubscribeEnd for
// the same box ID is the caller's job.
void TFileBoxApi::FileBoxSubscribeBegin(int64_t fileBoxId) {
  MsgMonitor().LogSend(TApiLogText("FileBoxSubscribeBegin").Int("nFileBoxID", fileBoxId).Text());
  ::FileBoxSubscribeBegin(fileBoxId);
}

// Forwards the request even if no matching FileBoxSubscribeBegin was made, since no subscription
// state is kept to compare it with.
void TFileBoxApi::FileBoxSubscribeEnd(int64_t fileBoxId) {
  MsgMonitor().LogSend(TApiLogText("FileBoxSubscribeEnd").Int("nFileBoxID", fileBoxId).Text());
  ::FileBoxSubscribeEnd(fileBoxId);
}

}  // namespace quarv
