/*
 * Opens, shares, closes and reopens a module's media connections. m_MediaProxyMap, guarded by
 * m_MediaProxyMutex, maps media ids to counted references, and several ids may share one
 * connection; m_Live, under its own lock, lists tracked connections whether they are mapped or
 * not. Behind an HTTP proxy a channel passes dealProxyConnect and dealProxyReply before
 * dealConnectOK. After a failure or a close the ids are taken out of the map first and then
 * reopened through reCreateMediaChannel, at once or from m_Reconnects after a delay.
 * CloseAllConnections has to run before the object is destroyed while the network library is still
 * active.
 */
#include "MediaController.h"

#include <set>
#include <string_view>

#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "netfilter/Gatlow.h"
#include "palvo/Log.h"
#include "util/HttpConnect.h"

namespace {

const char* NetworkTypeText(int type) {
  if (type == ENETWORKTYPE_TCP) return "ENETWORKTYPE_TCP";
  if (type == ENETWORKTYPE_UDX) return "ENETWORKTYPE_UDX";
  return "";
}

}  // namespace

// Drops the map's reference for this id and returns how many entries are left for all ids, not how
// many still use the connection. An unknown id changes nothing. The proxy may be gone afterwards
// unless the caller holds a reference of its own.
int CBaseNetController::delMediaProxy(const std::string& sMediaID) {
  auto it = m_MediaProxyMap.find(sMediaID);
  if (it != m_MediaProxyMap.end()) {
    PALVO_LOG_DETAIL("CBaseNetController::delMediaProxy sMediaID = %s pMediaProxy = %p", sMediaID.c_str(),
                     static_cast<void*>(it->second.get()));
    m_MediaProxyMap.erase(it);
  }
  return static_cast<int>(m_MediaProxyMap.size());
}

CMediaController::CMediaController()
    : m_Reconnects([this](const std::vector<std::string>& mediaIds, const std::string& ip, int port) {
        enqOnTimerReConnectServer(this, mediaIds, ip, port);
      }) {}

CMediaController::~CMediaController() {
  // Fine at the end of the process (the network library has stopped by
  // then); anywhere else a connection may still call back.
  std::lock_guard<std::mutex> lock(m_LiveMutex);
  if (!m_Live.empty())
    PALVO_LOG_ERROR("CMediaController %p goes with %zu connections open", static_cast<void*>(this),
                    m_Live.size());
}

// The flag and the list share one lock with CloseAllConnections, so a new connection is either in
// the list that function closes or is refused here. None can slip in between.
bool CMediaController::TrackConnection(CMediaProxy* pProxy) {
  std::lock_guard<std::mutex> lock(m_LiveMutex);
  if (m_bShutDown) return false;
  m_Live.insert(pProxy);
  return true;
}

void CMediaController::UntrackConnection(CMediaProxy* pProxy) {
  std::lock_guard<std::mutex> lock(m_LiveMutex);
  // Notified under the lock: the waiter may destroy the controller as soon
  // as it has it.
  if (m_Live.erase(pProxy) != 0 && m_Live.empty()) m_LiveEnded.notify_all();
}

void CMediaController::CloseAllConnections() {
  CloseAllMediaChannels();
  // A reconnect under way finishes first; none runs afterwards.
  m_Reconnects.Stop();
  // References are collected under the lock and the closing is done without it, because a
  // connection that ends calls UntrackConnection, which takes the same lock. The references keep
  // the proxies alive in the meantime.
  std::vector<CMediaProxyRef> live;
  {
    std::lock_guard<std::mutex> lock(m_LiveMutex);
    m_bShutDown = true;
    for (CMediaProxy* proxy : m_Live) live.emplace_back(proxy);
  }
  // Links that are in no map (candidates, queries, closed channels) too.
  for (const CMediaProxyRef& proxy : live) proxy->CloseConnect();
  // Given up before the wait, so that this function does not itself keep a proxy alive while it
  // waits for the connections to end.
  live.clear();
  std::unique_lock<std::mutex> lock(m_LiveMutex);
  m_LiveEnded.wait(lock, [this] { return m_Live.empty(); });
}

void CMediaController::vOnUsingRelayProxy(CMediaProxy*) {}
void CMediaController::vGetMultiConnectData(const std::vector<std::string>&, std::string&) {}
void CMediaController::vGetReleaseData(const std::string&, std::string&) {}
void CMediaController::vOnOpenFailure(const std::vector<std::string>&) {}
void CMediaController::vOnRecvNetMsgData(CMediaProxy*, const char*, int) {}
void CMediaController::vOnWriteDataOK(CMediaProxy*, const char*, int) {}
void CMediaController::vReleaseConnection(CMediaProxy*) {}

// The default only logs. A module that wants lost channels back overrides this; by the time it is
// called the id has already left the map, so the override can create the channel under the same
// id.
void CMediaController::reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) {
  PALVO_LOG_ERROR("reCreateMediaChannel sMediaID = %s sIP = %s nPort = %d", sMediaID.c_str(), sIP.c_str(),
                  nPort);
}

// Called with the map lock held, under which OnUseProxy changes m_bUseProxy, so the kind of proxy
// made here matches the target address createMediaChannel picks next.
CMediaProxy* CMediaController::CreateMediaProxy(bool bUseFilter) {
  if (m_bUseProxy) return new CHttpTunnelMediaProxy(this, bUseFilter);
  return new CMediaProxy(this, bUseFilter);
}

// Allows reconnects again after CloseAllMediaChannels has switched them off. An override that
// neither calls this nor sets the flag leaves them off.
void CMediaController::onLoginSuccess() { m_bReConnect = true; }

void CMediaController::Initialize(CoreInterface* core) {
  const Fundara::HandlerEntry rows[] = {
      {hubrix::msg::kUseProxy, hubrix::MakeHandler<&CMediaController::OnUseProxy>(hubrix::pool::kCore),
       "CMediaController::OnUseProxy", hubrix::pool::kCore},
  };
  m_mediaHandlers.Register(core, this, rows);
}

void CMediaController::Uninitialize() { m_mediaHandlers.Unregister(); }

int CMediaController::OnUseProxy(int nType, const char* sIP, int nPort, const char* sUser,
                                 const char* sPassword, const char* sDomain) {
  // Under the map lock: a connection being created reads the settings there.
  CMutexProxy hold(m_MediaProxyMutex);
  // Type 0 only switches the HTTP proxy off; the other arguments are ignored and the stored
  // settings stay. Connections that already exist keep the route they were opened with.
  if (nType == 0) {
    m_bUseProxy = false;
    return 0;
  }
  m_nProxyType = nType;
  m_sProxyIP = sIP ? sIP : "";
  m_nProxyPort = nPort;
  m_sProxyUser = sUser ? sUser : "";
  m_sProxyPassword = sPassword ? sPassword : "";
  m_sProxyDomain = sDomain ? sDomain : "";
  m_bUseProxy = true;
  return 0;
}

// The caller holds the map lock, as createMediaChannelLocked does. True means that the id now has
// a connection, new or shared, not that the connection is open yet. An id that already has a
// channel gives false. The lock also spans the start of a connection and its entry in the map: an
// open event looks up the media id under this lock, and without an entry it would close the new
// connection.
bool CMediaController::createMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort,
                                          bool bUseFilter, bool bNewConnection, int nIOServiceType) {
  if (!m_bLoginSession) {
    PALVO_LOG(3, "CMediaController::createMediaChannel sMediaID = %s: the login session has ended",
              sMediaID.c_str());
    return false;
  }
  if (FindProxyOfMediaID(sMediaID)) return false;
  std::string connectData;
  if (!bNewConnection) {
    // The match is by the media server's address and port alone. A shared connection keeps the
    // filter setting and IO service type it was created with, whatever this call asks for.
    if (CMediaProxy* shared = FindProxyByAddress(sIP, nPort)) {
      if (AddMediaProxy(sMediaID, shared)) {
        vGetConnectData(sMediaID, connectData);
        if (!connectData.empty()) shared->vSendData(connectData.data(), static_cast<int>(connectData.size()));
      }
      return true;
    }
  }
  CMediaProxy* proxy = CreateMediaProxy(bUseFilter);
  // This stays the media server's address even when the socket goes to an HTTP proxy: the CONNECT
  // request, the sharing by address and the reconnects all read it from here.
  proxy->SetRemote(sIP, nPort);
  const bool viaProxy = m_bUseProxy;
  const std::string targetIP = viaProxy ? m_sProxyIP : sIP;
  const int targetPort = viaProxy ? m_nProxyPort : nPort;
  // A connection that cannot open reports it; false only when this
  // controller is shutting down.
  if (!proxy->StartConnection([&](IOEvent* sink) {
        return OpenClientIOService(nIOServiceType, "", 0, targetIP.c_str(), targetPort, sink);
      })) {
    // The proxy is not in the map yet, so there is no entry to take back.
    proxy->ReleaseUnstarted();
    return false;
  }
  // The map holds the proxy now; the connection's own reference is the one
  // it was born with.
  AddMediaProxy(sMediaID, proxy);
  // The connection is usually still opening here. A tunnel queues this data, and dealConnectOK
  // sends it once the tunnel is up.
  vGetConnectData(sMediaID, connectData);
  if (!connectData.empty()) proxy->vSendData(connectData.data(), static_cast<int>(connectData.size()));
  return true;
}

bool CMediaController::createMediaChannelLocked(const std::string& sMediaID, const std::string& sIP,
                                                int nPort, bool bUseFilter, bool bNewConnection,
                                                int nIOServiceType) {
  CMutexProxy hold(m_MediaProxyMutex);
  return createMediaChannel(sMediaID, sIP, nPort, bUseFilter, bNewConnection, nIOServiceType);
}

// True only when the connection itself was closed. With two ids on one connection, closing the
// first leaves a count of 1, sends its release data and returns false; closing the second brings
// the count to 0, closes the connection and returns true. An unknown id also gives false.
bool CMediaController::closeMediaChannel(const std::string& sMediaID) {
  CMutexProxy hold(m_MediaProxyMutex);
  // A reference rather than a bare pointer, because delMediaProxy may drop the last one the map
  // holds while the proxy is still needed below.
  CMediaProxyRef proxy(FindProxyOfMediaID(sMediaID));
  if (!proxy) return false;
  delMediaProxy(sMediaID);
  if (CountProxyUse(proxy.get()) == 0) {
    proxy->CloseConnect();
    return true;
  }
  // After the session its user is gone; the connection closes with it.
  if (!m_bLoginSession) return false;
  std::string releaseData;
  vGetReleaseData(sMediaID, releaseData);
  proxy->vSendData(releaseData.data(), static_cast<int>(releaseData.size()));
  return false;
}

// Waits for the map lock, so a channel being created on another thread is finished first;
// createMediaChannel refuses those that come after.
void CMediaController::EndLoginSession() {
  CMutexProxy hold(m_MediaProxyMutex);
  m_bLoginSession = false;
}

void CMediaController::BeginLoginSession() {
  CMutexProxy hold(m_MediaProxyMutex);
  m_bLoginSession = true;
}

void CMediaController::SendDataToAllProxies(const char* data, int length) {
  CMutexProxy hold(m_MediaProxyMutex);
  // A shared connection appears once per media id; the set makes it send the data a single time.
  // Connections not yet up are skipped, not queued for.
  std::set<CMediaProxy*> done;
  for (auto& [id, proxy] : m_MediaProxyMap) {
    if (done.insert(proxy.get()).second && proxy->IsConnected()) proxy->vSendData(data, length);
  }
}

// The caller owns the returned guard and holds the map lock until it deletes it; the proxy pointer
// is good for that long. The guard comes back even when the id is unknown, and pProxy is then
// unchanged, so set it to null beforehand.
CMutexProxy* CMediaController::LockMediaProxy(const std::string& sMediaID, CMediaProxy*& pProxy) {
  auto* guard = new CMutexProxy(m_MediaProxyMutex);
  if (CMediaProxy* found = FindProxyOfMediaID(sMediaID)) pProxy = found;
  return guard;
}

CMutexProxy* CMediaController::LockMediaProxyMap(MediaProxyMap*& pMap) {
  auto* guard = new CMutexProxy(m_MediaProxyMutex);
  pMap = &m_MediaProxyMap;
  return guard;
}

// With several ids on the connection this gives the last one in map order. An empty result means
// that no channel uses the connection any more, which dealConnectOK and dealCloseConnect take as a
// sign to give it up.
std::string CMediaController::GetMediaIDOfProxy(CMediaProxy* pProxy) {
  CMutexProxy hold(m_MediaProxyMutex);
  std::string last;
  for (const auto& [id, proxy] : m_MediaProxyMap) {
    if (proxy.get() == pProxy) last = id;
  }
  return last;
}

// Each erased entry gives up a reference, so the caller needs the proxy kept alive by another one
// if it uses it afterwards.
void CMediaController::TakeMediaIDsOfProxy(CMediaProxy* pProxy, std::vector<std::string>& mediaIds) {
  CMutexProxy hold(m_MediaProxyMutex);
  for (auto it = m_MediaProxyMap.begin(); it != m_MediaProxyMap.end();) {
    if (it->second.get() == pProxy) {
      mediaIds.push_back(it->first);
      it = m_MediaProxyMap.erase(it);
    } else {
      ++it;
    }
  }
}

// The caller holds the map lock. Each entry takes its own reference; an id already mapped keeps
// its old proxy and gives false.
bool CMediaController::AddMediaProxy(const std::string& sMediaID, CMediaProxy* pProxy) {
  return m_MediaProxyMap.emplace(sMediaID, CMediaProxyRef(pProxy)).second;
}

int CMediaController::CountProxyUse(CMediaProxy* pProxy) {
  int count = 0;
  for (const auto& [id, proxy] : m_MediaProxyMap) count += proxy.get() == pProxy;
  return count;
}

CMediaProxy* CMediaController::FindProxyByAddress(const std::string& sIP, int nPort) {
  for (const auto& [id, proxy] : m_MediaProxyMap) {
    if (proxy->GetIP() == sIP && proxy->GetPort() == nPort) return proxy.get();
  }
  return nullptr;
}

CMediaProxy* CMediaController::FindProxyOfMediaID(const std::string& sMediaID) {
  auto it = m_MediaProxyMap.find(sMediaID);
  return it == m_MediaProxyMap.end() ? nullptr : it->second.get();
}

void CMediaController::RemoveProxyEntries(CMediaProxy* pProxy) {
  std::erase_if(m_MediaProxyMap, [&](const auto& entry) { return entry.second.get() == pProxy; });
}

void CMediaController::dealConnectOK(CMediaProxy* pProxy) {
  const std::string sMediaID = GetMediaIDOfProxy(pProxy);
  PALVO_LOG_DETAIL(
      "CMediaController::dealConnectOK Connect sMediaID = %s sIP = %s nPort = %d type = %s is Successufl",
      sMediaID.c_str(), pProxy->GetIP().c_str(), pProxy->GetPort(),
      NetworkTypeText(pProxy->GetNetworkType()));
  // The channel was closed while the connection was opening, so nobody is left to use it.
  if (sMediaID.empty()) {
    pProxy->CloseConnect();
    return;
  }
  {
    CMutexProxy hold(m_MediaProxyMutex);
    pProxy->FlushPendingData();
  }
  // CloseBackoffTicks measures the link's lifetime from here, so the time is stored before the
  // hook runs.
  pProxy->m_openedAt = Now();
  vOnOpenOK(sMediaID, pProxy);
}

void CMediaController::dealProxyConnect(CMediaProxy* pProxy) {
  std::string user, password;
  {
    // Copied out because OnUseProxy may replace the settings on another thread.
    CMutexProxy hold(m_MediaProxyMutex);
    user = m_sProxyUser;
    password = m_sProxyPassword;
  }
  const std::string ip = pProxy->GetIP();
  std::string logged;
  // The request carries the user and password, so the log line below uses the separate text that
  // BuildHttpConnect fills in.
  const std::string request = palvo::util::BuildHttpConnect(ip, pProxy->GetPort(), user, password, logged);
  PALVO_LOG_DETAIL("CMediaController::dealProxyConnect --%s", logged.c_str());
  // Not the module's message: no write event for it.
  pProxy->SendNow(request.data(), static_cast<int>(request.size()), false);
}

// Takes a complete answer head, or whatever arrived once kMaxAnswerHead was exceeded without one.
// The proxy has to be a tunnel, since the cast below is unchecked.
void CMediaController::dealProxyReply(CMediaProxy* pProxy, const char* answer, int length,
                                      CMediaController* pController) {
  auto* tunnel = static_cast<CHttpTunnelMediaProxy*>(pProxy);
  const std::string_view text(answer, length > 0 ? static_cast<std::size_t>(length) : 0);
  // For "HTTP/1.1 200 OK", a blank line and two more bytes, headEnd is 15, the head is 19 bytes
  // with its line ends, and the two bytes are left over for the tunnel.
  const std::size_t headEnd = text.find("\r\n\r\n");
  const std::string_view head = headEnd == std::string_view::npos ? text : text.substr(0, headEnd + 4);
  const int status = palvo::util::ParseProxyStatus(head);
  pController->m_nProxyStatus = status;
  // A 200 whose head never ended counts as a refusal, because there is no telling where the
  // tunnel's bytes would begin.
  if (status == 200 && headEnd != std::string_view::npos) {
    // Set before framing starts, because OnIOEvent discards reads while the status is anything
    // else.
    tunnel->m_nTunnelStatus = CHttpTunnelMediaProxy::kTunnelUp;
    {
      CMutexProxy hold(pProxy->m_Mutex);
      // Null when this side has closed the connection in the meantime; there is nothing to frame
      // then.
      if (IOHandle* handle = pProxy->m_pHandle) {
        // What came behind the head is the tunnel's first framed bytes.
        const std::string_view rest = text.substr(head.size());
        handle->StartFraming(rest.data(), static_cast<int>(rest.size()));
        if (pProxy->m_bUseFilter) handle->Attach(pProxy, CreateGatlow(kGatlowPassThrough));
      }
      // Senders still queue after this, because vSendData also waits for the flush that
      // dealConnectOK does. That keeps the queued data ahead of new data.
      pProxy->m_bConnected = true;
    }
    pController->dealConnectOK(pProxy);
    return;
  }
  if (status == 401 || status == 407) {
    PALVO_LOG_DETAIL("%s", std::string(head).c_str());
    tunnel->m_nTunnelStatus = CHttpTunnelMediaProxy::kTunnelAuthRefused;
    pProxy->CloseConnect();
    pController->sendTimerReConnectServer(pProxy);
    return;
  }
  PALVO_LOG(3, "CMediaController::dealProxyReply the HTTP proxy refused the tunnel to %s:%d with %d",
            pProxy->GetIP().c_str(), pProxy->GetPort(), status);
  // dealCloseConnect checks for this status and does not reopen the channel, which leaves the
  // retry to the call at the end.
  tunnel->m_nTunnelStatus = CHttpTunnelMediaProxy::kTunnelRefused;
  // Not marked as closing (its close is not one this side asked for), but
  // the connection to the HTTP proxy goes.
  pProxy->CloseHandle();
  pController->sendTimerReConnectServer(pProxy);
}

void CMediaController::sendTimerReConnectServer(CMediaProxy* pProxy) {
  std::vector<std::string> mediaIds;
  // With the ids gone from the map, a close event that follows for the same proxy finds none in
  // dealCloseConnect and starts no second reconnect.
  TakeMediaIDsOfProxy(pProxy, mediaIds);
  vOnOpenFailure(mediaIds);
  m_nProxyStatus = -1;
  // Decided under the scheduler's lock, so that a CloseAllMediaChannels
  // racing with this failure never leaves a retry behind.
  const std::string ip = pProxy->GetIP();
  const int port = pProxy->GetPort();
  // A retry is planned only if reconnects are allowed and no HTTP proxy is set at that moment.
  // Otherwise, or without ids, the connection is given up below.
  if (!mediaIds.empty() && m_Reconnects.Schedule(kReconnectDelayTicks, std::move(mediaIds), ip, port,
                                                 [this] { return m_bReConnect && !m_bUseProxy; })) {
    PALVO_LOG_DETAIL("CMediaController::sendTimerReConnectServer ...ip=%s, port=%d", ip.c_str(), port);
    return;
  }
  pProxy->ReleaseConnectionOnce();
}

void CMediaController::dealCloseConnect(CMediaProxy* pProxy) {
  // No ids means that this side closed the channels or that a failure has already been handled.
  if (GetMediaIDOfProxy(pProxy).empty()) return;
  // Runs while the ids are still mapped, so an override can look them up.
  vOnCloseConnect(pProxy);
  std::vector<std::string> mediaIds;
  TakeMediaIDsOfProxy(pProxy, mediaIds);
  if (m_bUseProxy) {
    auto* tunnel = dynamic_cast<CHttpTunnelMediaProxy*>(pProxy);
    if (tunnel && tunnel->GetTunnelStatus() == CHttpTunnelMediaProxy::kTunnelRefused) return;
  }
  if (!m_bReConnect || mediaIds.empty()) return;
  const std::string ip = pProxy->GetIP();
  const int port = pProxy->GetPort();
  if (const int delay = CloseBackoffTicks(pProxy); delay > 0) {
    PALVO_LOG(3, "CMediaController::dealCloseConnect %s:%d keeps closing; reopening in %d s", ip.c_str(),
              port, delay);
    // Unlike the retry after a failed open, this one goes ahead with an HTTP proxy set as well.
    m_Reconnects.Schedule(delay, std::move(mediaIds), ip, port, [this] { return m_bReConnect.load(); });
    return;
  }
  for (const std::string& id : mediaIds) reConnectServer_r(id, ip, port);
}

// Counts quick closes in a row for one address. The count is kept here and not in the proxy
// because each reopening makes a new proxy. Three quick closes give 1, 2 and 3; a link that lasted
// kStableLink or longer sets the count back to 0. A default m_openedAt means that the link never
// opened, which counts as quick.
int CMediaController::CloseBackoffTicks(CMediaProxy* pProxy) {
  const auto openedAt = pProxy->m_openedAt;
  const bool quick = openedAt == std::chrono::steady_clock::time_point{} || Now() - openedAt < kStableLink;
  const std::string key = pProxy->GetIP() + ":" + std::to_string(pProxy->GetPort());
  std::lock_guard<std::mutex> lock(m_FlapMutex);
  int& flaps = m_Flaps[key];
  flaps = quick ? flaps + 1 : 0;
  return media::ReconnectBackoffSeconds(flaps);
}

void CMediaController::enqOnTimerReConnectServer(CMediaController* pController,
                                                 const std::vector<std::string>& mediaIds,
                                                 const std::string& sIP, int nPort) {
  PALVO_LOG_DETAIL("CMediaController::enqOnTimerReConnectServer ip=%s, port=%d", sIP.c_str(), nPort);
  for (const std::string& id : mediaIds) pController->reConnectServer_r(id, sIP, nPort);
}

void CMediaController::reConnectServer_r(const std::string& sMediaID, const std::string& sIP, int nPort) {
  PALVO_LOG_DETAIL("CMediaController::reConnectServer_r ... sMediaID = %s sIP = %s nPort = %d this = %p",
                   sMediaID.c_str(), sIP.c_str(), nPort, static_cast<void*>(this));
  // Checked again for each id, so a CloseAllMediaChannels on another thread also stops the rest of
  // a list already being reopened.
  if (m_bReConnect) reCreateMediaChannel(std::string(sMediaID), std::string(sIP), nPort);
}

void CMediaController::CloseAllMediaChannels() {
  // Cleared before the waiting retries are: a failure on another thread either has its retry
  // removed by Clear or finds the flag off. In the other order a retry could be planned in between
  // and survive.
  m_bReConnect = false;
  // A reconnect still waiting belongs to the session that just ended.
  m_Reconnects.Clear();
  CMutexProxy hold(m_MediaProxyMutex);
  // Closes a shared connection once. The map's references keep the proxies alive until the loop is
  // done and the map is cleared.
  std::set<CMediaProxy*> done;
  for (auto& [id, proxy] : m_MediaProxyMap) {
    // Also one still opening, and a tunnel still waiting for its answer:
    // left alone it would wait for ever on an HTTP proxy that does not answer.
    if (done.insert(proxy.get()).second) proxy->CloseConnect();
  }
  m_MediaProxyMap.clear();
}

void CMediaController::SetReconnectTickSource(std::shared_ptr<Fundara::TickSource> ticks) {
  m_Reconnects.SetTickSource(std::move(ticks));
}

void CMediaController::SetClock(Clock clock) { m_clock = std::move(clock); }

// Uses the clock given to SetClock if there is one. The steady clock otherwise keeps link
// lifetimes right when the system time is changed.
std::chrono::steady_clock::time_point CMediaController::Now() {
  return m_clock ? m_clock() : std::chrono::steady_clock::now();
}
