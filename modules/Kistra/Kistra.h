#pragma once

// Kistra: the file-box module. The server's file box of a user, a group or
// an organisation: every GUI request (10301, 10303 to 10311, 10314) becomes
// one file-box request (MDBMediaMessage type 18) to the database service
// (189), and every answer (190) an event for the GUI (FileBoxEvents.h). New
// files are uploaded through the file-transfer module (145, 147) to the file
// server before they are registered (10302, then 153). A watched box
// (10312, 10313, counted) has a media channel of its own (media type 16,
// media id the decimal box id) on which the server relays the changes other
// users make; a change the database reports done is sent on it too, so that
// the server passes it on. Between a signalling drop and the next login no
// box channel opens (its apply would name no user); the media configuration
// that follows the login opens every watched box's channel that is not open.
//
// Threads: the GUI requests, 153 and 21108 on core pool 0; 190 on the DB
// relay's receiving thread (it is sent synchronously); the channel hooks on
// the network library's I/O threads. The watcher counts are pool 0's alone;
// m_uploadMutex guards the uploads in flight. Channel sends go through the
// media-map lock.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "BaseController.h"
#include "FileBoxEvents.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "MediaController.h"
#include "hubrix/BusArgs.h"
#include "util/RateLimitedLog.h"

class CKistra : public BaseController, public CGlobalController, public CMediaController {
 public:
  // One upload in flight.
  struct BoxUploadContext {
    std::int64_t folderId = 0;
    std::int64_t boxId = 0;
    int encryptType = 1;
  };

  CKistra();
  ~CKistra() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;
  bool RegisterMessages() override;
  void OnUninitialize() override;

  // GUI requests (pool 0).
  int GetFileBoxID(std::int32_t nFileBoxType, std::int64_t nID);
  int UploadFile(std::int64_t nFileBoxID, std::int64_t nFolderID, const char* szFileXml);
  int UploadFileFromServer(std::int64_t nFileBoxID, std::int64_t nFolderID, const char* szFileID,
                           const char* szFileXml);
  int DelFile(std::int64_t nFileBoxID, std::int64_t nFolderID, const char* szFileID, std::int64_t nFileSize);
  int GetBoxFiles(std::int64_t nFileBoxID, std::int64_t nParentFolderID);
  int CreateFolder(std::int64_t nFileBoxID, std::int64_t nParentFolderID, const char* szFolderName);
  int DestroyFolder(std::int64_t nFileBoxID, std::int64_t nFolderID);
  int RenameFile(std::int64_t nFileBoxID, std::int64_t nFolderID, const char* szFileID,
                 const char* szNewName);
  int RenameFolder(std::int64_t nFileBoxID, std::int64_t nFolderID, const char* szNewName);
  int MoveFile(std::int64_t nFileBoxID, std::int64_t nFromFolderID, std::int64_t nToFolderID,
               const char* szFileID);
  int MoveFolder(std::int64_t nFileBoxID, std::int64_t nFromFolderID, std::int64_t nToFolderID,
                 std::int64_t nFolderID);
  int PayAttentionToFileBoxBegin(std::int64_t nFileBoxID);
  int PayAttentionToFileBoxEnd(std::int64_t nFileBoxID);
  int CopyFileBetweenFileBox(std::int64_t nFromFileBoxID, std::int64_t nFromFolderID, const char* szFileID,
                             std::int64_t nToFileBoxID, std::int64_t nToFolderID, const char* szNewFileID);
  // The file-transfer module's end and failure of a transfer (pool 0).
  int UploadFinished(const char* szFileID, const char* szFileName, std::int64_t nFileSize,
                     std::int32_t nDirection, const char* szUrl, std::int32_t nFileType, void* context);
  int UploadFailed(const char* szFileID, std::int32_t nError, std::int32_t nDirection);
  // The DB relay's thread.
  int OnRecvDBMediaMsg(hubrix::Bytes data);

  // CGlobalController hook (pool 0).
  void onGetMediaConfig() override;

  // CMediaController hooks (I/O threads).
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;
  void vOnWriteDataOK(CMediaProxy* pProxy, const char* data, int length) override;

  // Tests.
  std::size_t UploadCount();
  int WatcherCount(std::int64_t boxId) const;

 private:
  void SendRequest(const MFileBoxMessage& request);
  void SendFileBoxMediaMsg(const std::string& mediaId, const std::string& bytes);
  void PostEvents(const std::vector<kistra::Event>& events);
  void InvokeHeartBeat(int msgId);
  void LogBad(const char* what, int length);

  std::atomic<bool> m_bStopped{false};
  // Box id -> watchers; pool 0 only.
  std::map<std::int64_t, int> m_watchers;
  std::mutex m_uploadMutex;
  std::map<std::string, std::unique_ptr<BoxUploadContext>> m_uploads;  // by file id
  palvo::util::RateLimitedLog m_badLog{std::chrono::seconds(1)};
  Fundara::HandlerTable m_handlers;
};
