#pragma once

// CGroupFile: a group's shared files; CCrowdFile, the crowd's (group type 3,
// file type 4), is the only one made. Requests 11014 (upload through the
// file-transfer module: 145, 147; recorded with the database service when
// 153 reports the end), 11016 (delete: 189) and 11017 (list: 189); the
// database's answers (21018, 21020; a delete's answer: 21019 and the file
// notice on the crowd's channel) and the file notices of other members
// (21018, 21019 and 11105).
//
// Who may delete. The files each crowd holds, with their uploaders, are
// learnt from the database's lists and additions and from the add notices.
// A delete request is sent only when this user is the crowd's creator or
// the file's uploader; its 21019 and its notice wait for the database's
// answer, which comes only for a delete it carried out. A file notice names
// no actor, so another member's delete is believed only once the database
// confirms it: a list asked for after the notice came that no longer holds
// the file gives 21019 and 11105; a list that still holds it drops the
// notice with a rate-limited log line. A delete of a file this client does
// not know is dropped at once.
//
// Uploads in flight are kept by file id with their group id: 153 takes its
// group from there, a failed transfer (21108) forgets the upload and closes
// its file channel (146). The pointer item of 147 carries the entry's
// address, but the table owns it.
//
// Threads: requests, 153 and 21108 on core pool 0; OnFileAnswer on the DB
// relay's thread; OnFileNotice on the network library's I/O thread.
// m_uploads guards itself, m_fileMutex the crowds' files; the mutex is
// not held while anything is sent or posted.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "mediamessage.pb.h"
#include "util/RateLimitedLog.h"
#include "util/UploadTable.h"

class CBaseGroupOper;
class CoreInterface;

namespace clanvo {

inline constexpr int kFileMediaType = 3;  // EMEDIATYPE_FILE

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

  // A crowd holds far fewer files; add notices beyond this are shown but
  // not remembered, so that a flood of them cannot grow the client.
  static constexpr std::size_t kMaxKnownFiles = 10000;

 private:
  // What this client knows of one crowd's files. Under m_fileMutex.
  struct CrowdFiles {
    std::map<std::string, std::int64_t> uploaders;  // file id -> uploader
    std::set<std::string> deleting;                 // my deletes the database has not answered
    // Deletes by others being checked: file id -> the number of list
    // answers after which one asked for since the notice has come.
    std::map<std::string, std::uint64_t> checking;
    std::uint64_t listsAsked = 0;
    std::uint64_t listsAnswered = 0;
  };
  void NoteFile(std::int64_t groupId, const MFileDescMessage& file);
  void OnListAnswer(std::int64_t groupId, const MGroupGetFileMessage& list);
  void OnDeleteAnswer(const MGroupFileMessage& file);
  void PostDeleted(std::int64_t groupId, const std::string& fileId, bool cancelDownload);
  void LogDropped(const char* what, const std::string& fileId);

  void SendDBRecord(const MDBMediaMessage& record);
  void PostParams(int msgId, const std::string& params);

  CoreInterface* m_core;
  CBaseGroupOper* m_owner;
  palvo::util::UploadTable<GroupToken> m_uploads;
  Fundara::HandlerTable m_handlers;
  std::mutex m_fileMutex;
  std::map<std::int64_t, CrowdFiles> m_files;  // by group id
  palvo::util::RateLimitedLog m_dropLog{std::chrono::seconds(1)};
};

class CCrowdFile : public CGroupFile {
 public:
  using CGroupFile::CGroupFile;
  int GetGroupType() const override { return 3; }
  int GetFileType() const override { return 4; }  // FILETYPE_CROWD
};
