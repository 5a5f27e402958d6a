/*
 * Forwards file transfer requests to TFileTransApi: direct transfers between users, files of a
 * group, and downloads and uploads that can be paused. It holds no transfer table, so the file id
 * passed by the caller is what ties a later pause, resume, cancel or close to its transfer. Group
 * files also need the group type and group id.
 */
#include "quarv/FileTransCmdSender.h"

#include "quarv/FadexFile.h"
#include "quarv/FileTransApi.h"

namespace quarv {

// The user id moves to the front in the API call, and the file is written as XML with its
// declaration.
void TFileTransCmdSender::InviteImFile(const TFadexFile& file, int64_t userId, int fileType) {
  TFileTransApi::FileTransInviteImFile(userId, file.SaveToXmlText(true), fileType);
}
void TFileTransCmdSender::CancelImFile(const QString& fileId) {
  TFileTransApi::FileTransCancelImFile(fileId);
}
void TFileTransCmdSender::AcceptImFile(const QString& fileId, const QString& saveFileName) {
  TFileTransApi::FileTransAcceptImFile(fileId, saveFileName);
}
void TFileTransCmdSender::RefuseImFile(const QString& fileId) {
  TFileTransApi::FileTransRefuseImFile(fileId);
}
void TFileTransCmdSender::CloseSendFile(const QString& fileId) {
  TFileTransApi::FileTransCloseSendFile(fileId);
}
void TFileTransCmdSender::CloseRecvFile(const QString& fileId) {
  TFileTransApi::FileTransCloseRecvFile(fileId);
}
// Makes the same API call as CloseSendFile, so a change to one should be weighed for the other;
// the two receive variants are paired in the same way.
void TFileTransCmdSender::CloseImSendFile(const QString& fileId) {
  TFileTransApi::FileTransCloseSendFile(fileId);
}
void TFileTransCmdSender::CloseImRecvFile(const QString& fileId) {
  TFileTransApi::FileTransCloseRecvFile(fileId);
}
void TFileTransCmdSender::EnumGroupFiles(TGroupType groupType, int64_t groupId) {
  TFileTransApi::FileTransEnumGroupFiles(groupType, groupId);
}
void TFileTransCmdSender::RenameGroupFile(TGroupType groupType, int64_t groupId, const QString& fileId,
                                          const QString& newName) {
  TFileTransApi::FileTransRenameGroupFile(groupType, groupId, fileId, newName);
}
void TFileTransCmdSender::DeleteGroupFile(TGroupType groupType, int64_t groupId, const QString& fileId) {
  TFileTransApi::FileTransDeleteGroupFile(groupType, groupId, fileId);
}
// The file id given here is the one to pass to PauseDownloadFile and ResumeDownloadFile later.
void TFileTransCmdSender::DownloadFile(const QString& url, const QString& fileId, const QString& saveFileName,
                                       int encryptType) {
  TFileTransApi::FileTransDownloadFile(url, fileId, saveFileName, encryptType);
}
void TFileTransCmdSender::PauseDownloadFile(const QString& fileId) {
  TFileTransApi::FileTransPauseDownloadFile(fileId);
}
void TFileTransCmdSender::ResumeDownloadFile(const QString& fileId) {
  TFileTransApi::FileTransResumeDownloadFile(fileId);
}
// Expects XML that is already built and passes it on as it is, unlike UploadFileFromServer, which
// builds it from a TFadexFile.
void TFileTransCmdSender::UploadFile(TGroupType groupType, int64_t groupId, const QString& fileXml) {
  TFileTransApi::FileTransUploadFile(groupType, groupId, fileXml);
}
// The parameter order differs from the API's: the group id comes last here but directly after the
// group type there.
void TFileTransCmdSender::UploadFileFromServer(TGroupType groupType, const QString& groupFileId,
                                               const TFadexFile& file, int64_t groupId) {
  TFileTransApi::FileTransUploadFileFromServer(groupType, groupId, groupFileId, file.SaveToXmlText(true));
}
// Uploads and downloads have separate pause and resume calls, so the caller must know the
// direction of a transfer as well as its id.
void TFileTransCmdSender::PauseUploadFile(const QString& fileId) {
  TFileTransApi::FileTransPauseUploadFile(fileId);
}
void TFileTransCmdSender::ResumeUploadFile(const QString& fileId) {
  TFileTransApi::FileTransResumeUploadFile(fileId);
}

}  // namespace quarv
