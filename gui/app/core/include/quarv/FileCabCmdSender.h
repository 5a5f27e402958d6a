/*
 * Asks for the folders and files of a server file box to be listed and changed. Every call except
 * GetBaseInfo names the box by its id first or directly after the file; none returns a value.
 */
#pragma once

// Server file box requests (see BaseCoreCmdSender.h).

#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TFadexFile;

class TFileCabCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void GetBaseInfo(int fileBoxType, int64_t id);
  void EnumFiles(int64_t fileBoxId, int64_t parentFolderId);
  void CreateFolder(int64_t fileBoxId, int64_t parentFolderId, const QString& folderName);
  void DeleteFolder(int64_t fileBoxId, int64_t folderId);
  void RenameFolder(int64_t fileBoxId, int64_t folderId, const QString& newName);
  // The moved folder comes last, after source and target. All four ids are int64_t, so a wrong
  // order compiles unnoticed.
  void MoveFolder(int64_t fileBoxId, int64_t fromFolderId, int64_t toFolderId, int64_t folderId);
  // The file written with the XML declaration.
  void UploadFile(const TFadexFile& file, int64_t fileBoxId, int64_t folderId);
  void UploadServerFile(const QString& fileId, const TFadexFile& file, int64_t fileBoxId, int64_t folderId);
  // Needs the file's size besides its ids, so the caller must have it at hand.
  void DeleteFile(int64_t fileBoxId, int64_t folderId, const QString& fileId, int64_t fileSize);
  void RenameFile(int64_t fileBoxId, int64_t folderId, const QString& fileId, const QString& newName);
  void MoveFile(int64_t fileBoxId, int64_t fromFolderId, int64_t toFolderId, const QString& fileId);
  void SubscribeBegin(int64_t fileBoxId);
  void SubscribeEnd(int64_t fileBoxId);
};

}  // namespace quarv
