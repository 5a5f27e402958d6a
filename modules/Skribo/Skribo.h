#pragma once

// Skribo: the whiteboard module. The conference module's whiteboard strategy
// opens a blank whiteboard or another member's whiteboard (154), a document
// this client shares (155), and closes either (156); the GUI drives pages,
// data items and places (10202 to 10211) and hears of them (20201 to 20217).
// All whiteboards share ONE connection to the whiteboard server (media type
// 5), keyed "ip:port:uuid" (m_sConnKey, made once and kept for the module's
// life); each whiteboard is registered on it with a route-table apply, and
// every MWhiteBoardMessage names its whiteboard by sMediaID.
//
//   154 CreateWBoardChannel   155 CreateShareDocChannel   156 CloseWBoardChannel
//   10202 AddPage   10203 ActivePage   10204/10205/10206 Add/Append/ChangeWBoardData
//   10207 RemoveWBoardData   10211 ModifyPos   185/186 (filter 5) the heartbeat
//   10210 DownLoadPageDoc   153 EndTransFile   21108 OnTransFail
//   155 CreateShareDocChannel: a document of this client; a picture is
//   uploaded through the whiteboard's file channel (145, 147, 146) and
//   announced; a presentation is exported through Slidex and any other
//   document printed through Pagetta on a conversion thread with its page
//   window (20210 to 20213), each page made a JPEG by Pixoran, uploaded and
//   announced
//   10208 GetPersonalSpaceDocDesc and 10209 DelPersonalSpaceDocDesc: the
//   personal-space list and delete through the DB relay (189); its list
//   answer (190) is posted to the GUI (20214); a converted document shared
//   with "store" is added to it once every page is uploaded; 155 with a
//   URL shares a stored document: its pages are fetched one at a time
//   from the server and announced to the other members, one share after
//   the other
//
// Announced documents (add-document and live-presentation records) wait in
// one queue for every whiteboard and are downloaded one file at a time
// through the file-transfer module (11110); only the end of the download
// the queue started moves it on. A file that cannot be fetched (no URL, no
// usable name, no folder) is reported and passed over, so that one bad
// announcement never stops the others.
//
// The connection runs a heartbeat of media type 5 under m_sConnKey. When it
// times out (186) the connection is dropped as if the server had closed it:
// every whiteboard loses its proxy and queues what it sends, the runtime
// reconnects under the same key, and on the new connection every whiteboard
// is registered again and its queue sent. Closing the last whiteboard
// closes the connection and stops the heartbeat.
//
// Threads: the handlers on core pool 0; vOnOpenOK, vOnRecvNetData and
// vOnCloseConnect on the network library's I/O threads, reCreateMediaChannel
// there or on the runtime's worker. Locks in the order of LockRank.h: the
// whiteboard map's read/write lock (kept while an object works, so a close
// waits), the media-map lock, an object's page mutex, its proxy lock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "BaseController.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "LockRank.h"
#include "MediaController.h"
#include "WhiteBoardObj.h"
#include "hubrix/BusArgs.h"
#include "util/RateLimitedLog.h"

class MWhiteBoardMessage;

namespace skribo {

inline constexpr int kMediaType = 5;  // EMEDIATYPE_WHITEBOARD
// Ticks between heartbeats, and the heartbeats missed before a time-out.
inline constexpr int kHeartBeatPeriod = 10;
inline constexpr int kHeartBeatMisses = 5;

// The page-list text of a page list record: "pagelist" with one "page"
// child per id, in order.
std::string PageListText(const std::vector<std::int32_t>& pages);

// The records the controller itself sends, serialised.
namespace records {
std::string RouteApply(std::int64_t userId, const std::string& mediaId);
std::string HeartBeat(const std::string& key);
}  // namespace records

}  // namespace skribo

class CSkribo : public BaseController, public CGlobalController, public CMediaController {
 public:
  CSkribo();
  ~CSkribo() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;

  bool RegisterMessages() override;
  // Shut-down thread: handlers removed, the connection closed, no reconnect.
  void OnUninitialize() override;

  // Bus handlers. Pool 0.
  int CreateWBoardChannel(std::int32_t eWBObjType, const char* sDocDir, const char* sMediaID, const char* sIP,
                          std::int32_t nPort, bool bCreator);
  int CreateShareDocChannel(const char* sDocDir, const char* sMediaID, const char* sIP, std::int32_t nPort,
                            const char* sFileIP, std::int32_t nFilePort, bool bCreator, const char* sFileName,
                            const char* sFileID, std::int32_t nPageCount, std::int64_t nFileSize,
                            bool bStorePersonalSpace, const char* sDownURL);
  int CloseWBoardChannel(const char* sMediaID);
  int AddPage(const char* szMediaID, bool bActive);
  int ActivePage(std::int64_t nUserID, const char* szMediaID, std::int32_t nPageID, std::int32_t nSubIndex,
                 bool bNotifyRemote);
  int AddWBoardData(const char* szMediaID, std::int32_t nPageID, const char* szDataID, hubrix::Bytes data,
                    bool bNeedReturn);
  int AppendWBoardData(const char* szMediaID, std::int32_t nPageID, const char* szDataID, hubrix::Bytes data,
                       bool bNeedReturn);
  int ChangeWBoardData(const char* szMediaID, std::int32_t nPageID, const char* szDataID, hubrix::Bytes data,
                       bool bNeedReturn);
  int RemoveWBoardData(const char* szMediaID, std::int32_t nPageID, const char* szDataID);
  int DownLoadPageDoc(const char* szMediaID, std::int32_t nPageID);
  int EndTransFile(const char* sFileID, const char* sLocalPath, std::int64_t nSize, std::int32_t nTransType,
                   const char* sLocation, std::int32_t nBusiness, void* pCookie);
  int OnTransFail(const char* sFileID, std::int32_t nError, std::int32_t nTransType);
  int GetPersonalSpaceDocDesc();
  int DelPersonalSpaceDocDesc(const char* szDocID);
  int ModifyPos(const char* szMediaID, std::int32_t nPageID, const char* szPlaceXml);
  // 190: on the DB relay's network thread.
  int OnRecvDBMediaMsg(hubrix::Bytes data);
  // 189: bytes of a serialised MDBMediaMessage to the DB relay.
  void SendDBMediaMsg(const std::string& bytes);
  int SendHeartBeat(const char* key);
  int OnHeartBeatOverTime(const char* key);

  // CGlobalController hook (pool 0): every whiteboard is closed.
  void onSignalDisConnect() override;

  // CMediaController hooks.
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;
  CMediaProxy* CreateMediaProxy(bool bUseFilter) override;

  // Caller holds the map's read lock or runs on pool 0: registers the
  // whiteboard on the connection, hands it the proxy and runs its OpenOK.
  void OnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy);
  // Pool 0: the object of the media id, made when there is none, with its
  // identity set; under the write lock.
  void AddWhiteBoardObj(int eWBObjType, const std::string& sMediaID, bool bCreator,
                        const std::string& sDocDir);
  // Pool 0 (154, 155, 10203).
  void SetActiveMediaID(const std::string& sMediaID, int eWBObjType);

  // An announced file, from the network thread.
  void AddDownDoc(const std::string& sMediaID, std::string sFileName, std::string sFileID,
                  std::string sDownURL);

  // Any thread.
  std::string ConnKey();
  std::string ActiveMediaID();
  bool IsConnected() const { return m_bConnected; }
  // Runs fn on the whiteboard under the map's read lock; false without one.
  template <class Fn>
  bool WithWhiteBoard(const std::string& sMediaID, Fn&& fn) {
    skribo::RankHold rank(skribo::LockRank::kWBObjMap);
    std::shared_lock<std::shared_mutex> lock(m_WBObjLock);
    const auto it = m_WBObjMap.find(sMediaID);
    if (it == m_WBObjMap.end()) return false;
    fn(*it->second);
    return true;
  }

 private:
  // Pool 0. Opens the connection to ip:port unless there is one; a
  // whiteboard (not the key) on an open one is registered at once.
  void Connect(const std::string& sIP, int nPort, const std::string& sMediaID);
  void CloseWhiteBoard(const std::string& sMediaID);
  // The object's first opening: the shared-document steps hook in here.
  // Called on an I/O thread: document work is posted to pool 0 from it.
  void StartDocumentsOfFirstOpening(CWhiteBoardObj& object);
  // The media id's entry of m_ShareDocVec, removed from it.
  std::optional<skribo::ShareDocInfo> TakeShareDoc(const std::string& sMediaID);
  // The next personal-space share starts, or none is busy any more; one
  // whose folder cannot be made or whose whiteboard is gone is passed
  // over. Locked: the caller holds the map's read lock.
  void NextPersonalSpaceDoc();
  void NextPersonalSpaceDocLocked();
  // A share's last download ended: the next one starts when it was the
  // one in progress.
  void PersonalSpaceDocDone(const std::string& sMediaID);
  // A request's whiteboard: fn runs on it under the read lock; a media id
  // without one is logged and the request dropped.
  template <class Fn>
  bool ForRequest(const char* request, const std::string& sMediaID, Fn&& fn) {
    if (WithWhiteBoard(sMediaID, fn)) return true;
    LogNoWhiteBoard(request, sMediaID);
    return false;
  }
  void LogNoWhiteBoard(const char* request, const std::string& sMediaID);
  // Hands the record to the whiteboard's object under the read lock.
  void SendData(const char* request, int type, const char* szMediaID, std::int32_t nPageID,
                const char* szDataID, hubrix::Bytes data, bool bNeedReturn);
  void Dispatch(const MWhiteBoardMessage& record);
  // The active whiteboard as a received record sets it: no un-activate.
  void SetActiveDirectly(const std::string& sMediaID, int eWBObjType);
  // The download queue. One party at a time runs it: the one that found it
  // idle, or the one that took it over from the download it was waiting on
  // (its end, or the close of its whiteboard); each takeover moves
  // m_nDownToken on, so an earlier run stops.
  void RunDownQueue();
  // Under m_downMutex.
  void PopDownQueueLocked();
  void EraseDownDocsLocked(const std::string& sMediaID);
  // True when the file id is that of the download the queue waits on: the
  // caller then runs the queue, popped first when pop is set.
  bool ClaimQueueDownload(const std::string& sFileID, bool pop);
  // A closed whiteboard's files leave the queue; a download of it that was
  // running no longer holds the others.
  void ForgetDownDocs(const std::string& sMediaID);
  void InvokeKey(int msgId, const std::string& key);
  void PostEvent(int msgId, const std::string& params);

  // Set at shut-down: late network events no longer reach the core.
  std::atomic<bool> m_bStopped{false};
  std::atomic<bool> m_bConnected{false};

  std::mutex m_keyMutex;  // leaf
  std::string m_sConnKey;

  std::shared_mutex m_WBObjLock;
  // Shared with a conversion thread while one runs (CWhiteBoardObj).
  std::map<std::string, std::shared_ptr<CWhiteBoardObj>> m_WBObjMap;

  struct DownDesc {
    std::string sFileName;
    std::string sFileID;
    std::string sDownURL;
  };
  std::mutex m_downMutex;  // leaf
  std::deque<std::string> m_DownDocQueue;
  std::map<std::string, std::deque<DownDesc>> m_DownDocMap;
  bool m_bDownLoading = false;
  std::string m_sDownFileID;
  std::string m_sDownMediaID;
  std::uint64_t m_nDownToken = 0;

  std::mutex m_shareMutex;  // leaf
  // Documents of this client announced by 155 and not yet started.
  std::vector<std::pair<std::string, skribo::ShareDocInfo>> m_ShareDocVec;
  // Shares from the personal space run one at a time: those waiting, in
  // the order of their 155, and the one in progress.
  std::deque<std::string> m_PersonalSpaceDocVec;
  std::string m_sCurPersonalSpaceDoc;
  bool m_bPersonalSpaceBusy = false;

  std::mutex m_activeMutex;  // leaf
  std::string m_sActiveMediaID;
  int m_eActiveWBObjType = 0;

  palvo::util::RateLimitedLog m_parseErrors{std::chrono::seconds(1)};
  palvo::util::RateLimitedLog m_orphanRecords{std::chrono::seconds(1)};
  Fundara::HandlerTable m_handlers;
};
