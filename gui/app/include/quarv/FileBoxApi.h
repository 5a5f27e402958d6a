#pragma once

// The binding of the facade's server file-box family (the frame is described
// in ImApi.h). The record's last slot (the copy result, 20312) stays empty:
// the GUI neither copies between boxes nor subscribes to that event.

#include <QString>
#include <cstdint>

namespace quarv {

class TFileBoxApi {
 public:
  TFileBoxApi() = delete;

  static bool RegisterCallbacks();

  static void FileBoxGetBaseInfo(int fileBoxType, int64_t id);
  static void FileBoxEnumFiles(int64_t fileBoxId, int64_t parentFolderId);
  static void FileBoxCreateFolder(int64_t fileBoxId, int64_t parentFolderId, const QString& folderName);
  static void FileBoxDeleteFolder(int64_t fileBoxId, int64_t folderId);
  static void FileBoxRenameFolder(int64_t fileBoxId, int64_t folderId, const QString& newName);
  static void FileBoxMoveFolder(int64_t fileBoxId, int64_t fromFolderId, int64_t toFolderId,
                                int64_t folderId);
  static void FileBoxUploadFile(int64_t fileBoxId, int64_t folderId, const QString& fileXml);
  static void FileBoxUploadServerFile(int64_t fileBoxId, int64_t folderId, const QString& fileId,
                                      const QString& fileXml);
  static void FileBoxDeleteFile(int64_t fileBoxId, int64_t folderId, const QString& fileId, int64_t fileSize);
  static void FileBoxRenameFile(int64_t fileBoxId, int64_t folderId, const QString& fileId,
                                const QString& newName);
  static void FileBoxMoveFile(int64_t fileBoxId, int64_t fromFolderId, int64_t toFolderId,
                              const QString& fileId);
  static void FileBoxSubscribeBegin(int64_t fileBoxId);
  static void FileBoxSubscribeEnd(int64_t fileBoxId);
};

}  // namespace quarv
