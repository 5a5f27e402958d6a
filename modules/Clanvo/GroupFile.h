#pragma once

// CGroupFile: a group's shared files; CCrowdFile, the crowd's (group type 3,
// file type 4), is the only one made. Requests 11014 (upload through the
// file-transfer module: 145, 147; recorded with the database service when
// 153 reports the end), 11016 (delete: 189, a file notice on the crowd's
// channel, 21019 at once) and 11017 (list: 189); the database's answers
// (21018, 21020) and the file notices of other members (21018, 21019 and
// 11105).
//
// Uploads in flight are kept by file id with their group id: 153 takes its
// group from there, a failed transfer (21108) forgets the upload and closes
// its file channel (146). The pointer item of 147 carries the entry's
// address, but the table owns it.
//
// Threads: requests, 153 and 21108 on core pool 0; OnFileAnswer on the DB
// relay's thread; OnFileNotice on the network library's I/O thread.
// m_uploadMutex guards the uploads.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "mediamessage.pb.h"

class CBaseGroupOper;
class CoreInterface;

namespace clanvo {

inline constexpr int kFileMediaType = 3;  // EMEDIATYPE_FILE
// 21108's code and direction when no file server is configured.
inline constexpr int kNoFileServer = 301;
inline constexpr int kUploadDirection = 1;

}  // namespace clanvo

class CGroupFile : public CGlobalController {
 public:
  // The group id of one upload in flight.
  struct GroupToken {
    std::int64_t groupId = 0;
  };

  // Start-up thread: registers its handlers on core.
  CGroupFile(CoreInterface* core, CBaseGroupOper* owner);
  ~CGroupFile() override;
  // Shut-down thread: its handlers removed.
  void Shutdown();

  virtual int GetGroupType() const { return 0; }
  virtual int GetFileType() const { return 1; }

  // Bus handlers (pool 0).
  int GroupUploadFile(std::int32_t nGroupType, std::int64_t nGroupID, const char* szFileXml);
  int DelGroupFile(std::int32_t nGroupType, std::int64_t nGroupID, const char* szFileID);
  int GetGroupFileInfo(std::int32_t nGroupType, std::int64_t nGroupID);
  int UploadFinished(const char* sFileID, const char* sFileName, std::int64_t nFileSize,
                     std::int32_t nTransType, const char* sUrl, std::int32_t nFileType, void* userData);
  int UploadFailed(const char* sFileID, std::int32_t nError, std::int32_t nDirection);

  // A database answer of operation type 3 (the DB relay's thread).
  void OnFileAnswer(const MDBMediaMessage& answer);
  // A file record from one of the owner's channels (I/O thread).
  void OnFileNotice(const MGroupTransMessage& record);

  // Tests.
  std::size_t UploadCount();

 private:
  void SendDBRecord(const MDBMediaMessage& record);
  void PostParams(int msgId, const std::string& params);

  CoreInterface* m_core;
  CBaseGroupOper* m_owner;
  std::mutex m_uploadMutex;
  std::map<std::string, std::unique_ptr<GroupToken>> m_uploads;  // by file id
  Fundara::HandlerTable m_handlers;
};

class CCrowdFile : public CGroupFile {
 public:
  using CGroupFile::CGroupFile;
  int GetGroupType() const override { return 3; }
  int GetFileType() const override { return 4; }  // FILETYPE_CROWD
};
