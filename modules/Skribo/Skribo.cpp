/*
 * Connects the bus, the media connection and the whiteboard objects, which m_WBObjMap keeps by
 * media id. Requests arrive as bus handlers, find their object and send a record through it;
 * server records arrive in vOnRecvNetData and leave Dispatch as posted events, object calls or
 * queued downloads. Whiteboards share a connection opened by Connect under one key, and OnOpenOK
 * registers each on it. Beside this run two queues, one for personal-space shares and one for
 * announced downloads, each working on one entry at a time. Locks follow the order in LockRank.h,
 * so many methods collect under a lock and act after releasing it.
 */
#include "Skribo.h"

#include <algorithm>
#include <utility>

#include "Conversion.h"
#include "DroppableProxy.h"
#include "LockRank.h"
#include "ProtoPeek.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "palvo/Log.h"
#include "palvo/LogController.h"
#include "util/ParamXml.h"
#include "util/Utility.h"
#include "xml/Element.h"

namespace {

namespace msg = hubrix::msg;
using skribo::kUnforcedPool;
using skribo::LockRank;
using skribo::RankHold;

// The document and personal-space handlers answer to their own business.
constexpr int kDocumentBusiness = 1;
// 153's and 21108's transfer type of a download.
constexpr int kDownload = 2;

std::string Text(const char* text) { return text ? text : ""; }

// The view borrows the request's bytes and is good only as long as they are. Null data or a size
// of zero or less gives an empty view, which also keeps a negative size out of the cast.
std::string_view BytesView(hubrix::Bytes bytes) {
  if (bytes.data == nullptr || bytes.size <= 0) return {};
  return {reinterpret_cast<const char*>(bytes.data), static_cast<std::size_t>(bytes.size)};
}

// Lets a caller skip building an expensive log text when the output level is 4 or lower.
bool DetailOn() { return CLogController::getInstance()->GetOutputLevel() > 4; }

// The bytes a data record's event carries: never more than sData holds; a
// length that is absent, negative or too large means all of it.
std::string_view RecordData(const MWhiteBoardMessage& record) {
  // For ten bytes of sData, a length of 4 gives the first four, while 12, -1 or no length gives
  // all ten. The result points into the record and must not outlive it.
  const std::string& data = record.sdata();
  if (!record.has_ndatalen() || record.ndatalen() < 0 ||
      static_cast<std::size_t>(record.ndatalen()) > data.size())
    return data;
  return std::string_view(data).substr(0, static_cast<std::size_t>(record.ndatalen()));
}

}  // namespace

namespace skribo {

// Keeps the order of the ids: pages 3 and 7 give a pagelist element with two page children of id 3
// and 7. No pages give the pagelist element alone.
std::string PageListText(const std::vector<std::int32_t>& pages) {
  judo::Element list("pagelist");
  for (std::int32_t id : pages) list.AddElement("page")->PutAttrib("id", std::to_string(id));
  return list.ToString();
}

namespace records {

// Asks for a route to one media id on behalf of the user. OnOpenOK sends it when a whiteboard is
// registered, and vGetConnectData hands the same bytes out as connect data.
std::string RouteApply(std::int64_t userId, const std::string& mediaId) {
  MWhiteBoardMessage record;
  MRouterTableMessage* table = record.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  table->set_nuserid(userId);
  table->add_smediaidlist(mediaId);
  table->set_bserver(false);
  return record.SerializeAsString();
}

std::string HeartBeat(const std::string& key) {
  MWhiteBoardMessage record;
  record.set_smediaid(key);
  // Presence of this field is what marks a heartbeat: vOnRecvNetData tests has_bheartbeat and does
  // not look at the value.
  record.set_bheartbeat(true);
  return record.SerializeAsString();
}

}  // namespace records

}  // namespace skribo

CSkribo::CSkribo() = default;

CSkribo::~CSkribo() = default;

bool CSkribo::RegisterMessages() {
  using hubrix::MakeHandler;
  const int pool = hubrix::pool::kCore;
  // Both base controllers are initialized before the rows are registered, because a handler may be
  // called as soon as its row is in place.
  CGlobalController::Initialize(m_core);
  CMediaController::Initialize(m_core);
  const Fundara::HandlerEntry rows[] = {
      {msg::kCreateWBoardChannel, MakeHandler<&CSkribo::CreateWBoardChannel>(pool),
       "CSkribo::CreateWBoardChannel", pool},
      {msg::kCreateShareDocChannel, MakeHandler<&CSkribo::CreateShareDocChannel>(pool),
       "CSkribo::CreateShareDocChannel", pool},
      {msg::kCloseWBoardChannel, MakeHandler<&CSkribo::CloseWBoardChannel>(pool),
       "CSkribo::CloseWBoardChannel", pool},
      {msg::kAddPage, MakeHandler<&CSkribo::AddPage>(pool), "CSkribo::AddPage", pool},
      {msg::kWBoardActivePage, MakeHandler<&CSkribo::ActivePage>(pool), "CSkribo::ActivePage", pool},
      {msg::kWBoardAddData, MakeHandler<&CSkribo::AddWBoardData>(pool), "CSkribo::AddWBoardData", pool},
      {msg::kWBoardAppendData, MakeHandler<&CSkribo::AppendWBoardData>(pool), "CSkribo::AppendWBoardData",
       pool},
      {msg::kWBoardChangeData, MakeHandler<&CSkribo::ChangeWBoardData>(pool), "CSkribo::ChangeWBoardData",
       pool},
      {msg::kWBoardDeleteData, MakeHandler<&CSkribo::RemoveWBoardData>(pool), "CSkribo::RemoveWBoardData",
       pool},
      {msg::kWBoardDownloadPageBackground, MakeHandler<&CSkribo::DownLoadPageDoc>(pool),
       "CSkribo::DownLoadPageDoc", pool},
      {msg::kEndTransFile,
       MakeHandler<&CSkribo::EndTransFile>(pool),
       "CSkribo::EndTransFile",
       pool,
       {kDocumentBusiness}},
      {msg::kOnFileTransFailure, MakeHandler<&CSkribo::OnTransFail>(pool), "CSkribo::OnTransFail", pool},
      {msg::kWBoardEnumServerDocs,
       MakeHandler<&CSkribo::GetPersonalSpaceDocDesc>(pool),
       "CSkribo::GetPersonalSpaceDocDesc",
       pool,
       {kDocumentBusiness}},
      {msg::kWBoardDeleteServerDoc,
       MakeHandler<&CSkribo::DelPersonalSpaceDocDesc>(pool),
       "CSkribo::DelPersonalSpaceDocDesc",
       pool,
       {kDocumentBusiness}},
      {msg::kWBoardChangePlace, MakeHandler<&CSkribo::ModifyPos>(pool), "CSkribo::ModifyPos", pool},
      // The DB relay sends 190 on its network thread.
      {msg::kRecvDBMediaMsg, MakeHandler<&CSkribo::OnRecvDBMediaMsg>(), "CSkribo::OnRecvDBMediaMsg", pool},
      {msg::kHeartBeatSend,
       MakeHandler<&CSkribo::SendHeartBeat>(pool),
       "CSkribo::SendHeartBeat",
       pool,
       {skribo::kMediaType}},
      {msg::kHeartBeatOverTime,
       MakeHandler<&CSkribo::OnHeartBeatOverTime>(pool),
       "CSkribo::OnHeartBeatOverTime",
       pool,
       {skribo::kMediaType}},
  };
  m_handlers.Register(m_core, this, rows);
  return true;
}

void CSkribo::OnUninitialize() {
  // Bus requests end first, so that no handler adds a whiteboard or opens a connection while the
  // rest is taken down.
  m_handlers.Unregister();
  CMediaController::Uninitialize();
  CGlobalController::Uninitialize();
  // From here the callbacks that test this flag return at once, which covers those arriving while
  // the connections are being closed.
  m_bStopped = true;
  // Once this returns no connection calls back into this object.
  CloseAllConnections();
  std::map<std::string, std::shared_ptr<CWhiteBoardObj>> gone;
  {
    // The map is emptied under its lock, but the objects are released after it, as CloseWhiteBoard
    // does for a single one.
    std::unique_lock<std::shared_mutex> lock(m_WBObjLock);
    gone.swap(m_WBObjMap);
  }
  for (auto& entry : gone) entry.second->ReleaseWhiteBoardObjResource();
  gone.clear();
  // A cancelled conversion ends through its page window; none outlives the module.
  skribo::JoinConversionThreads();
}

void CSkribo::InvokeKey(int msgId, const std::string& key) {
  ParamXml list;
  list.AddString(key);
  m_core->Invoke(msgId, list.ToString());
}

// Posted, not invoked, so it can be called with the map lock held, as Dispatch does for an active
// page: the receiving handler does not run inside this call.
void CSkribo::PostEvent(int msgId, const std::string& params) {
  m_core->Post(msgId, params, false, kUnforcedPool);
}

// Returns a copy, so no caller keeps the key mutex. The key is empty until the first Connect that
// has to open a connection.
std::string CSkribo::ConnKey() {
  std::lock_guard<std::mutex> lock(m_keyMutex);
  return m_sConnKey;
}

std::string CSkribo::ActiveMediaID() {
  std::lock_guard<std::mutex> lock(m_activeMutex);
  return m_sActiveMediaID;
}

// Whiteboards.

void CSkribo::AddWhiteBoardObj(int eWBObjType, const std::string& sMediaID, bool bCreator,
                               const std::string& sDocDir) {
  RankHold rank(LockRank::kWBObjMap);
  std::unique_lock<std::shared_mutex> lock(m_WBObjLock);
  // The lookup inserts a null entry for a new media id. The exclusive lock is held until the
  // object is in place, so readers of the map find no null.
  std::shared_ptr<CWhiteBoardObj>& object = m_WBObjMap[sMediaID];
  // A known whiteboard keeps its pages and data; its identity is the new one.
  if (!object) object = std::make_shared<CWhiteBoardObj>(m_core, sMediaID);
  object->Set(eWBObjType, bCreator, sDocDir, GetUserID());
}

int CSkribo::CreateWBoardChannel(std::int32_t eWBObjType, const char* sDocDir, const char* sMediaID,
                                 const char* sIP, std::int32_t nPort, bool bCreator) {
  const std::string mediaId = Text(sMediaID);
  const std::string ip = Text(sIP);
  PALVO_LOG_DETAIL(
      "CSkribo::CreateWBoardChannel eWBObjType = %d sMediaID = %s sIP = %s nPort = %d bCreator = %d",
      eWBObjType, mediaId.c_str(), ip.c_str(), nPort, bCreator ? 1 : 0);
  if (m_bStopped) return 0;
  // A refusal is logged but still answers 0, as success does, so the caller cannot tell them apart
  // by the result.
  if (mediaId.empty() || ip.empty() || nPort <= 0 ||
      (eWBObjType != skribo::kBlankWhiteBoard && eWBObjType != skribo::kSharedDocument)) {
    PALVO_LOG_ERROR("CSkribo::CreateWBoardChannel refused: eWBObjType = %d sMediaID = '%s' server %s:%d",
                    eWBObjType, mediaId.c_str(), ip.c_str(), nPort);
    return 0;
  }
  // The whiteboard enters the map before Connect, since registration looks it up there: a board
  // added later would be missed by a connection that opens at once.
  AddWhiteBoardObj(eWBObjType, mediaId, bCreator, Text(sDocDir));
  Connect(ip, nPort, mediaId);
  if (bCreator) SetActiveMediaID(mediaId, skribo::kBlankWhiteBoard);
  return 0;
}

int CSkribo::CreateShareDocChannel(const char* sDocDir, const char* sMediaID, const char* sIP,
                                   std::int32_t nPort, const char* sFileIP, std::int32_t nFilePort,
                                   bool bCreator, const char* sFileName, const char* sFileID,
                                   std::int32_t nPageCount, std::int64_t nFileSize, bool bStorePersonalSpace,
                                   const char* sDownURL) {
  const std::string mediaId = Text(sMediaID);
  const std::string ip = Text(sIP);
  const std::string fileIp = Text(sFileIP);
  PALVO_LOG_DETAIL(
      "CSkribo::CreateShareDocChannel sMediaID = %s sIP = %s nPort = %d sFileIP = %s nFilePort = %d "
      "sFileName = %s "
      "sFileID = %s nPageCount = %d bStorePersonalSpace = %d",
      mediaId.c_str(), ip.c_str(), nPort, fileIp.c_str(), nFilePort, Text(sFileName).c_str(),
      Text(sFileID).c_str(), nPageCount, bStorePersonalSpace ? 1 : 0);
  if (m_bStopped) return 0;
  if (mediaId.empty() || ip.empty() || nPort <= 0) {
    PALVO_LOG_ERROR("CSkribo::CreateShareDocChannel refused: sMediaID = '%s' server %s:%d", mediaId.c_str(),
                    ip.c_str(), nPort);
    return 0;
  }
  skribo::ShareDocInfo info;
  info.sFileName = Text(sFileName);
  info.sFileID = Text(sFileID);
  info.nFilePage = nPageCount;
  info.nFileSize = nFileSize;
  info.bStorePersonalSpace = bStorePersonalSpace;
  info.sDownURL = Text(sDownURL);
  {
    // The document's details wait here until the whiteboard opens for the first time, so they are
    // stored before Connect. A media id that is already waiting keeps its earlier details. A share
    // with a download URL also queues its id for the personal-space turn.
    std::lock_guard<std::mutex> lock(m_shareMutex);
    const bool known = std::any_of(m_ShareDocVec.begin(), m_ShareDocVec.end(),
                                   [&](const auto& entry) { return entry.first == mediaId; });
    if (!known) m_ShareDocVec.emplace_back(mediaId, info);
    if (!info.sDownURL.empty()) m_PersonalSpaceDocVec.push_back(mediaId);
  }
  AddWhiteBoardObj(skribo::kSharedDocument, mediaId, bCreator, Text(sDocDir));
  // Set up before Connect, because an opening can start the document straight away. Without a file
  // address or port the whiteboard gets no transfer channel here.
  if (!fileIp.empty() && nFilePort != 0) {
    WithWhiteBoard(mediaId, [&](CWhiteBoardObj& board) { board.CreateTransFileChannel(fileIp, nFilePort); });
  }
  Connect(ip, nPort, mediaId);
  if (bCreator) SetActiveMediaID(mediaId, skribo::kSharedDocument);
  return 0;
}

// Takes the details out as it returns them, so one stored share cannot be started twice.
// CloseWhiteBoard calls it just to drop a share that never started.
std::optional<skribo::ShareDocInfo> CSkribo::TakeShareDoc(const std::string& sMediaID) {
  std::lock_guard<std::mutex> lock(m_shareMutex);
  const auto it = std::find_if(m_ShareDocVec.begin(), m_ShareDocVec.end(),
                               [&](const auto& entry) { return entry.first == sMediaID; });
  if (it == m_ShareDocVec.end()) return std::nullopt;
  skribo::ShareDocInfo info = std::move(it->second);
  m_ShareDocVec.erase(it);
  return info;
}

void CSkribo::Connect(const std::string& sIP, int nPort, const std::string& sMediaID) {
  // Carries the proxy past the block below. The media-map lock (rank 2) must be let go before the
  // whiteboard map's lock (rank 1) is taken, or the rank order would be broken.
  CMediaProxyRef found;
  {
    RankHold rank(LockRank::kMediaMap);
    MediaProxyMap* map = nullptr;
    std::unique_ptr<CMutexProxy> hold(LockMediaProxyMap(map));
    found = CMediaProxyRef(FindProxyByAddress(sIP, nPort));
  }
  if (found) {
    // One still opening registers every whiteboard when it opens.
    if (!m_bConnected) return;
    RankHold rank(LockRank::kWBObjMap);
    std::shared_lock<std::shared_mutex> lock(m_WBObjLock);
    // The connection is already open, so no further open callback is due for it: this one
    // whiteboard is registered here.
    OnOpenOK(sMediaID, found.get());
    return;
  }
  std::string key;
  {
    std::lock_guard<std::mutex> lock(m_keyMutex);
    key = m_sConnKey;
  }
  // The key has the form ip:port:uuid, is made once and is then used for every later connection.
  // The server address is fetched with the key mutex released, because nothing may be taken while
  // that mutex is held.
  if (key.empty()) {
    std::string ip;
    int port = 0;
    GetMediaServerAddr(skribo::kMediaType, ip, port);
    std::lock_guard<std::mutex> lock(m_keyMutex);
    m_sConnKey = ip + ":" + std::to_string(port) + ":" + CreateUUIDString();
    key = m_sConnKey;
  }
  PALVO_LOG_DETAIL("CSkribo::Connect %s:%d under %s", sIP.c_str(), nPort, key.c_str());
  RankHold rank(LockRank::kMediaMap);
  createMediaChannelLocked(key, sIP, nPort, true, false, IO_SERVICE_TCP);
}

// The caller holds the whiteboard map's lock, shared at least; it keeps the object alive here and
// is the reason why the lookup takes none.
void CSkribo::OnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) {
  const auto it = m_WBObjMap.find(sMediaID);
  if (it == m_WBObjMap.end()) return;
  CWhiteBoardObj& object = *it->second;
  // Connect and vOnOpenOK can both arrive with the same whiteboard and connection. A refused claim
  // ends the call here, before a second route application is sent.
  if (!object.ClaimRegistration(pProxy)) return;
  const std::string key = ConnKey();
  // The route application goes out before the object is given the proxy, so the server has heard
  // of the media id before the object can send records on this connection. The connection key
  // names no whiteboard and needs no route.
  if (sMediaID != key) {
    const std::string apply = skribo::records::RouteApply(GetUserID(), sMediaID);
    RankHold rank(LockRank::kMediaMap);
    CMediaProxy* proxy = nullptr;
    std::unique_ptr<CMutexProxy> hold(LockMediaProxy(key, proxy));
    if (proxy) proxy->vSendData(apply.data(), static_cast<int>(apply.size()));
  }
  object.SetProxy(pProxy);
  // A false result is taken as the first opening. After a reconnect the document is not started
  // again.
  if (!object.OpenOK()) StartDocumentsOfFirstOpening(object);
}

// Called with the whiteboard map's lock held, which is why a failed start continues in
// NextPersonalSpaceDocLocked and not in the variant that takes the lock. A local document starts
// at once; one with a download URL needs the single personal-space turn.
void CSkribo::StartDocumentsOfFirstOpening(CWhiteBoardObj& object) {
  if (object.Type() != skribo::kSharedDocument) return;
  const std::string& mediaId = object.MediaID();
  std::optional<skribo::ShareDocInfo> doc;
  {
    std::lock_guard<std::mutex> lock(m_shareMutex);
    const auto it = std::find_if(m_ShareDocVec.begin(), m_ShareDocVec.end(),
                                 [&](const auto& entry) { return entry.first == mediaId; });
    if (it == m_ShareDocVec.end()) return;
    if (!it->second.sDownURL.empty()) {
      // Another share from the personal space runs: this one waits its turn.
      if (m_bPersonalSpaceBusy) return;
      // Flag, current id and queue change together under the mutex and before the start. The end
      // of the share is matched against the current id, and an id left in the queue would be tried
      // a second time later.
      m_bPersonalSpaceBusy = true;
      m_sCurPersonalSpaceDoc = mediaId;
      std::erase(m_PersonalSpaceDocVec, mediaId);
    }
    // Moved out and erased while the mutex is held, so the start below works on its own copy and
    // cannot be repeated for this entry.
    doc = std::move(it->second);
    m_ShareDocVec.erase(it);
  }
  // Either only loads libraries, starts a thread or posts: nothing waits here.
  if (doc->sDownURL.empty()) {
    object.StartLocalDocument(doc->sFileName, doc->sFileID, doc->bStorePersonalSpace);
    return;
  }
  if (!object.PersonalSpaceDoc(doc->sFileName, doc->sDownURL, doc->nFileSize, doc->nFilePage))
    NextPersonalSpaceDocLocked();
}

void CSkribo::NextPersonalSpaceDoc() {
  RankHold rank(LockRank::kWBObjMap);
  std::shared_lock<std::shared_mutex> lock(m_WBObjLock);
  NextPersonalSpaceDocLocked();
}

// The caller holds the whiteboard map's lock. Gives the turn to the first queued share that can
// start, or marks the turn free. With A and B queued and A's whiteboard closed, A is removed
// without a start and B is tried in the next round.
void CSkribo::NextPersonalSpaceDocLocked() {
  for (;;) {
    std::string mediaId;
    std::optional<skribo::ShareDocInfo> doc;
    {
      std::lock_guard<std::mutex> lock(m_shareMutex);
      // The empty queue is seen and the turn freed under one lock. A share opening at that moment
      // therefore either finds the turn busy and is still in the queue, or finds it free and takes
      // it.
      if (m_PersonalSpaceDocVec.empty()) {
        m_bPersonalSpaceBusy = false;
        m_sCurPersonalSpaceDoc.clear();
        return;
      }
      mediaId = m_PersonalSpaceDocVec.front();
      m_PersonalSpaceDocVec.pop_front();
      const auto it = std::find_if(m_ShareDocVec.begin(), m_ShareDocVec.end(),
                                   [&](const auto& entry) { return entry.first == mediaId; });
      // Both are needed: details that nobody has taken yet and a whiteboard that is still open. If
      // either is gone, doc stays empty and the loop goes on with the next id.
      if (it != m_ShareDocVec.end() && m_WBObjMap.count(mediaId) != 0) {
        doc = std::move(it->second);
        m_ShareDocVec.erase(it);
        m_sCurPersonalSpaceDoc = mediaId;
      }
    }
    // A share that cannot start lets the next one start at once.
    if (doc && m_WBObjMap.at(mediaId)->PersonalSpaceDoc(doc->sFileName, doc->sDownURL, doc->nFileSize,
                                                        doc->nFilePage))
      return;
  }
}

// Only the share that has the turn can pass it on. A repeated or late end names an id that is no
// longer current and is ignored. The mutex is released first, because the next step takes the map
// lock and then this mutex again.
void CSkribo::PersonalSpaceDocDone(const std::string& sMediaID) {
  {
    std::lock_guard<std::mutex> lock(m_shareMutex);
    if (m_sCurPersonalSpaceDoc != sMediaID) return;
  }
  NextPersonalSpaceDoc();
}

int CSkribo::CloseWBoardChannel(const char* sMediaID) {
  const std::string mediaId = Text(sMediaID);
  PALVO_LOG_DETAIL("CSkribo::CloseWBoardChannel sMediaID = %s", mediaId.c_str());
  CloseWhiteBoard(mediaId);
  return 0;
}

// Closes in a fixed order: out of the map, so new requests no longer find it, then its resources,
// its waiting share, its personal-space turn and its downloads. Each step also copes with an id
// that is not known. When no whiteboard is left, the shared connection goes too.
void CSkribo::CloseWhiteBoard(const std::string& sMediaID) {
  std::shared_ptr<CWhiteBoardObj> gone;
  bool empty = false;
  {
    RankHold rank(LockRank::kWBObjMap);
    std::unique_lock<std::shared_mutex> lock(m_WBObjLock);
    const auto it = m_WBObjMap.find(sMediaID);
    if (it != m_WBObjMap.end()) {
      gone = std::move(it->second);
      m_WBObjMap.erase(it);
    }
    // Read under the same lock as the removal, and also true when the id was unknown and the map
    // was empty already.
    empty = m_WBObjMap.empty();
  }
  // A conversion still running holds the object until its thread ends.
  if (gone) gone->ReleaseWhiteBoardObjResource();
  gone.reset();
  TakeShareDoc(sMediaID);
  bool current = false;
  {
    std::lock_guard<std::mutex> lock(m_shareMutex);
    std::erase(m_PersonalSpaceDocVec, sMediaID);
    // If the closed whiteboard had the personal-space turn, its end may not be reported any more,
    // so the turn is passed on here. Otherwise the waiting shares would stay blocked.
    current = m_sCurPersonalSpaceDoc == sMediaID;
  }
  if (current) NextPersonalSpaceDoc();
  ForgetDownDocs(sMediaID);
  if (!empty) return;
  const std::string key = ConnKey();
  if (key.empty()) return;
  // Cleared before the connection is closed, so that a Connect which still finds the old proxy
  // does not register a whiteboard on it.
  m_bConnected = false;
  {
    RankHold rank(LockRank::kMediaMap);
    closeMediaChannel(key);
  }
  InvokeKey(msg::kHeartBeatStop, key);
}

void CSkribo::onSignalDisConnect() {
  PALVO_LOG_DETAIL("CSkribo::onSignalDisConnect() .....");
  // The ids are copied first, because CloseWhiteBoard takes the map lock exclusively and erases
  // entries. Calling it under this shared lock would block on itself.
  std::vector<std::string> mediaIds;
  {
    RankHold rank(LockRank::kWBObjMap);
    std::shared_lock<std::shared_mutex> lock(m_WBObjLock);
    for (const auto& entry : m_WBObjMap) mediaIds.push_back(entry.first);
  }
  for (const std::string& mediaId : mediaIds) CloseWhiteBoard(mediaId);
}

// Makes a whiteboard active by local action and tells the one it replaces, if that has the same
// type. From blank board A to blank board B, A sends its deactivation; from A to a shared
// document, or to A again, nothing is sent.
void CSkribo::SetActiveMediaID(const std::string& sMediaID, int eWBObjType) {
  std::string previous;
  int previousType = 0;
  {
    // Old and new values are exchanged in one step. The send comes after the block, since no other
    // lock may be taken while this mutex is held.
    std::lock_guard<std::mutex> lock(m_activeMutex);
    previous = m_sActiveMediaID;
    previousType = m_eActiveWBObjType;
    m_sActiveMediaID = sMediaID;
    m_eActiveWBObjType = eWBObjType;
  }
  if (previous.empty() || previous == sMediaID || previousType != eWBObjType) return;
  WithWhiteBoard(previous, [](CWhiteBoardObj& board) { board.SendUnactivate(); });
}

// For activity reported by the server: the state changes, but the previous whiteboard sends no
// deactivation. It takes just the leaf mutex, so Dispatch can call it with the map lock held.
void CSkribo::SetActiveDirectly(const std::string& sMediaID, int eWBObjType) {
  std::lock_guard<std::mutex> lock(m_activeMutex);
  m_sActiveMediaID = sMediaID;
  m_eActiveWBObjType = eWBObjType;
}

// Requests.

int CSkribo::AddPage(const char* szMediaID, bool bActive) {
  const std::string mediaId = Text(szMediaID);
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_WB_ADDPAGE_REQUEST sMediaID = %s bActive = %d", mediaId.c_str(),
                   bActive ? 1 : 0);
  // An unknown media id runs nothing; the request still answers 0.
  ForRequest("AddPage", mediaId, [&](CWhiteBoardObj& board) {
    // The page is added under the connection-map lock, as a registration is.
    RankHold mediaRank(LockRank::kMediaMap);
    MediaProxyMap* map = nullptr;
    std::unique_ptr<CMutexProxy> hold(LockMediaProxyMap(map));
    board.LocalAddPage(bActive);
  });
  return 0;
}

int CSkribo::ActivePage(std::int64_t nUserID, const char* szMediaID, std::int32_t nPageID,
                        std::int32_t nSubIndex, bool bNotifyRemote) {
  const std::string mediaId = Text(szMediaID);
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_WB_ACTIVEPAGE_REQUEST sMediaID = %s nPageID = %d nSubIndex = %d",
                   mediaId.c_str(), nPageID, nSubIndex);
  // Read inside the callback, because the whiteboard may be closed by another thread once
  // ForRequest has returned.
  int type = 0;
  const bool found = ForRequest("ActivePage", mediaId, [&](CWhiteBoardObj& board) {
    board.ActivePage(nUserID, nPageID, nSubIndex, bNotifyRemote);
    type = board.Type();
  });
  if (!found) return 0;
  // A page change that stays local leaves the active whiteboard as it was. The call comes after
  // ForRequest, since it may look up the previous whiteboard itself.
  if (bNotifyRemote) SetActiveMediaID(mediaId, type);
  return 0;
}

// Common path of adding, appending and changing data: the three handlers differ in the record type
// and in the name used for the log.
void CSkribo::SendData(const char* request, int type, const char* szMediaID, std::int32_t nPageID,
                       const char* szDataID, hubrix::Bytes data, bool bNeedReturn) {
  const std::string mediaId = Text(szMediaID);
  const std::string dataId = Text(szDataID);
  const std::string_view bytes = BytesView(data);
  PALVO_LOG_DETAIL("UI-->CLIENT %s sMediaID = %s nPageID = %d sDataID = %s nDataLen = %zu", request,
                   mediaId.c_str(), nPageID, dataId.c_str(), bytes.size());
  // Nothing for the GUI here: it hears its own data only when bNeedReturn
  // asks the server to send it back.
  ForRequest(request, mediaId, [&](CWhiteBoardObj& board) {
    board.SendMediaData(skribo::records::Data(mediaId, type, nPageID, dataId, bytes, bNeedReturn));
  });
}

int CSkribo::AddWBoardData(const char* szMediaID, std::int32_t nPageID, const char* szDataID,
                           hubrix::Bytes data, bool bNeedReturn) {
  SendData("AddWBoardData", WHITEBOARDTYPE_ADDDATA, szMediaID, nPageID, szDataID, data, bNeedReturn);
  return 0;
}

int CSkribo::AppendWBoardData(const char* szMediaID, std::int32_t nPageID, const char* szDataID,
                              hubrix::Bytes data, bool bNeedReturn) {
  SendData("AppendWBoardData", WHITEBOARDTYPE_APPENDDATA, szMediaID, nPageID, szDataID, data, bNeedReturn);
  return 0;
}

int CSkribo::ChangeWBoardData(const char* szMediaID, std::int32_t nPageID, const char* szDataID,
                              hubrix::Bytes data, bool bNeedReturn) {
  SendData("ChangeWBoardData", WHITEBOARDTYPE_CHANGEDATA, szMediaID, nPageID, szDataID, data, bNeedReturn);
  return 0;
}

int CSkribo::RemoveWBoardData(const char* szMediaID, std::int32_t nPageID, const char* szDataID) {
  const std::string mediaId = Text(szMediaID);
  // A removal carries no data bytes: the whiteboard, the page and the data id name what goes.
  ForRequest("RemoveWBoardData", mediaId, [&](CWhiteBoardObj& board) {
    board.SendMediaData(skribo::records::Remove(mediaId, nPageID, Text(szDataID)));
  });
  return 0;
}

int CSkribo::ModifyPos(const char* szMediaID, std::int32_t nPageID, const char* szPlaceXml) {
  const std::string mediaId = Text(szMediaID);
  ForRequest("ModifyPos", mediaId, [&](CWhiteBoardObj& board) {
    board.SendMediaData(skribo::records::ModifyPos(mediaId, nPageID, Text(szPlaceXml)));
  });
  return 0;
}

void CSkribo::LogNoWhiteBoard(const char* request, const std::string& sMediaID) {
  PALVO_LOG_ERROR("CSkribo::%s pWhiteBoardObj == NULL sMediaID = %s", request, sMediaID.c_str());
}

// Documents.

void CSkribo::AddDownDoc(const std::string& sMediaID, std::string sFileName, std::string sFileID,
                         std::string sDownURL) {
  PALVO_LOG_DETAIL("CSkribo::AddDownDoc sMediaID = %s sFileID = %s sDownURL = %s", sMediaID.c_str(),
                   sFileID.c_str(), sDownURL.c_str());
  {
    // The queue holds each media id once, and the map holds that whiteboard's files in order of
    // arrival. Files a1, b1, a2 for whiteboards A and B give the queue A, B and are fetched as a1,
    // a2, b1.
    std::lock_guard<std::mutex> lock(m_downMutex);
    if (std::find(m_DownDocQueue.begin(), m_DownDocQueue.end(), sMediaID) == m_DownDocQueue.end())
      m_DownDocQueue.push_back(sMediaID);
    m_DownDocMap[sMediaID].push_back(DownDesc{std::move(sFileName), std::move(sFileID), std::move(sDownURL)});
    // Whoever turns the flag on runs the queue. Other callers just leave their file behind, and
    // the run in progress gets to it later.
    if (m_bDownLoading) return;
    m_bDownLoading = true;
  }
  RunDownQueue();
}

// Starts the file at the head and returns as soon as a download is under way; its end or failure
// calls this again. It loops on while files need no waiting or their whiteboard is not open.
// Called with m_bDownLoading set and without m_downMutex.
void CSkribo::RunDownQueue() {
  for (;;) {
    std::string mediaId;
    DownDesc desc;
    std::uint64_t token = 0;
    {
      std::lock_guard<std::mutex> lock(m_downMutex);
      if (m_DownDocQueue.empty()) {
        m_bDownLoading = false;
        m_sDownFileID.clear();
        m_sDownMediaID.clear();
        return;
      }
      mediaId = m_DownDocQueue.front();
      // Copied, not removed: the file stays at the head until it is done or has used its last
      // attempt. A queued media id must have at least one file in the map, or front() would be
      // undefined.
      desc = m_DownDocMap[mediaId].front();
      // Set before the download starts: its end may come before DealAddDoc returns.
      m_sDownFileID = desc.sFileID;
      m_sDownMediaID = mediaId;
      // Numbers this start. Whoever takes the run over raises the number again: if this start is 7
      // and the whiteboard is closed meanwhile, the number becomes 8 and the check below ends this
      // loop, so two runs never remove entries for the same start.
      token = ++m_nDownToken;
    }
    bool movesOn = true;
    const bool found = WithWhiteBoard(mediaId, [&](CWhiteBoardObj& board) {
      movesOn = board.DealAddDoc(desc.sFileName, desc.sDownURL, desc.sFileID);
    });
    // The download is in flight. m_bDownLoading stays set, so new announcements just queue up
    // until EndTransFile, OnTransFail or ForgetDownDocs continues the run.
    if (found && !movesOn) return;
    std::lock_guard<std::mutex> lock(m_downMutex);
    // The end of the download or the close of its whiteboard took the run over.
    if (token != m_nDownToken) return;
    if (found) {
      PopDownQueueLocked();
      continue;
    }
    // Announced for a whiteboard that is not open here: nothing to fetch it for.
    PALVO_LOG_ERROR("CSkribo::RunDownQueue pWhiteBoardObj == NULL sMediaID = %s", mediaId.c_str());
    // Drops every file queued for this whiteboard at once, since the others would meet the same
    // missing object.
    EraseDownDocsLocked(mediaId);
  }
}

// The caller holds m_downMutex. Removes one file from the head; when it was the whiteboard's last,
// the media id leaves both map and queue, which keeps the rule that a queued id has a file.
void CSkribo::PopDownQueueLocked() {
  if (m_DownDocQueue.empty()) return;
  const std::string mediaId = m_DownDocQueue.front();
  const auto it = m_DownDocMap.find(mediaId);
  if (it == m_DownDocMap.end() || it->second.empty()) {
    PALVO_LOG_ERROR("nCount == 0 sMediaID = %s", mediaId.c_str());
    EraseDownDocsLocked(mediaId);
    return;
  }
  it->second.pop_front();
  if (!it->second.empty()) return;
  m_DownDocMap.erase(it);
  m_DownDocQueue.pop_front();
}

// The caller holds m_downMutex. Map and queue are cleared together, so neither can name a
// whiteboard that the other has forgotten.
void CSkribo::EraseDownDocsLocked(const std::string& sMediaID) {
  m_DownDocMap.erase(sMediaID);
  m_DownDocQueue.erase(std::remove(m_DownDocQueue.begin(), m_DownDocQueue.end(), sMediaID),
                       m_DownDocQueue.end());
}

// Tells whether a finished or failed transfer is the one the queue waits for; a page fetched again
// on request does not match unless it has that file id. A match is given out once, because the id
// is cleared under the lock. After true the caller must call RunDownQueue, as the flag is still
// set and nobody else would go on. With pop false the file stays at the head for another attempt.
bool CSkribo::ClaimQueueDownload(const std::string& sFileID, bool pop) {
  std::lock_guard<std::mutex> lock(m_downMutex);
  if (!m_bDownLoading || m_sDownFileID.empty() || m_sDownFileID != sFileID) return false;
  ++m_nDownToken;
  m_sDownFileID.clear();
  m_sDownMediaID.clear();
  if (pop) PopDownQueueLocked();
  return true;
}

void CSkribo::ForgetDownDocs(const std::string& sMediaID) {
  {
    std::lock_guard<std::mutex> lock(m_downMutex);
    EraseDownDocsLocked(sMediaID);
    // Files of other whiteboards are not disturbed: the run is restarted only if the current
    // download belonged to this one.
    if (!m_bDownLoading || m_sDownMediaID != sMediaID) return;
    // Its download's end is no longer the queue's: the next file starts now.
    ++m_nDownToken;
    m_sDownFileID.clear();
    m_sDownMediaID.clear();
  }
  // Runs after the mutex is released, because RunDownQueue takes it again.
  RunDownQueue();
}

int CSkribo::DownLoadPageDoc(const char* szMediaID, std::int32_t nPageID) {
  const std::string mediaId = Text(szMediaID);
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_WB_DOWNLOAD_PAGEDOC_REQUEST sMediaID = %s nPageID = %d",
                   mediaId.c_str(), nPageID);
  ForRequest("DownLoadPageDoc", mediaId, [&](CWhiteBoardObj& board) { board.DownLoadPageAgain(nPageID); });
  return 0;
}

// Handles the end of uploads and downloads alike. The media id is parsed out of the file id, so a
// file id of another form is ignored as not belonging to a whiteboard.
int CSkribo::EndTransFile(const char* sFileID, const char* sLocalPath, std::int64_t, std::int32_t nTransType,
                          const char* sLocation, std::int32_t nBusiness, void*) {
  const std::string fileId = Text(sFileID);
  const std::optional<skribo::FileID> id = skribo::ParseFileID(fileId);
  if (!id) return 0;
  PALVO_LOG_DETAIL("CSkribo::EndTransFile sFileID = %s nTransType = %d sLocation = %s nBusiness = %d",
                   fileId.c_str(), nTransType, Text(sLocation).c_str(), nBusiness);
  if (nTransType != kDownload) {
    // An upload counts only with the upload business; the handler is registered for another
    // business too, and such ends of uploads are not passed to the whiteboard.
    if (nBusiness != skribo::kUploadBusiness) return 0;
    WithWhiteBoard(id->mediaId, [&](CWhiteBoardObj& board) {
      board.UpLoadFinished(Text(sLocalPath), fileId, Text(sLocation));
    });
    return 0;
  }
  // The queue goes on before the whiteboard handles the file, so the next download does not wait
  // for that work. A false claim means the file was not the queue's, but the whiteboard below
  // still hears of it.
  if (ClaimQueueDownload(fileId, true)) RunDownQueue();
  bool complete = false;
  WithWhiteBoard(id->mediaId,
                 [&](CWhiteBoardObj& board) { complete = board.DownFinished(Text(sLocalPath), fileId); });
  // Called after the lookup has ended, because passing the turn on takes the whiteboard map's
  // lock.
  if (complete) PersonalSpaceDocDone(id->mediaId);
  return 0;
}

int CSkribo::OnTransFail(const char* sFileID, std::int32_t nError, std::int32_t nTransType) {
  const std::string fileId = Text(sFileID);
  const std::optional<skribo::FileID> id = skribo::ParseFileID(fileId);
  if (nTransType != kDownload || !id) return 0;
  // Stays 1 if the whiteboard is closed. Should the file then remain at the head for another
  // attempt, RunDownQueue finds no whiteboard and drops its files.
  int attempts = 1;
  bool complete = false;
  const bool found = WithWhiteBoard(
      id->mediaId, [&](CWhiteBoardObj& board) { attempts = board.DownFail(fileId, nError, complete); });
  if (found && !complete)
    PALVO_LOG_ERROR("pWhiteBoardObj download file %s %d failed", fileId.c_str(), nError);
  // The queue's head is fetched again until its last attempt.
  if (ClaimQueueDownload(fileId, attempts >= skribo::kDownloadAttempts)) RunDownQueue();
  if (complete) PersonalSpaceDocDone(id->mediaId);
  return 0;
}

int CSkribo::GetPersonalSpaceDocDesc() {
  if (m_bStopped) return 0;
  PALVO_LOG_DETAIL("CSkribo::GetPersonalSpaceDocDesc");
  // Only sends the question. The list comes back through OnRecvDBMediaMsg, which posts it on.
  SendDBMediaMsg(skribo::records::PersonalSpaceList(GetUserID()));
  return 0;
}

int CSkribo::DelPersonalSpaceDocDesc(const char* szDocID) {
  if (m_bStopped) return 0;
  PALVO_LOG_DETAIL("CSkribo::DelPersonalSpaceDocDesc szDocID = %s", Text(szDocID).c_str());
  // The reply to a deletion is not reported by OnRecvDBMediaMsg, which passes on list answers
  // alone.
  SendDBMediaMsg(skribo::records::PersonalSpaceDelete(GetUserID(), Text(szDocID)));
  return 0;
}

void CSkribo::SendDBMediaMsg(const std::string& bytes) { skribo::PostDBMediaMsg(m_core, bytes); }

int CSkribo::OnRecvDBMediaMsg(hubrix::Bytes data) {
  // A negative size is refused before the casts below, where -1 would become a huge unsigned
  // length.
  if (m_bStopped || data.size < 0) return 0;
  // Every DB answer passes here, a login's member lists too: the others are left unread.
  if (palvo::proto::IsOtherDBType(data.data, static_cast<std::size_t>(data.size),
                                  {EDBMSGTYPE_PERSONALSPACEDOC}))
    return 0;
  // Parsed in full only after the type check above, which spares the cost for answers meant for
  // others. An answer that does not parse is logged and dropped.
  MDBMediaMessage answer;
  const palvo::proto::ParseResult parsed =
      palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), answer);
  if (!parsed) {
    PALVO_LOG_ERROR("CSkribo::OnRecvDBMediaMsg: a DB answer of %d bytes that does not parse: %s", data.size,
                    parsed.detail.c_str());
    return 0;
  }
  // Only the list answer of the personal space is this module's.
  if (answer.edbmessagetype() != EDBMSGTYPE_PERSONALSPACEDOC || !answer.has_mpersonalspacedocmsg() ||
      answer.mpersonalspacedocmsg().emgropertype() != EMGROPERTYPE_GET)
    return 0;
  const MPersonalSpaceDocMessage& docs = answer.mpersonalspacedocmsg();
  ParamXml list;
  // The receiver gets the user id first and then the documents as one text.
  list.AddLongLong(docs.nuserid()).AddString(skribo::PersonalSpaceDocsText(docs));
  m_core->Post(msg::kOnWBoardEnumServerDocs, list.ToString(), false, skribo::kUnforcedPool);
  return 0;
}

// The connection.

void CSkribo::vGetConnectData(const std::string& sMediaID, std::string& out) {
  // The key itself names no whiteboard: each is registered when it opens.
  if (sMediaID == ConnKey()) return;
  // Reached only for an id other than the connection key; for the key, out is left as the caller
  // passed it.
  out = skribo::records::RouteApply(GetUserID(), sMediaID);
}

void CSkribo::reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) {
  if (m_bStopped) return;
  {
    // The lock covers just the check. Connect takes the same lock itself when it finds an open
    // connection, so it must be free by then.
    RankHold rank(LockRank::kWBObjMap);
    std::shared_lock<std::shared_mutex> lock(m_WBObjLock);
    // Every whiteboard closed meanwhile: nothing to reconnect for.
    if (m_WBObjMap.empty()) return;
  }
  PALVO_LOG_DETAIL("CSkribo::reCreateMediaChannel sMediaID = %s sIP = %s nPort = %d", sMediaID.c_str(),
                   sIP.c_str(), nPort);
  Connect(sIP, nPort, sMediaID);
}

void CSkribo::vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) {
  if (m_bStopped) return;
  PALVO_LOG_DETAIL("CSkribo::vOnOpenOK sMediaID = %s", sMediaID.c_str());
  // Set before the map is walked. A whiteboard enters the map before Connect reads this flag: if
  // Connect reads false, the loop below still finds the board; if it reads true, Connect registers
  // the board itself, and ClaimRegistration settles it when both do.
  m_bConnected = true;
  ParamXml start;
  start.AddInt(skribo::kMediaType)
      .AddInt(skribo::kHeartBeatPeriod)
      .AddInt(skribo::kHeartBeatMisses)
      .AddString(ConnKey());
  m_core->Post(msg::kHeartBeatStart, start.ToString(), false, kUnforcedPool);
  RankHold rank(LockRank::kWBObjMap);
  std::shared_lock<std::shared_mutex> lock(m_WBObjLock);
  // One opening serves every whiteboard in the map, those that were waiting for it and, after a
  // reconnect, those that were registered on the old connection.
  for (const auto& entry : m_WBObjMap) OnOpenOK(entry.first, pProxy);
}

void CSkribo::vOnCloseConnect(CMediaProxy* pProxy) {
  if (m_bStopped) return;
  // Until the new connection opens nothing is registered on the old one.
  m_bConnected = false;
  RankHold rank(LockRank::kWBObjMap);
  std::shared_lock<std::shared_mutex> lock(m_WBObjLock);
  if (m_WBObjMap.empty()) {
    PALVO_LOG_DETAIL("CSkribo::vOnCloseConnect %p with no whiteboard", static_cast<void*>(pProxy));
    return;
  }
  // The whiteboards queue first: whoever sees the heartbeat stop may send
  // at once, and that must wait for the new connection.
  for (const auto& entry : m_WBObjMap) entry.second->ClearProxy();
  InvokeKey(msg::kHeartBeatStop, ConnKey());
}

CMediaProxy* CSkribo::CreateMediaProxy(bool bUseFilter) {
  // Both kinds are wrapped as droppable, because OnHeartBeatOverTime cuts a silent connection
  // through DropConnection. The proxy setting is read for each new connection, so a change applies
  // from the next one on.
  if (IsProxyOn()) return new palvo::media::DroppableProxy<CHttpTunnelMediaProxy>(this, bUseFilter);
  return new palvo::media::DroppableProxy<CMediaProxy>(this, bUseFilter);
}

// Heartbeat.

int CSkribo::SendHeartBeat(const char* key) {
  const std::string beat = skribo::records::HeartBeat(Text(key));
  RankHold rank(LockRank::kMediaMap);
  CMediaProxy* proxy = nullptr;
  // The lock is held over the send, as in OnOpenOK. If no connection exists under the key, the
  // beat is skipped without an error.
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(Text(key), proxy));
  if (proxy) proxy->vSendData(beat.data(), static_cast<int>(beat.size()));
  return 0;
}

int CSkribo::OnHeartBeatOverTime(const char* key) {
  const std::string connKey = Text(key);
  PALVO_LOG(3, "CSkribo::OnHeartBeatOverTime %s: the connection is dropped and opened again",
            connKey.c_str());
  // A silent server would swallow every record sent from now on. The
  // whiteboards queue from here, before the drop: a closing connection
  // takes nothing more, and its close is reported only later.
  RankHold mapRank(LockRank::kWBObjMap);
  // Held to the end of the method: a shared hold keeps whiteboards from being added or closed
  // until the connection has been dropped.
  std::shared_lock<std::shared_mutex> lock(m_WBObjLock);
  m_bConnected = false;
  for (const auto& entry : m_WBObjMap) entry.second->ClearProxy();
  InvokeKey(msg::kHeartBeatStop, connKey);
  RankHold mediaRank(LockRank::kMediaMap);
  CMediaProxy* proxy = nullptr;
  // Rank 2 on top of rank 1, which is the allowed direction. If the connection has gone already
  // there is nothing to drop, and the whiteboards are left without a proxy until one opens.
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(connKey, proxy));
  if (proxy) palvo::media::DropConnection(proxy);
  return 0;
}

// Receiving.

void CSkribo::vOnRecvNetData(CMediaProxy*, const char* data, int length) {
  if (m_bStopped) return;
  MWhiteBoardMessage record;
  // A negative length is parsed as zero bytes, so it cannot turn into a huge unsigned size.
  const palvo::proto::ParseResult parsed =
      palvo::proto::Parse(data, static_cast<std::size_t>(length > 0 ? length : 0), record);
  if (!parsed) {
    // It names no media id to acknowledge.
    int suppressed = 0;
    // Limits the log when many bad records arrive; the number suppressed since is added to the
    // next line that is let through.
    if (m_parseErrors.Allow(suppressed)) {
      PALVO_LOG(
          2,
          "CSkribo::vOnRecvNetData dropped %d bytes that do not parse as MWhiteBoardMessage: %s (%d more "
          "dropped)",
          length, parsed.detail.c_str(), suppressed);
    }
    return;
  }
  // Any record that parses is reported as a sign of life before its type is looked at, so data
  // counts as well as heartbeats.
  InvokeKey(msg::kHeartBeatRecv, record.smediaid());
  if (record.has_bheartbeat()) return;
  // The check comes first because the text of the whole record is costly to build.
  if (DetailOn()) {
    CLogController::getInstance()->debugRecv("CSkribo::vOnRecvNetData " +
                                             palvo::proto::RedactedDebugString(record));
  }
  Dispatch(record);
}

// Works in two steps. The first switch deals with types that need no whiteboard object and takes
// no map lock for them; the data and page types fall through to the lookup and the second switch.
// A record without a type, or of a type not listed, is dropped.
void CSkribo::Dispatch(const MWhiteBoardMessage& record) {
  const std::string& mediaId = record.smediaid();
  if (!record.has_ewhiteboardtype()) return;
  const EWHITEBOARDTYPE type = record.ewhiteboardtype();
  switch (type) {
    case WHITEBOARDTYPE_DATABEGIN:
    case WHITEBOARDTYPE_DATAEND: {
      ParamXml event;
      event.AddString(mediaId);
      // The media id is passed on without checking that the whiteboard is open here; the same
      // holds for a changed place below.
      PostEvent(type == WHITEBOARDTYPE_DATABEGIN ? msg::kOnWBoardDataBegin : msg::kOnWBoardDataEnd,
                event.ToString());
      return;
    }
    case WHITEBOARDTYPE_MODIFYPOS: {
      ParamXml event;
      event.AddString(mediaId).AddInt(record.ncurrentpage()).AddString(record.spos());
      PostEvent(msg::kOnWBoardPlaceChanged, event.ToString());
      return;
    }
    case WHITEBOARDTYPE_ADDDOC:
    case WHITEBOARDTYPE_DYNAMIC: {
      const MFileDescMessage& desc = record.mdocfiledescmsg();
      // Queued before the map lock is taken, since the queue may run at once in this call and then
      // looks the whiteboard up itself.
      AddDownDoc(mediaId, desc.sfilename(), desc.sfileid(), desc.sdownurl());
      return;
    }
    case WHITEBOARDTYPE_ADDDATA:
    case WHITEBOARDTYPE_APPENDDATA:
    case WHITEBOARDTYPE_CHANGEDATA:
    case WHITEBOARDTYPE_REMOVEDATA:
    case WHITEBOARDTYPE_ADDPAGE:
    case WHITEBOARDTYPE_ACTIVEPAGE:
    case WHITEBOARDTYPE_PAGELIST:
      break;
    default:  // 1, 8
      return;
  }
  RankHold rank(LockRank::kWBObjMap);
  // Kept until the method ends, so the object cannot be removed from the map while the record is
  // handled. Everything called below must get by without this lock.
  std::shared_lock<std::shared_mutex> lock(m_WBObjLock);
  const auto it = m_WBObjMap.find(mediaId);
  if (it == m_WBObjMap.end()) {
    int suppressed = 0;
    // A whiteboard closed here may still receive records, so this log is limited as well and
    // reports how many lines were left out.
    if (m_orphanRecords.Allow(suppressed))
      PALVO_LOG_ERROR("pWhiteBoardObj == NULL sMediaID = %s (%d more dropped)", mediaId.c_str(), suppressed);
    return;
  }
  CWhiteBoardObj& object = *it->second;
  switch (type) {
    case WHITEBOARDTYPE_ADDDATA:
    case WHITEBOARDTYPE_APPENDDATA:
    case WHITEBOARDTYPE_CHANGEDATA:
      object.ReportData(type, record.ncurrentpage(), record.soperid(), RecordData(record));
      break;
    case WHITEBOARDTYPE_REMOVEDATA:
      object.ReportRemove(record.ncurrentpage(), record.soperid());
      break;
    case WHITEBOARDTYPE_ADDPAGE:
      object.RemoteAddPage(record.naddpage());
      // A page added by the other side makes its whiteboard the active one. SetActiveMediaID is no
      // substitute here: it may look up the previous whiteboard in the map whose lock is held.
      SetActiveDirectly(mediaId, object.Type());
      break;
    case WHITEBOARDTYPE_ACTIVEPAGE: {
      ParamXml event;
      // The first value is the user id. It is sent as 0, as nothing in the record is read for it.
      event.AddLongLong(0).AddString(mediaId).AddInt(record.ncurrentpage()).AddInt(record.nindex());
      PostEvent(msg::kOnWBoardPageActive, event.ToString());
      SetActiveDirectly(mediaId, object.Type());
      break;
    }
    case WHITEBOARDTYPE_PAGELIST: {
      // Copied once and handed over in two forms, as numbers and as XML text, so that both show
      // the same pages in the same order.
      const std::vector<std::int32_t> pages(record.npagelist().begin(), record.npagelist().end());
      object.TakePageList(record.ncurrentpage(), record.nindex(), skribo::PageListText(pages), pages,
                          record.bactive());
      // Unlike an added or activated page, a page list changes the active whiteboard only when the
      // record says so.
      if (record.bactive()) SetActiveDirectly(mediaId, object.Type());
      break;
    }
    default:
      break;
  }
}
