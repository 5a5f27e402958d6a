/*
 * Forwards file box requests for folders, files and subscriptions to TFileBoxApi. Nothing is
 * returned or remembered here, so each call must name its box and folder again. Uploads turn the
 * TFadexFile into XML on the way.
 */
#include "quarv/FileCabCmdSender.h"

#include "quarv/FadexFile.h"
#include "quarv/FileBoxApi.h"

namespace quarv {

void TFileCabCmdSender::GetBaseInfo(int fileBoxType, int64_t id) {
  TFileBoxApi::FileBoxGetBaseInfo(fileBoxType, id);
}
void TFileCabCmdSender::EnumFiles(int64_t fileBoxId, int64_t parentFolderId) {
  TFileBoxApi::FileBoxEnumFiles(fileBoxId, parentFolderId);
}
void TFileCabCmdSender::CreateFolder(int64_t fileBoxId, int64_t parentFolderId, const QString& folderName) {
  TFileBoxApi::FileBoxCreateFolder(fileBoxId, parentFolderId, folderName);
}
void TFileCabCmdSender::DeleteFolder(int64_t fileBoxId, int64_t folderId) {
  TFileBoxApi::FileBoxDeleteFolder(fileBoxId, folderId);
}
void TFileCabCmdSender::RenameFolder(int64_t fileBoxId, int64_t folderId, const QString& newName) {
  TFileBoxApi::FileBoxRenameFolder(fileBoxId, folderId, newName);
}
// All four ids have the same type, so only their order tells them apart. MoveFolder(1, 10, 20, 5)
// asks box 1 to move folder 5 from folder 10 to folder 20.
void TFileCabCmdSender::MoveFolder(int64_t fileBoxId, int64_t fromFolderId, int64_t toFolderId,
                                   int64_t folderId) {
  TFileBoxApi::FileBoxMoveFolder(fileBoxId, fromFolderId, toFolderId, folderId);
}
// The file comes first here but last in the API call, after box and folder, and is sent as XML
// with the declaration.
void TFileCabCmdSender::UploadFile(const TFadexFile& file, int64_t fileBoxId, int64_t folderId) {
  TFileBoxApi::FileBoxUploadFile(fileBoxId, folderId, file.SaveToXmlText(true));
}
// Differs from UploadFile in passing a file id beside the XML.
void TFileCabCmdSender::UploadServerFile(const QString& fileId, const TFadexFile& file, int64_t fileBoxId,
                                         int64_t folderId) {
  TFileBoxApi::FileBoxUploadServerFile(fileBoxId, folderId, fileId, file.SaveToXmlText(true));
}
// The caller has to supply the size along with the id, since nothing here looks it up.
void TFileCabCmdSender::DeleteFile(int64_t fileBoxId, int64_t folderId, const QString& fileId,
                                   int64_t fileSize) {
  TFileBoxApi::FileBoxDeleteFile(fileBoxId, folderId, fileId, fileSize);
}
void TFileCabCmdSender::RenameFile(int64_t fileBoxId, int64_t folderId, const QString& fileId,
                                   const QString& newName) {
  TFileBoxApi::FileBoxRenameFile(fileBoxId, folderId, fileId, newName);
}
// Keeps the order of MoveFolder, source before target, but the moved item is named by a string id.
void TFileCabCmdSender::MoveFile(int64_t fileBoxId, int64_t fromFolderId, int64_t toFolderId,
                                 const QString& fileId) {
  TFileBoxApi::FileBoxMoveFile(fileBoxId, fromFolderId, toFolderId, fileId);
}
void TFileCabCmdSender::SubscribeBegin(int64_t fileBoxId) { TFileBoxApi::FileBoxSubscribeBegin(fileBoxId); }
void TFileCabCmdSender::SubscribeEnd(int64_t fileBoxId) { TFileBoxApi::FileBoxSubscribeEnd(fileBoxId); }

}  // namespace quarv
