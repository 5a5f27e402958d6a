#pragma once

// CFileIMStrategy: files sent from one user to another. An online file
// (type 1) is offered with an invitation envelope (media type 3), accepted
// with a save path or refused, and moved peer to peer by the file-transfer
// module once the server opens the transfer; an offline file (type 2) is
// uploaded through the server first and then announced to the addressee:
// over the IM channel when it is online, through the server's database when
// not. Files of the other types are uploaded straight away.
//
// Outside input: the file name of an offer or notice is cut to a safe local
// name (an unusable one refuses the offer); a download URL reaches the GUI
// only as http(s) to a configured server; a transfer is opened, refused or
// cancelled only by its own peer, and an offer is received into the local
// folder only after the GUI accepted it.
//
// Threads: the handlers run on core pool 0, except 152 and 153, which the
// file-transfer module sends from its own threads. An offline-file notice
// from the IM channel is handed over to pool 0 as 149. m_mutex guards every
// table; it is never held while a message is sent.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "MediaStrategySupport.h"
#include "hubrix/BusArgs.h"
#include "mediamessage.pb.h"
#include "message.pb.h"

class CoreInterface;

namespace parlix::file {

inline constexpr int kMediaType = 3;  // EMEDIATYPE_FILE
inline constexpr int kOnlineFile = 1;
inline constexpr int kOfflineFile = 2;
inline constexpr int kAvatarFile = 3;
inline constexpr int kSending = 1;
inline constexpr int kReceiving = 2;
// The error code of an offer whose file cannot be read.
inline constexpr int kUnreadableFile = 415;
// The line types of 21101.
inline constexpr int kLineOnline = 1;
inline constexpr int kLineOffline = 2;
}  // namespace parlix::file

class CFileIMStrategy : public CGlobalController {
 public:
  CFileIMStrategy();
  ~CFileIMStrategy() override;

  // Start-up thread, once; UnregisterMessages undoes it.
  void RegisterMessages(CoreInterface* core);
  void UnregisterMessages();

  // Network thread of the IM channel: an offline-file notice, handed over to
  // pool 0 (149).
  void OnIMChannelNotice(const MOffLineFileMessage& notice);

  // Bus handlers.
  int SendFTRequest(std::int64_t nUserID, const char* szFileXml, std::int32_t nFileType);
  int AcceptRecvFile(const char* szFileID, const char* szSaveFileName);
  int RefuseRecvFile(const char* szFileID);
  int CancelInvite(const char* szFileID);
  int NotifyOfflineFile(hubrix::Bytes data);
  int EndTransFile(const char* szFileID, const char* szPath, std::int64_t nSize, std::int32_t nDirection,
                   const char* szUrl, std::int32_t nFileType, const char* szUnused);
  int OnTransFail(const char* szFileID, std::int32_t nErrorCode, std::int32_t nDirection);
  int SendCancelNotifyMsg(const char* szFileID);
  int NotifyIMUserStatus(std::int64_t nUserID, std::int32_t nStatus, const char* sServerID, void* subscriber);
  int OnRecvMessage(const QuarvMessage* envelope);

  void onSignalDisConnect() override;

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  struct FileTransInfo {
    std::string mediaId;
    std::int64_t peer = 0;
    int fileType = 0;
    int direction = 0;
    std::unique_ptr<std::FILE, FileCloser> file;  // the offered file, held open until the open
    bool accepted = false;                        // receiving: the GUI accepted it
  };

  void InviteRecvFileResult(const std::string& fileId, bool accept);
  void UploadWithoutInvite(std::int64_t userId, const std::string& fileId, const std::string& path,
                           int fileType);
  void OnRecvInvite(const QuarvMessage& envelope);
  // Records fileId as received from peer; false (logged) when the id is
  // already another transfer's.
  bool KeepReceived(const std::string& fileId, std::int64_t peer, int fileType, const std::string& mediaId);
  void OnRecvOpen(const QuarvMessage& envelope);
  void dealCancelFile(const QuarvMessage& envelope);
  // The close envelope for fileId's transfer, when it has a record.
  void SendCancelNotify(const std::string& fileId);
  void PostFailure(const std::string& fileId);
  void SendIMData(const std::string& bytes);
  void SendDBNotice(std::int64_t peer, const MFileDescMessage& desc);
  // Counted uses of the status subscription of a user.
  void UseStatus(std::int64_t userId);
  void ReleaseStatus(std::int64_t userId);

  std::mutex m_mutex;
  std::map<std::string, FileTransInfo> m_FileInfoMap;
  parlix::media::UnsolicitedAnswers m_unsolicited;
  std::map<std::string, std::string> m_FilePathMap;
  std::map<std::string, QuarvMessage> m_WaitInviteMap;
  std::map<std::string, MIMTransMessage> m_OfflineNotifyMap;
  std::map<std::int64_t, int> m_StatusRefMap;

  bool m_bRegistered = false;
  Fundara::HandlerTable m_handlers;
};
