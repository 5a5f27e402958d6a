#pragma once

// The media channels of a module.
//
// A media channel is a media id (a text that the server's configuration or
// the module's protocol assigns) carried over one connection, wrapped by a
// CMediaProxy. The controller maps media ids to proxies, opens connections
// (sharing one per server address in the modules that ask for it), sends
// each media id's connect and release bytes that the module supplies, and
// routes every connection event back to the module's hooks. With an HTTP
// proxy set (message 107) new connections are tunnelled through it.
//
// Failures: a failed open takes the connection's media ids out of the map,
// tells the module (vOnOpenFailure) and, while reconnecting is on and no HTTP
// proxy is in use, asks the module to reopen each of them
// (reCreateMediaChannel) 5 timer ticks later. A connection that the server
// closes is reopened at once, or after a back-off when it keeps closing right
// after it opened. CloseAllMediaChannels (signalling lost) closes everything
// and switches reconnecting off until onLoginSuccess.
//
// Login session: a module object that also keeps the login data
// (CGlobalController) ends its session here before that data is cleared and
// begins it again once a new login is stored. While it is ended no channel
// opens and no release is sent, both decided under the media-map lock, so no
// apply or release is ever built from cleared login data, also not by a
// reconnect that was already under way when the signalling dropped. A
// controller without login data keeps its session open.
//
// Lifetime: the controller counts every connection of its proxies from its
// start to its end (vReleaseConnection), and a proxy whose own work still
// calls it (a link's connect task) until that work returns.
// CloseAllConnections, the module's last step before it goes, closes them
// all and returns once each has ended;
// the network library's lifetime rule (netio/IOService.h) makes that final,
// so no hook runs afterwards and no timed wait is needed.
//
// Threads: module threads create, close and send; the network library's I/O
// threads run dealConnectOK, the tunnel and failure handling and the data
// hooks; delayed reconnects run on the module's global worker pool.
// m_MediaProxyMutex (recursive) guards the map and the HTTP proxy settings;
// module hooks vGetConnectData and vGetReleaseData run under it, every other
// hook without it. Closing never waits, so channels may be closed under any
// lock. Lock order: the media-map lock, then a proxy's own lock, then
// m_LiveMutex.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "HandlerTable.h"
#include "HttpTunnelMediaProxy.h"
#include "MediaProxy.h"
#include "MediaReconnect.h"
#include "netio/Mutex.h"

class CoreInterface;

// The media map and its lock: the part of the controller that its log lines
// call CBaseNetController.
class CBaseNetController {
 public:
  using MediaProxyMap = std::map<std::string, CMediaProxyRef>;

  // Caller holds m_MediaProxyMutex. Erases the media id's entry; returns the
  // number of entries left.
  int delMediaProxy(const std::string& sMediaID);

 protected:
  CBaseNetController() = default;
  ~CBaseNetController() = default;

  CMutex m_MediaProxyMutex;
  MediaProxyMap m_MediaProxyMap;
};

class CMediaController : public CBaseNetController {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // A connection that closes within this time of opening counts as flapping.
  static constexpr auto kStableLink = std::chrono::seconds(5);
  // Ticks (seconds) before a failed open is tried again.
  static constexpr int kReconnectDelayTicks = 5;

  CMediaController();
  // Frees the map's references; stops the delayed reconnects (m_Reconnects
  // goes first). Proxies call back into their controller until their
  // connections have ended: a module calls CloseAllConnections before it
  // goes.
  virtual ~CMediaController();
  CMediaController(const CMediaController&) = delete;
  CMediaController& operator=(const CMediaController&) = delete;

  // The module's hooks. I/O threads unless said otherwise.
  virtual void vOnUsingRelayProxy(CMediaProxy* pProxy);
  virtual void vGetMultiConnectData(const std::vector<std::string>& mediaIds, std::string& out);
  // Media-map lock held: the bytes that announce / withdraw a media id on
  // its connection; empty connect data sends nothing.
  virtual void vGetConnectData(const std::string& sMediaID, std::string& out) = 0;
  virtual void vGetReleaseData(const std::string& sMediaID, std::string& out);
  // I/O thread after a close, global worker after a failed open; takes the
  // media-map lock itself when it opens the channel again.
  virtual void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort);
  virtual void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) = 0;
  // failedMediaIds: the media ids of the connection that failed to open.
  virtual void vOnOpenFailure(const std::vector<std::string>& failedMediaIds);
  virtual void vOnCloseConnect(CMediaProxy* pProxy) = 0;
  virtual void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) = 0;
  virtual void vOnRecvNetMsgData(CMediaProxy* pProxy, const char* data, int length);
  virtual void vOnWriteDataOK(CMediaProxy* pProxy, const char* data, int length);
  // Once per proxy, when its connection has ended.
  virtual void vReleaseConnection(CMediaProxy* pProxy);
  // Media-map lock held.
  virtual CMediaProxy* CreateMediaProxy(bool bUseFilter);
  // The module logged in: reconnecting is on again. Overrides call this one.
  virtual void onLoginSuccess();

  // Start-up thread: registers OnUseProxy for message 107 on pool 0.
  void Initialize(CoreInterface* core);
  // Removes what Initialize registered; an object that goes while the core
  // runs on calls it first.
  void Uninitialize();
  // Message 107: type 0 switches the HTTP proxy off for new connections and
  // keeps the settings; any other type stores them and switches it on.
  int OnUseProxy(int nType, const char* sIP, int nPort, const char* sUser, const char* sPassword,
                 const char* sDomain);

  // Caller holds m_MediaProxyMutex.
  bool createMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort,
                          bool bUseFilter = true, bool bNewConnection = false,
                          int nIOServiceType = IO_SERVICE_TCP);
  // Takes m_MediaProxyMutex around createMediaChannel.
  bool createMediaChannelLocked(const std::string& sMediaID, const std::string& sIP, int nPort,
                                bool bUseFilter = true, bool bNewConnection = false,
                                int nIOServiceType = IO_SERVICE_TCP);
  // Takes the lock. True when the media id's connection was closed, false
  // when it stays for other media ids (its release data was sent) or the id
  // is unknown.
  bool closeMediaChannel(const std::string& sMediaID);
  // Takes the lock. Once on every distinct connected connection.
  void SendDataToAllProxies(const char* data, int length);
  // A guard that holds the media-map lock until deleted; pProxy receives the
  // media id's proxy when it has one and is left as it is otherwise.
  CMutexProxy* LockMediaProxy(const std::string& sMediaID, CMediaProxy*& pProxy);
  CMutexProxy* LockMediaProxyMap(MediaProxyMap*& pMap);
  // CGlobalController's handlers (pool 0), no lock held. End returns once
  // no channel is being opened; until Begin no channel opens
  // (createMediaChannel returns false) and closing one sends no release.
  void EndLoginSession();
  void BeginLoginSession();
  // Signalling lost: reconnecting off (until onLoginSuccess), waiting
  // reconnects dropped, every proxy of the map closed, map emptied.
  void CloseAllMediaChannels();
  // Shut-down, from a thread that is not one of the network library's and
  // holds no lock that a hook takes: CloseAllMediaChannels, the delayed
  // reconnects stopped, every other connection of the controller closed
  // too; returns once each has ended. No connection starts afterwards and
  // no hook of this controller runs any more.
  void CloseAllConnections();
  // A proxy's connection starts (false: the controller takes no more) or
  // has ended. Called by the proxies.
  bool TrackConnection(CMediaProxy* pProxy);
  void UntrackConnection(CMediaProxy* pProxy);

  // Map operations. These take the lock:
  std::string GetMediaIDOfProxy(CMediaProxy* pProxy);
  void TakeMediaIDsOfProxy(CMediaProxy* pProxy, std::vector<std::string>& mediaIds);
  // These need the caller to hold it:
  bool AddMediaProxy(const std::string& sMediaID, CMediaProxy* pProxy);
  int CountProxyUse(CMediaProxy* pProxy);
  CMediaProxy* FindProxyByAddress(const std::string& sIP, int nPort);
  CMediaProxy* FindProxyOfMediaID(const std::string& sMediaID);
  void RemoveProxyEntries(CMediaProxy* pProxy);

  // Called by the proxies on the I/O threads.
  void dealConnectOK(CMediaProxy* pProxy);
  void dealProxyConnect(CMediaProxy* pProxy);
  void dealProxyReply(CMediaProxy* pProxy, const char* answer, int length, CMediaController* pController);
  void sendTimerReConnectServer(CMediaProxy* pProxy);
  void dealCloseConnect(CMediaProxy* pProxy);

  // A due delayed reconnect (global worker).
  static void enqOnTimerReConnectServer(CMediaController* pController,
                                        const std::vector<std::string>& mediaIds, const std::string& sIP,
                                        int nPort);
  void reConnectServer_r(const std::string& sMediaID, const std::string& sIP, int nPort);

  // Tests: the timer's pace and the clock of the flapping check; before use.
  void SetReconnectTickSource(std::shared_ptr<Fundara::TickSource> ticks);
  void SetClock(Clock clock);

  int GetProxyStatus() const { return m_nProxyStatus; }
  bool IsReconnectOn() const { return m_bReConnect; }
  bool IsProxyOn() const { return m_bUseProxy; }

 protected:
  std::atomic<bool> m_bReConnect{true};
  std::atomic<bool> m_bUseProxy{false};
  // The HTTP proxy settings, under m_MediaProxyMutex.
  std::string m_sProxyIP;
  std::string m_sProxyUser;
  std::string m_sProxyPassword;
  std::string m_sProxyDomain;
  int m_nProxyPort = 0;
  int m_nProxyType = 0;
  std::atomic<int> m_nProxyStatus{-1};

  // Caller holds m_MediaProxyMutex.
  bool LoginSessionOpen() const { return m_bLoginSession; }

 private:
  // The login session; under m_MediaProxyMutex.
  bool m_bLoginSession = true;
  // OnUseProxy's registration (Initialize).
  Fundara::HandlerTable m_mediaHandlers;

  // The delay in ticks before the media ids of a connection that the
  // server closed are reopened (0: at once).
  int CloseBackoffTicks(CMediaProxy* pProxy);
  std::chrono::steady_clock::time_point Now();

  Clock m_clock;
  std::mutex m_FlapMutex;              // guards m_Flaps; taken with no other lock held
  std::map<std::string, int> m_Flaps;  // "ip:port" -> quick closes in a row
  std::mutex m_LiveMutex;              // guards the two below
  std::condition_variable m_LiveEnded;
  std::set<CMediaProxy*> m_Live;  // proxies whose connection has started and not ended
  bool m_bShutDown = false;       // CloseAllConnections ran: nothing starts any more
  // Last: stopped first, while the rest is still whole.
  media::ReconnectScheduler m_Reconnects;
};
