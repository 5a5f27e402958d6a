/*
 * Passes file transfer events from the facade to the message monitor, and file transfer requests
 * from the program to the facade. A callback loads its arguments into a newly allocated message,
 * in most cases writes a log entry, and posts the message, giving up ownership. A TFileTransApi
 * request logs itself, converts its texts to UTF-8 and calls the matching export.
 * RegisterCallbacks joins the two halves by handing over the handlers' addresses. No transfer
 * state is kept here, so the ids in the arguments are what identifies a transfer or a group.
 */
#include "quarv/FileTransApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/QMsgMonitor.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

// The texts are converted first, and the log line then reads them back from the message, so the
// log shows what the receiver will get. szUrl is stored as DownloadURL but keeps its parameter
// name in the log.
void OnFileTransIMFileInvite(long long nFromUserID, const char* szFileID, const char* szFileName,
                             long long nFileBytes, const char* szUrl, int nLineType) {
  auto msg = std::make_unique<TFileTransIMFileInviteMsg>();
  msg->FromUserID = nFromUserID;
  msg->FileID = ApiCText(szFileID);
  msg->FileName = ApiCText(szFileName);
  msg->FileBytes = nFileBytes;
  msg->DownloadURL = ApiCText(szUrl);
  msg->LineType = nLineType;
  MsgMonitor().LogRecv(TApiLogText("OnFileTransIMFileInvite")
                           .Int("nFromUserID", nFromUserID)
                           .Str("szFileID", msg->FileID)
                           .Str("szFileName", msg->FileName)
                           .Int("nFileBytes", nFileBytes)
                           .Str("szUrl", msg->DownloadURL)
                           .Int("nLineType", nLineType)
                           .Text());
  // Posting moves ownership away, so msg must not be used after this line. The log call reads
  // fields of msg and therefore has to stay above it.
  MsgMonitor().Post(std::move(msg));
}

void OnFileTransIMFileAccepted(const char* szFileID) {
  auto msg = std::make_unique<TFileTransIMFileAcceptedMsg>();
  msg->FileID = ApiCText(szFileID);
  MsgMonitor().LogRecv(TApiLogText("OnFileTransIMFileAccepted").Str("szFileID", msg->FileID).Text());
  MsgMonitor().Post(std::move(msg));
}

// Takes the same steps as OnFileTransIMFileAccepted. Both messages are given just a file id, so
// the message type alone tells a refusal from an acceptance.
void OnFileTransIMFileRefused(const char* szFileID) {
  auto msg = std::make_unique<TFileTransIMFileRefusedMsg>();
  msg->FileID = ApiCText(szFileID);
  MsgMonitor().LogRecv(TApiLogText("OnFileTransIMFileRefused").Str("szFileID", msg->FileID).Text());
  MsgMonitor().Post(std::move(msg));
}

// The XML list is handled as bytes: its length is measured once, and the same pointer and length
// go to SetData and to the log. The log line shows the pointer, and the XML is handed to LogRecv
// separately.
void OnGroupFilesReport(int nGroupType, long long nGroupID, const char* szFilesXml) {
  const qsizetype size = ApiCTextSize(szFilesXml);
  auto msg = std::make_unique<TFileTransGroupFilesReportMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->SetData(szFilesXml, size);
  MsgMonitor().LogRecv(TApiLogText("OnGroupFilesReport")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Ptr("szFilesXml", szFilesXml)
                           .Text(),
                       szFilesXml, size);
  MsgMonitor().Post(std::move(msg));
}

// The XML of one file is converted into a message field and logged inside the line, unlike the
// list in OnGroupFilesReport.
void OnGroupFileAdded(int nGroupType, long long nGroupID, const char* szFileXml) {
  auto msg = std::make_unique<TFileTransGroupFileAddedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->FileXml = ApiCText(szFileXml);
  MsgMonitor().LogRecv(TApiLogText("OnGroupFileAdded")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Str("szFileXml", msg->FileXml)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// A deletion is reported by ids: the receiver gets neither the file's name nor its XML.
void OnGroupFileDeleted(int nGroupType, long long nGroupID, const char* szFileID) {
  auto msg = std::make_unique<TFileTransGroupFileDeletedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->FileID = ApiCText(szFileID);
  MsgMonitor().LogRecv(TApiLogText("OnGroupFileDeleted")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Str("szFileID", msg->FileID)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// szFileID and szNewName have the same type, so swapping them would compile. The old name is not
// delivered.
void OnGroupFileRenamed(int nGroupType, long long nGroupID, const char* szFileID, const char* szNewName) {
  auto msg = std::make_unique<TFileTransGroupFileRenamedMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->FileID = ApiCText(szFileID);
  msg->NewName = ApiCText(szNewName);
  MsgMonitor().LogRecv(TApiLogText("OnGroupFileRenamed")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Str("szFileID", msg->FileID)
                           .Str("szNewName", msg->NewName)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The type comes before the size here, while OnFileTransProgress and OnFileTransEnd take it after
// the byte count. The parameter list has to match the record's slot, or the assignment in
// RegisterCallbacks does not compile.
void OnFileTransBegin(const char* szFileID, int ATransType, long long nFileSize) {
  auto msg = std::make_unique<TFileTransBeginMsg>();
  msg->FileID = ApiCText(szFileID);
  msg->TransType = ATransType;
  msg->FileSize = nFileSize;
  MsgMonitor().LogRecv(TApiLogText("OnFileTransBegin")
                           .Str("szFileID", msg->FileID)
                           .Int("ATransType", ATransType)
                           .Int("nFileSize", nFileSize)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Writes no log line, so progress reports leave no trace in the log from here. The byte count is
// passed on as received, with no sum or percentage worked out: 4096 arrives as BytesTransed 4096.
void OnFileTransProgress(const char* szFileID, long long nBytesTransed, int nTransType) {
  auto msg = std::make_unique<TFileTransProgressMsg>();
  msg->FileID = ApiCText(szFileID);
  msg->BytesTransed = nBytesTransed;
  msg->TransType = nTransType;
  MsgMonitor().Post(std::move(msg));
}

// Brings the name and size along with the id, so a receiver can handle the end without having kept
// the begin message. The address goes into URL here, whereas the invite handler fills DownloadURL.
void OnFileTransEnd(const char* szFileID, const char* szFileName, long long nFileSize, int nTransType,
                    const char* szUrl) {
  auto msg = std::make_unique<TFileTransEndMsg>();
  msg->FileID = ApiCText(szFileID);
  msg->FileName = ApiCText(szFileName);
  msg->FileSize = nFileSize;
  msg->TransType = nTransType;
  msg->URL = ApiCText(szUrl);
  MsgMonitor().LogRecv(TApiLogText("OnFileTransEnd")
                           .Str("szFileID", msg->FileID)
                           .Str("szFileName", msg->FileName)
                           .Int("nFileSize", nFileSize)
                           .Int("nTransType", nTransType)
                           .Str("szUrl", msg->URL)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Fills the slot called OnFileTransFailure, but the log shows this longer name. The error code is
// forwarded without being interpreted.
void OnFileTransTransFailure(const char* szFileID, int nErrorCode, int nTransType) {
  auto msg = std::make_unique<TFileTransFailureMsg>();
  msg->FileID = ApiCText(szFileID);
  msg->ErrorCode = nErrorCode;
  msg->TransType = nTransType;
  MsgMonitor().LogRecv(TApiLogText("OnFileTransTransFailure")
                           .Str("szFileID", msg->FileID)
                           .Int("nErrorCode", nErrorCode)
                           .Int("nTransType", nTransType)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Cancellation is posted as a type of its own without an error code, so code that handles
// TFileTransFailureMsg does not see it by this route.
void OnFileTransCanceled(const char* szFileID) {
  auto msg = std::make_unique<TFileTransCanceledMsg>();
  msg->FileID = ApiCText(szFileID);
  MsgMonitor().LogRecv(TApiLogText("OnFileTransCanceled").Str("szFileID", msg->FileID).Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

namespace {

// The requests about one running transfer take its file id alone.
void CallFileTransFile(const char* request, void (*exportFn)(const char*), const QString& fileId) {
  // The request name serves the log, while exportFn decides what is called. Nothing ties the two
  // together, so callers must pass a matching pair. Logging first puts the request ahead of any
  // callback made before the export returns.
  MsgMonitor().LogSend(TApiLogText(request).Str("szFileID", fileId).Text());
  // The UTF-8 bytes belong to a temporary that lives until the end of this statement, so the
  // pointer is valid while exportFn runs and not afterwards.
  exportFn(ApiWideToUtf8(fileId).constData());
}

}  // namespace

// Returns the facade's answer. Callers need to look at it, since a release build reports a refusal
// in no other way here.
bool TFileTransApi::RegisterCallbacks() {
  // The empty braces zero the record, so a slot that is not assigned below is null instead of an
  // undefined address.
  FileTransCallbacks callbacks{};
  // Has to be set before the log call, which prints it. The value follows the record's definition
  // in the header, so a new slot there changes it without an edit here.
  callbacks.cbSize = sizeof(FileTransCallbacks);
  MsgMonitor().LogSend(
      TApiLogText("FileTransRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  // Slot and handler names do not always agree: OnGroupFilesEnumResult takes OnGroupFilesReport,
  // for example. The log uses the handler's name, so these lines lead from a log entry back to the
  // facade's slot.
  callbacks.OnFileTransImFileInvite = &OnFileTransIMFileInvite;
  callbacks.OnFileTransImFileAccepted = &OnFileTransIMFileAccepted;
  callbacks.OnFileTransImFileRefused = &OnFileTransIMFileRefused;
  callbacks.OnGroupFilesEnumResult = &OnGroupFilesReport;
  callbacks.OnGroupFileAdded = &OnGroupFileAdded;
  callbacks.OnGroupFileDeleted = &OnGroupFileDeleted;
  callbacks.OnGroupFileRenamed = &OnGroupFileRenamed;
  callbacks.OnFileTransBegin = &OnFileTransBegin;
  callbacks.OnFileTransProgress = &OnFileTransProgress;
  callbacks.OnFileTransEnd = &OnFileTransEnd;
  callbacks.OnFileTransFailure = &OnFileTransTransFailure;
  callbacks.OnFileTransCanceled = &OnFileTransCanceled;
  const bool registered = ::FileTransRegisterCallbacks(&callbacks);
  // With Qt assertions enabled a refusal stops the program here; otherwise the macro does nothing
  // and false reaches the caller.
  Q_ASSERT_X(registered, "TFileTransApi::RegisterCallbacks",
             "the facade refused the file-transfer callback record");
  return registered;
}

// The leading :: in the export call is needed, because the plain name would find this method
// instead of the facade's function. The same holds for the other requests.
void TFileTransApi::FileTransInviteImFile(int64_t userId, const QString& fileXml, int fileType) {
  MsgMonitor().LogSend(TApiLogText("FileTransInviteImFile")
                           .Int("nUserID", userId)
                           .Str("szFileXml", fileXml)
                           .Int("nFileType", fileType)
                           .Text());
  ::FileTransInviteImFile(userId, ApiWideToUtf8(fileXml).constData(), fileType);
}

void TFileTransApi::FileTransCancelImFile(const QString& fileId) {
  CallFileTransFile("FileTransCancelImFile", &::FileTransCancelImFile, fileId);
}

// Takes two texts, so CallFileTransFile does not fit. Both UTF-8 temporaries last until the export
// has returned.
void TFileTransApi::FileTransAcceptImFile(const QString& fileId, const QString& saveFileName) {
  MsgMonitor().LogSend(TApiLogText("FileTransAcceptImFile")
                           .Str("szFileID", fileId)
                           .Str("szSaveFileName", saveFileName)
                           .Text());
  ::FileTransAcceptImFile(ApiWideToUtf8(fileId).constData(), ApiWideToUtf8(saveFileName).constData());
}

void TFileTransApi::FileTransRefuseImFile(const QString& fileId) {
  CallFileTransFile("FileTransRefuseImFile", &::FileTransRefuseImFile, fileId);
}

// Sending and receiving have separate close exports. The id is not examined here, so the caller
// has to know which side of the transfer it holds.
void TFileTransApi::FileTransCloseSendFile(const QString& fileId) {
  CallFileTransFile("FileTransCloseSendFile", &::FileTransCloseSendFile, fileId);
}

void TFileTransApi::FileTransCloseRecvFile(const QString& fileId) {
  CallFileTransFile("FileTransCloseRecvFile", &::FileTransCloseRecvFile, fileId);
}

// Returns nothing, so a list has to come back by callback; OnGroupFilesReport serves the slot
// named OnGroupFilesEnumResult.
void TFileTransApi::FileTransEnumGroupFiles(TGroupType groupType, int64_t groupId) {
  MsgMonitor().LogSend(
      TApiLogText("FileTransEnumGroupFiles").Int("nGroupType", groupType).Int("nGroupID", groupId).Text());
  ::FileTransEnumGroupFiles(groupType, groupId);
}

void TFileTransApi::FileTransRenameGroupFile(TGroupType groupType, int64_t groupId, const QString& fileId,
                                             const QString& newName) {
  MsgMonitor().LogSend(TApiLogText("FileTransRenameGroupFile")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Str("szFileID", fileId)
                           .Str("szNewName", newName)
                           .Text());
  ::FileTransRenameGroupFile(groupType, groupId, ApiWideToUtf8(fileId).constData(),
                             ApiWideToUtf8(newName).constData());
}

void TFileTransApi::FileTransDeleteGroupFile(TGroupType groupType, int64_t groupId, const QString& fileId) {
  MsgMonitor().LogSend(TApiLogText("FileTransDeleteGroupFile")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Str("szFileID", fileId)
                           .Text());
  ::FileTransDeleteGroupFile(groupType, groupId, ApiWideToUtf8(fileId).constData());
}

// The address, file id and target name become three const char* arguments in a row, so the
// compiler would not notice a swap.
void TFileTransApi::FileTransDownloadFile(const QString& url, const QString& fileId,
                                          const QString& saveFileName, int encryptType) {
  MsgMonitor().LogSend(TApiLogText("FileTransDownloadFile")
                           .Str("szURL", url)
                           .Str("szFileID", fileId)
                           .Str("szSaveFileName", saveFileName)
                           .Int("nEncryptType", encryptType)
                           .Text());
  ::FileTransDownloadFile(ApiWideToUtf8(url).constData(), ApiWideToUtf8(fileId).constData(),
                          ApiWideToUtf8(saveFileName).constData(), encryptType);
}

// No paused flag is kept here, so pausing twice, or resuming a transfer that was not paused, is
// passed on to the facade just the same.
void TFileTransApi::FileTransPauseDownloadFile(const QString& fileId) {
  CallFileTransFile("FileTransPauseDownloadFile", &::FileTransPauseDownloadFile, fileId);
}

// The logged name may differ from the export because CallFileTransFile calls through the pointer
// and does not look functions up by name.
void TFileTransApi::FileTransResumeDownloadFile(const QString& fileId) {
  // "Resumedownload": the name as log readers know it.
  CallFileTransFile("FileTransResumedownloadFile", &::FileTransResumeDownloadFile, fileId);
}

void TFileTransApi::FileTransUploadFile(TGroupType groupType, int64_t groupId, const QString& fileXml) {
  MsgMonitor().LogSend(TApiLogText("FileTransUploadFile")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Str("szFileXml", fileXml)
                           .Text());
  ::FileTransUploadFile(groupType, groupId, ApiWideToUtf8(fileXml).constData());
}

// The id is logged under the label szGroupFileID, so a log search for szFileID does not find it.
void TFileTransApi::FileTransUploadFileFromServer(TGroupType groupType, int64_t groupId,
                                                  const QString& groupFileId, const QString& fileXml) {
  MsgMonitor().LogSend(TApiLogText("FileTransUploadFileFromServer")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Str("szGroupFileID", groupFileId)
                           .Str("szFileXml", fileXml)
                           .Text());
  ::FileTransUploadFileFromServer(groupType, groupId, ApiWideToUtf8(groupFileId).constData(),
                                  ApiWideToUtf8(fileXml).constData());
}

// Uploads and downloads have their own pause and resume exports, so the caller must choose by
// direction; the helper does not check it.
void TFileTransApi::FileTransPauseUploadFile(const QString& fileId) {
  CallFileTransFile("FileTransPauseUploadFile", &::FileTransPauseUploadFile, fileId);
}

void TFileTransApi::FileTransResumeUploadFile(const QString& fileId) {
  CallFileTransFile("FileTransResumeUploadFile", &::FileTransResumeUploadFile, fileId);
}

}  // namespace quarv
