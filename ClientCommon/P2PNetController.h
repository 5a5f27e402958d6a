#pragma once

// Peer-to-peer channels: a media id carried over a direct TCP link between
// the two peers, with the media server's relay as fallback.
//
// CreateChannel starts one outgoing CP2PProxy per candidate address of the
// peer, all from the module's listening port, while the acceptor
// (CP2PCreator, StartListen) takes the peer's connections. Every link that
// comes up runs the text handshake (P2PPacket.h); the first link that
// completes it on a side becomes that side's link of the media id in the
// media map and the other attempts are closed. When every candidate has
// failed, or at once without candidates or with an HTTP proxy set, the media
// id goes to the relay with createMediaChannel. Once the login session has
// ended (MediaController.h) no candidate starts.
//
// Who may handshake: 01 and 03 are taken only for a media id that this
// controller opened with CreateChannel, and only on a link whose peer
// address is one of that channel's announced candidates; 02, 04, 07 and 08
// only on a link that is a candidate of that media id. Anything else, and a
// link whose peer never finishes the handshake within kHandshakeTicks ticks
// (seconds), is closed.
//
// The server tells both ends of a channel to open it at about the same
// time, so a peer's 01 or 03 often arrives before this side's own
// CreateChannel. Such a hello, for a media id this side has no channel or
// link of, is held (at most kMaxHeldHellos at once) and answered by the
// CreateChannel that opens the media id, with the checks above; a hello
// still held when its link's handshake time runs out is closed with the
// link. Refusing it at once would make each end refuse the other's dial
// and send both to the relay.
//
// Both ends dial from their listening port to the other's, so the two dials
// share one pair of addresses and only one TCP connection can stand on it:
// often one end's dial is accepted by the other, whose own dial then fails
// at once. A channel whose last candidate fails while a link accepted from
// one of its announced addresses still waits for its handshake therefore
// does not go to the relay yet: that link's hello decides, and only when
// the link ends or is taken by another media id does the channel fall back.
// The accept of the peer's dial can be seen after the failure of this
// side's own, so a channel without such a link waits kPeerDialGraceTicks
// watchdog ticks for one before it falls back.
//
// Threads: CreateChannel, StartListen and StopListen on module threads;
// the deal* operations and the handshake on the network library's I/O
// threads (dealP2PConnectFailure also on a link's connect worker); the
// handshake watchdog on a worker of its own. Lock order: the listener lock
// before the address lock; m_MediaProxyMutex, then the candidate lock or the
// tracking lock (never both at once), then a link's own locks;
// m_StallMutex innermost.

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MediaController.h"
#include "P2PCreator.h"
#include "P2PProxy.h"
#include "base/ThreadPool.h"
#include "base/TickSource.h"
#include "base/Timer.h"
#include "netio/Mutex.h"

// The module's own two addresses, as the NAT module learnt them.
class CP2PAddress {
 public:
  // IP buffers of GetAddress hold this many bytes.
  static constexpr std::size_t kIPBufferSize = 256;

  // Copies all four under the lock; IP texts are cut to 255 characters.
  void SetAddress(const char* sFirstIP, int nFirstPort, const char* sSecondIP, int nSecondPort);
  // Copies all four out; the IP buffers have kIPBufferSize bytes (null: skipped).
  void GetAddress(char* sFirstIP, int* nFirstPort, char* sSecondIP, int* nSecondPort);
  int GetLocalPort();

 protected:
  CP2PAddress() = default;
  ~CP2PAddress() = default;

  CMutex m_AddressMutex;
  std::string m_sFirstIP;  // NAT-mapped (router) IP
  int m_nFirstPort = 0;
  std::string m_sSecondIP;  // local IP
  int m_nSecondPort = 0;    // local port; the listener's; 0 while unknown
};

// What CreateChannel needs to open one media id's channel.
struct CONNECTIONINFO {
  std::string sPeerLocalIP;  // candidate of address type 2
  int nPeerLocalPort = 0;
  bool bPeerLocal = false;
  std::string sPeerRouterIP;  // candidate of address type 1
  int nPeerRouterPort = 0;
  bool bPeerRouter = false;
  std::string sRelayIP;
  int nRelayport = 0;
  std::string sReserved;  // carried, read by no one
  int nReserved = 0;
  int nLocalPort = 0;  // own local port as announced; handed to each connector
  int nRole = 0;       // 1: Sender; 0: Acceptor
  int nIOServiceType = IO_SERVICE_TCP;
};

// A relay-only record (no candidate, role 1); the caller owns it.
CONNECTIONINFO* CreateConnectInfo(const char* sRelayIP, int nRelayport, int nIOServiceType);

// Sends messageId (string media id, pointer record) to the media module,
// which takes the record over. Without a handler the record is freed here.
void HandOverConnectInfo(CoreInterface* core, int messageId, const std::string& mediaId,
                         std::unique_ptr<CONNECTIONINFO> info);

// The tracking record of one outgoing candidate link.
struct P2PProxyInfo {
  std::string sMediaID;
  int nRole = 0;
  std::string sRelayIP;
  int nRelayport = 0;
  int nIOServiceType = IO_SERVICE_TCP;
};

class CP2PNetController : public CMediaController, public CP2PAddress {
 public:
  // The connector's wait for the outcome of its connect.
  static constexpr auto kConnectWait = std::chrono::milliseconds(5000);
  // Watchdog ticks (seconds) a connected link may take to finish its
  // handshake; it is closed at the first tick after them.
  static constexpr int kHandshakeTicks = 10;
  // Hellos held for media ids not opened yet: a peer can make at most this
  // many links wait for the watchdog; later ones are refused at once.
  static constexpr std::size_t kMaxHeldHellos = 32;
  // Ticks a channel whose dials all failed waits for the peer's dial before
  // it takes the relay (its accept may come after the failure it caused).
  static constexpr int kPeerDialGraceTicks = 2;

  CP2PNetController();
  // Releases the acceptor when StopListen was not called; closes no link.
  // End the links first (CloseAllP2PLinks, CloseAllMediaChannels) and wait
  // for their vReleaseConnection.
  ~CP2PNetController() override;

  void vOnUsingRelayProxy(CMediaProxy* pProxy) override;
  // A new link bound to this controller (handle: the accepted connection,
  // or null for a candidate); null declines an accepted connection.
  virtual CP2PProxy* CreateP2PProxy(IOHandle* handle);
  // A handshake packet received on a link; the default runs NotifyP2PHandShake.
  virtual void OnHandShakePacket(const std::string& text, CP2PProxy* pProxy);
  // Takes the listener lock (the caller deletes the holder to release it)
  // and gives out the listening handle, or null when not listening.
  virtual CMutexProxy* LockListener(IOListener*& pListenHandle);

  // Module threads.
  void CreateChannel(const std::string& sMediaID, const CONNECTIONINFO& info);
  void StartListen();
  void StopListen();
  // Closes every candidate and every link still in its handshake, and
  // forgets the channels' records (signalling lost, shutdown).
  void CloseAllP2PLinks();

  // Called by the links.
  void dealP2PConnectOK(CP2PProxy* pProxy);
  void dealP2PConnectFailure(CP2PProxy* pProxy);
  void dealP2PCloseConnect(CP2PProxy* pProxy);
  // Every end of a link, just before vReleaseConnection: the link leaves the
  // records; a tracked candidate that ends unresolved counts as failed.
  void ForgetLink(CP2PProxy* pProxy);
  // A connected link starts its handshake time.
  void TrackHandshake(CP2PProxy* pProxy);

  void NotifyP2PHandShake(const std::string& text, CP2PProxy* pProxy);
  void send_p2p_initpacket(const std::string& sMediaID, CP2PProxy* pProxy, int code);

  // Candidate map: these take the candidate lock, CountCandidates does not.
  void AddCandidate(const std::string& sMediaID, CP2PProxy* pProxy);
  void RemoveCandidate(const std::string& sMediaID, CP2PProxy* pProxy);
  int CountCandidates(const std::string& sMediaID);
  void CloseCandidates(const std::string& sMediaID);
  void CloseOtherCandidates(const std::string& sMediaID, CP2PProxy* pProxy);
  void ClearCandidates(const std::string& sMediaID);
  bool IsCandidate(const std::string& sMediaID, CP2PProxy* pProxy);
  // Tracking map, under the tracking lock.
  void SetProxyInfo(CP2PProxy* pProxy, const P2PProxyInfo& info);
  bool GetProxyInfo(CP2PProxy* pProxy, P2PProxyInfo& info);
  void DelProxyInfo(CP2PProxy* pProxy);
  void DelProxyInfoOfMedia(const std::string& sMediaID);

  // Settings and tests, before use: the connect wait, the ticks of the wait
  // for the peer's dial, the watchdog's pace, the listen address.
  void SetConnectWait(std::chrono::milliseconds wait) { m_ConnectWait = wait; }
  std::chrono::milliseconds GetConnectWait() const { return m_ConnectWait; }
  void SetPeerDialGrace(int ticks) { m_nPeerDialGraceTicks = ticks; }
  int GetPeerDialGrace() const { return m_nPeerDialGraceTicks; }
  void SetHandshakeTickSource(std::shared_ptr<Fundara::TickSource> ticks);
  void SetListenIP(const std::string& ip) { m_sListenIP = ip; }
  // The listening port as bound (0 when not listening).
  int GetListenPort();

 private:
  struct Candidate {
    std::string sIP;
    int nPort = 0;
  };
  struct Stall {
    CMediaProxyRef link;
    int ticks = 0;
  };
  struct HeldHello {
    CMediaProxyRef link;
    std::string text;
  };

  // m_MediaProxyMutex held: every candidate gone and no link yet -> relay,
  // unless the peer's own dial still waits for its handshake (then when it ends).
  void FallBackToRelayIfNoneLeft(const P2PProxyInfo& info, bool bGraceOver = false);
  // Watchdog: channels whose grace for the peer's dial is over fall back.
  void EndPeerDialGraces();
  // m_MediaProxyMutex held: a link accepted from an announced address of
  // the media id whose handshake is not done, or null.
  CMediaProxyRef PeerDialInHandshake(const std::string& sMediaID);
  // m_MediaProxyMutex held: the link's handshake is over (taken for
  // sMediaID, or empty when it ended): channels that waited on it for
  // another media id fall back now.
  void ResolveWaitingFallbacks(CP2PProxy* pProxy, const std::string& sMediaID);
  // m_MediaProxyMutex held.
  void TakeLink(const std::string& sMediaID, CP2PProxy* pProxy, bool bSender);
  bool IsAnnouncedPeer(const std::string& sMediaID, CP2PProxy* pProxy);
  // m_MediaProxyMutex held: keeps a hello for a media id this side has not
  // opened (true), or says it is to be checked now (false).
  bool HoldHelloOfUnknownChannel(const std::string& sMediaID, const std::string& text, CP2PProxy* pProxy);
  // No lock held: answers the hellos held for the media id just opened.
  void AnswerHeldHellos(const std::string& sMediaID);
  void Untrack(CP2PProxy* pProxy);
  // m_StallMutex held: the watchdog's timer and pool, made once.
  void EnsureWatchdog();
  void SweepHandshakes();

  std::chrono::milliseconds m_ConnectWait{kConnectWait};
  int m_nPeerDialGraceTicks = kPeerDialGraceTicks;
  std::string m_sListenIP;

  CMutex m_TrackMutex;  // m_mapProxyInfo, m_mapChannels, m_mapHeld, the waiting fallbacks
  std::map<CP2PProxy*, P2PProxyInfo> m_mapProxyInfo;
  // Media id -> the peer addresses its channel announced.
  std::map<std::string, std::vector<Candidate>> m_mapChannels;
  // Media id -> hellos that came before this side opened it.
  std::multimap<std::string, HeldHello> m_mapHeld;
  // Accepted link in its handshake -> channels whose relay fallback waits
  // on it (entries go at the link's end, ForgetLink).
  std::multimap<CP2PProxy*, P2PProxyInfo> m_mapWaitingFallback;
  struct Grace {
    P2PProxyInfo info;
    int ticks = 0;
  };
  // Media id -> its channel's wait for the peer's dial.
  std::map<std::string, Grace> m_mapGrace;
  CMutex m_CandidateMutex;
  std::multimap<std::string, CMediaProxyRef> m_mapCandidates;
  CMutex m_ListenerMutex;
  CP2PCreator* m_pCreator = nullptr;

  std::mutex m_StallMutex;  // everything below
  std::map<CP2PProxy*, Stall> m_Stalls;
  std::shared_ptr<Fundara::TickSource> m_HandshakeTicks;
  // The watchdog's pool outlives its timer.
  std::unique_ptr<Fundara::ThreadPool> m_pWatchPool;
  std::unique_ptr<Fundara::Timer> m_pWatchTimer;
};
