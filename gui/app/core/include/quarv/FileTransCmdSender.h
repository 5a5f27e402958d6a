/*
 * Asks for file transfers between two users, for group files and for plain downloads. Calls that
 * cancel, pause, resume or close a transfer carry nothing but its file id, so the caller has to
 * keep that id. No call returns a value.
 */
#pragma once

// File transfer requests (see BaseCoreCmdSender.h).

#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TFadexFile;

class TFileTransCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  // The file written with the XML declaration.
  void InviteImFile(const TFadexFile& file, int64_t userId, int fileType);
  void CancelImFile(const QString& fileId);
  void AcceptImFile(const QString& fileId, const QString& saveFileName);
  void RefuseImFile(const QString& fileId);
  void CloseSendFile(const QString& fileId);
  void CloseRecvFile(const QString& fileId);
  // The person-to-person forms of the two above.
  void CloseImSendFile(const QString& fileId);
  void CloseImRecvFile(const QString& fileId);
  void EnumGroupFiles(TGroupType groupType, int64_t groupId);
  void RenameGroupFile(TGroupType groupType, int64_t groupId, const QString& fileId, const QString& newName);
  void DeleteGroupFile(TGroupType groupType, int64_t groupId, const QString& fileId);
  // The same fileId is what PauseDownloadFile and ResumeDownloadFile take later.
  void DownloadFile(const QString& url, const QString& fileId, const QString& saveFileName, int encryptType);
  void PauseDownloadFile(const QString& fileId);
  void ResumeDownloadFile(const QString& fileId);
  // Takes the file as ready XML text, whereas UploadFileFromServer takes a TFadexFile.
  void UploadFile(TGroupType groupType, int64_t groupId, const QString& fileXml);
  // The group's id stands last, behind the file, unlike in the other group calls.
  void UploadFileFromServer(TGroupType groupType, const QString& groupFileId, const TFadexFile& file,
                            int64_t groupId);
  void PauseUploadFile(const QString& fileId);
  void ResumeUploadFile(const QString& fileId);
};

}  // namespace quarv
