#pragma once

// The binding of the facade's file-transfer family (the frame is described
// in ImApi.h). The progress report posts without a log line; the cancel event
// (21107) is sent on the module's thread and posts like every other event.

#include <QString>
#include <cstdint>

#include "quarv/UIType.h"

namespace quarv {

class TFileTransApi {
 public:
  TFileTransApi() = delete;

  static bool RegisterCallbacks();

  static void FileTransInviteImFile(int64_t userId, const QString& fileXml, int fileType);
  static void FileTransCancelImFile(const QString& fileId);
  static void FileTransAcceptImFile(const QString& fileId, const QString& saveFileName);
  static void FileTransRefuseImFile(const QString& fileId);
  static void FileTransCloseSendFile(const QString& fileId);
  static void FileTransCloseRecvFile(const QString& fileId);
  static void FileTransEnumGroupFiles(TGroupType groupType, int64_t groupId);
  static void FileTransRenameGroupFile(TGroupType groupType, int64_t groupId, const QString& fileId,
                                       const QString& newName);
  static void FileTransDeleteGroupFile(TGroupType groupType, int64_t groupId, const QString& fileId);
  static void FileTransDownloadFile(const QString& url, const QString& fileId, const QString& saveFileName,
                                    int encryptType);
  static void FileTransPauseDownloadFile(const QString& fileId);
  static void FileTransResumeDownloadFile(const QString& fileId);
  static void FileTransUploadFile(TGroupType groupType, int64_t groupId, const QString& fileXml);
  static void FileTransUploadFileFromServer(TGroupType groupType, int64_t groupId, const QString& groupFileId,
                                            const QString& fileXml);
  static void FileTransPauseUploadFile(const QString& fileId);
  static void FileTransResumeUploadFile(const QString& fileId);
};

}  // namespace quarv
