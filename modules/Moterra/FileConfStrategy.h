#pragma once

// CFileConfStrategy: a conference's shared files. It uploads a file a
// member adds (145, 147 to the file-transfer module), records every
// addition, deletion and renaming with the server's database (189), tells
// the other members on the conference channel (118) and reports the changes
// and the list to the GUI (21018 to 21021). Only requests of group type 4
// are its own; the group module serves the others.
//
// Uploads in flight are kept by file id with their conference and
// encryption type; 153 of file type 5 takes its entry from there, and a
// failed (21108) or cancelled (152) transfer frees it and closes its file
// channel. Without a file server an upload is refused with 21108 (301).
//
// Threads: the requests, 153 and 21108 on core pool 0; the database's
// answers (190) on the DB relay's thread and 152 on the thread that ended
// the transfer, both of which only post. The upload table guards itself.

#include <cstdint>
#include <string>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "IConfStrategy.h"
#include "hubrix/BusArgs.h"
#include "util/UploadTable.h"

class CFileConfStrategy : public CGlobalController, public IConfStrategy {
 public:
  // What one upload carries to its end.
  struct Upload {
    std::int64_t nGroupID = 0;
    std::int32_t nEncryptType = 0;
  };

  CFileConfStrategy();
  ~CFileConfStrategy() override;

  void Initialize(CoreInterface* core) override;
  void Uninitialize() override;

  void OnRecvConfMediaMsg(const MConfTransMessage& message) override;

  // Bus handlers: pool 0, but for OnRecvDBMediaMsg and UploadCancelled (any
  // thread).
  int GroupUploadFile(std::int32_t nGroupType, std::int64_t nGroupID, const char* szFileXml);
  int UploadFinished(const char* sFileID, const char* sPath, std::int64_t nFileSize, std::int32_t nTransType,
                     const char* sUrl, std::int32_t nFileType, void* cookie);
  int UploadFailed(const char* sFileID, std::int32_t nError, std::int32_t nDirection);
  int UploadCancelled(const char* sFileID);
  int DelGroupFile(std::int32_t nGroupType, std::int64_t nGroupID, const char* szFileID);
  int RenameFile(std::int32_t nGroupType, std::int64_t nGroupID, const char* szFileID, const char* szNewName);
  int GetGroupFileInfo(std::int32_t nGroupType, std::int64_t nGroupID);
  int GroupUploadFileFromServer(std::int32_t nGroupType, std::int64_t nGroupID, const char* szGroupFileID,
                                const char* szFileXml);
  int OnRecvDBMediaMsg(hubrix::Bytes data);

  // Tests.
  std::size_t UploadCount() { return m_uploads.Size(); }

 private:
  void ForgetUpload(const std::string& fileId);
  // The file part of a database request, on the conference's channel.
  void RelayFileRequest(const std::string& request, std::int64_t nGroupID);
  void RelayFile(const MGroupFileMessage& file, std::int64_t nGroupID);
  void SendDBRecord(const std::string& bytes);
  void Post(int msgId, const std::string& params);

  CoreInterface* m_core = nullptr;
  palvo::util::UploadTable<Upload> m_uploads;
  Fundara::HandlerTable m_handlers;
};
