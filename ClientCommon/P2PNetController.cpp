/*
 * Brings up a direct link between two peers for a media id and turns to the relay server when none
 * can be had. CreateChannel dials the peer's addresses as candidates; these dials and the
 * connections accepted from the peer exchange packets through NotifyP2PHandShake, and the first to
 * finish becomes the id's link in TakeLink, which drops the rest. Failed attempts end in
 * FallBackToRelayIfNoneLeft. A watchdog tick closes links whose handshake stalls and counts the
 * grace periods before a fallback. Where locks nest, the media-map lock is taken before the
 * candidate, track and stall locks.
 */
#include "P2PNetController.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "P2PPacket.h"
#include "hubrix/CoreInterface.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace {

// 0 for a server (relay) link, the candidate's address type for a peer link.
int AddrTypeOf(CMediaProxy* proxy) {
  auto* link = dynamic_cast<CP2PProxy*>(proxy);
  return link ? link->GetAddrType() : 0;
}

// out needs room for kIPBufferSize bytes, all of which are written. A longer address is cut by the
// copy, and the zero fill leaves a terminating null in every case. A null out is skipped, which
// lets GetAddress return just a part, as StartListen uses it.
void CopyIP(char* out, const std::string& ip) {
  if (!out) return;
  std::memset(out, 0, CP2PAddress::kIPBufferSize);
  std::memcpy(out, ip.data(), std::min(ip.size(), CP2PAddress::kIPBufferSize - 1));
}

}  // namespace

// Both pairs change under one lock, so GetAddress cannot return the first pair of one call with
// the second of another. StartListen logs the first pair as the NAT address and listens on the
// second port. Null addresses are stored as empty strings.
void CP2PAddress::SetAddress(const char* sFirstIP, int nFirstPort, const char* sSecondIP, int nSecondPort) {
  CMutexProxy hold(m_AddressMutex);
  m_sFirstIP = std::string(sFirstIP ? sFirstIP : "").substr(0, kIPBufferSize - 1);
  m_nFirstPort = nFirstPort;
  m_sSecondIP = std::string(sSecondIP ? sSecondIP : "").substr(0, kIPBufferSize - 1);
  m_nSecondPort = nSecondPort;
}

void CP2PAddress::GetAddress(char* sFirstIP, int* nFirstPort, char* sSecondIP, int* nSecondPort) {
  CMutexProxy hold(m_AddressMutex);
  CopyIP(sFirstIP, m_sFirstIP);
  if (nFirstPort) *nFirstPort = m_nFirstPort;
  CopyIP(sSecondIP, m_sSecondIP);
  if (nSecondPort) *nSecondPort = m_nSecondPort;
}

int CP2PAddress::GetLocalPort() {
  CMutexProxy hold(m_AddressMutex);
  return m_nSecondPort;
}

// The caller owns the returned record. The relay, the service type and role 1 are set here; a
// nonzero role makes this side open with the sender's hello once a dial is up (dealP2PConnectOK).
// The peer's addresses are left for the caller to fill in.
CONNECTIONINFO* CreateConnectInfo(const char* sRelayIP, int nRelayport, int nIOServiceType) {
  auto* info = new CONNECTIONINFO;
  info->sRelayIP = sRelayIP ? sRelayIP : "";
  info->nRelayport = nRelayport;
  info->nIOServiceType = nIOServiceType;
  info->nRole = 1;
  return info;
}

void HandOverConnectInfo(CoreInterface* core, int messageId, const std::string& mediaId,
                         std::unique_ptr<CONNECTIONINFO> info) {
  if (core == nullptr || info == nullptr) return;
  ParamXml list;
  // The record travels as a plain pointer inside the message text, so info has to keep it alive
  // until Invoke has returned. When no handler ran, info still owns the record and frees it on
  // return.
  list.AddString(mediaId).AddPointer(info.get());
  // The media module owns the record once its handler ran; -1 means none did.
  if (core->Invoke(messageId, list.ToString()) != -1) {
    (void)info.release();
  } else {
    PALVO_LOG_DETAIL("message %d: no media module took the channel of %s", messageId, mediaId.c_str());
  }
}

CP2PNetController::CP2PNetController() = default;

CP2PNetController::~CP2PNetController() {
  CMutexProxy hold(m_ListenerMutex);
  delete m_pCreator;
  m_pCreator = nullptr;
}

CP2PProxy* CP2PNetController::CreateP2PProxy(IOHandle*) { return new CP2PProxy(this); }

void CP2PNetController::OnHandShakePacket(const std::string& text, CP2PProxy* pProxy) {
  NotifyP2PHandShake(text, pProxy);
}

// Returns the held listener lock, which the caller must delete to release it. The handle stays
// valid as long as that lock is held, since StopListen needs it to delete the acceptor; it is null
// when nothing listens.
CMutexProxy* CP2PNetController::LockListener(IOListener*& pListenHandle) {
  auto* hold = new CMutexProxy(m_ListenerMutex);
  pListenHandle = m_pCreator ? m_pCreator->GetListenHandle() : nullptr;
  return hold;
}

int CP2PNetController::GetListenPort() {
  IOListener* listener = nullptr;
  std::unique_ptr<CMutexProxy> hold(LockListener(listener));
  return listener ? std::atoi(listener->GetInfo(IO_INFO_LOCAL_PORT).c_str()) : 0;
}

// Collects the addresses to dial, announces them for the id and starts one candidate link for
// each. Without a target, because a proxy is in use or the record names no peer address, it goes
// straight to the relay. Both ways end by answering hellos that arrived before this call.
void CP2PNetController::CreateChannel(const std::string& sMediaID, const CONNECTIONINFO& info) {
  PALVO_LOG_DETAIL("CP2PNetController::CreateChannel --MediaID=%s", sMediaID.c_str());
  struct Target {
    Candidate address;
    int nAddrType;
  };
  std::vector<Target> targets;
  if (!m_bUseProxy) {
    // Type 2 marks the peer's local address and 1 its router address. Both are nonzero, which is
    // how NotifyP2PHandShake tells a peer link from a relay link, whose type is 0. When both
    // addresses are equal, one dial with type 2 is made.
    if (info.bPeerLocal) targets.push_back({{info.sPeerLocalIP, info.nPeerLocalPort}, 2});
    if (info.bPeerRouter) {
      const bool same = std::any_of(targets.begin(), targets.end(), [&](const Target& t) {
        return t.address.sIP == info.sPeerRouterIP && t.address.nPort == info.nPeerRouterPort;
      });
      if (!same) targets.push_back({{info.sPeerRouterIP, info.nPeerRouterPort}, 1});
    }
  }
  const bool bUseFilter = info.nIOServiceType != IO_SERVICE_UDX;
  if (targets.empty()) {
    {
      CMutexProxy hold(m_MediaProxyMutex);
      createMediaChannel(sMediaID, info.sRelayIP, info.nRelayport, bUseFilter, true, info.nIOServiceType);
    }
    PALVO_LOG_DETAIL("P2P connect nRelayport = %d (IOServiceType)(pconnectinfo->nIOServiceType) = %d",
                     info.nRelayport, info.nIOServiceType);
    // A peer that dialled meanwhile is refused: this side uses the relay.
    AnswerHeldHellos(sMediaID);
    return;
  }

  {
    CMutexProxy hold(m_MediaProxyMutex);
    if (!LoginSessionOpen()) {
      PALVO_LOG(3, "CP2PNetController::CreateChannel %s: the login session has ended", sMediaID.c_str());
      return;
    }
    CMutexProxy track(m_TrackMutex);
    // Channels that ended leave their announced addresses behind; drop them here.
    for (auto it = m_mapChannels.begin(); it != m_mapChannels.end();) {
      const std::string& id = it->first;
      const bool pending = std::any_of(m_mapProxyInfo.begin(), m_mapProxyInfo.end(),
                                       [&](const auto& entry) { return entry.second.sMediaID == id; });
      const bool waiting = m_mapGrace.count(id) != 0 ||
                           std::any_of(m_mapWaitingFallback.begin(), m_mapWaitingFallback.end(),
                                       [&](const auto& entry) { return entry.second.sMediaID == id; });
      // An id keeps its addresses while a dial record, a grace period, a waiting fallback, a link
      // or a candidate still refers to it, because IsAnnouncedPeer checks later hellos against
      // them.
      if (!pending && !waiting && !FindProxyOfMediaID(id) && CountCandidates(id) == 0) {
        it = m_mapChannels.erase(it);
      } else {
        ++it;
      }
    }
    // From here on a hello for this id is no longer held but checked against these addresses. They
    // go in before the first dial since the peer dials too, and its hello may arrive while this
    // side is still connecting. A further call for the same id adds to the list.
    std::vector<Candidate>& announced = m_mapChannels[sMediaID];
    for (const Target& t : targets) announced.push_back(t.address);
  }

  std::vector<CP2PProxy*> links;
  for (const Target& t : targets) {
    CP2PProxy* link = CreateP2PProxy(nullptr);
    link->SetAddrType(t.nAddrType);
    links.push_back(link);
  }
  const P2PProxyInfo record{sMediaID, info.nRole, info.sRelayIP, info.nRelayport, info.nIOServiceType};
  for (std::size_t i = 0; i < links.size(); ++i) {
    // The lock is taken anew for each dial, so an earlier candidate, or a dial of the peer, may
    // have won in between. The check below then ends the remaining links without dialling.
    CMutexProxy hold(m_MediaProxyMutex);
    CP2PProxy* link = links[i];
    // Also when the login session ended meanwhile: CloseAllP2PLinks has run
    // or runs next, and would not see a link started now.
    if (FindProxyOfMediaID(sMediaID) || !LoginSessionOpen()) {
      // Never connected: it only has the reference it was born with.
      link->End();
      continue;
    }
    // The record and the candidate entry must exist before Connect: dealP2PConnectFailure ignores
    // a link without a record, so a dial that failed early would not lead to the relay.
    SetProxyInfo(link, record);
    AddCandidate(sMediaID, link);
    link->Connect(info.nLocalPort, targets[i].address.sIP, targets[i].address.nPort);
  }
  // This must follow the announcement above. A replayed hello passes through NotifyP2PHandShake
  // again, which would otherwise just hold it a second time.
  AnswerHeldHellos(sMediaID);
}

// Parks a hello that came before this side opened the channel. True means the caller must leave
// the packet unanswered; AnswerHeldHellos replays it later. False sends the caller on to the
// address check: the id is already announced, the link is a dial of this side, the link has a
// hello waiting already, or kMaxHeldHellos are waiting. Holding does not stop the handshake
// countdown of a tracked link, so the wait is bounded.
bool CP2PNetController::HoldHelloOfUnknownChannel(const std::string& sMediaID, const std::string& text,
                                                  CP2PProxy* pProxy) {
  CMutexProxy track(m_TrackMutex);
  if (m_mapChannels.count(sMediaID) != 0 || m_mapProxyInfo.count(pProxy) != 0) return false;
  if (m_mapHeld.size() >= kMaxHeldHellos) {
    PALVO_LOG(3, "CP2PNetController: %zu hellos wait already; refusing the one for %s", m_mapHeld.size(),
              sMediaID.c_str());
    return false;
  }
  for (const auto& entry : m_mapHeld) {
    if (entry.second.link.get() == pProxy) return false;  // one hello per link
  }
  PALVO_LOG_DETAIL("CP2PNetController: holding the hello for %s from %s:%d until it is opened here",
                   sMediaID.c_str(), pProxy->GetIP().c_str(), pProxy->GetPort());
  m_mapHeld.emplace(sMediaID, HeldHello{CMediaProxyRef(pProxy), text});
  return true;
}

// Moves the hellos out under the locks and answers them after both are released. The moved
// references keep the links alive meanwhile. A link may still end in between, which is why
// NotifyP2PHandShake tests the connect state before it acts.
void CP2PNetController::AnswerHeldHellos(const std::string& sMediaID) {
  std::vector<HeldHello> held;
  {
    CMutexProxy hold(m_MediaProxyMutex);
    CMutexProxy track(m_TrackMutex);
    auto range = m_mapHeld.equal_range(sMediaID);
    for (auto it = range.first; it != range.second; ++it) held.push_back(std::move(it->second));
    m_mapHeld.erase(range.first, range.second);
  }
  for (HeldHello& hello : held) {
    OnHandShakePacket(hello.text, static_cast<CP2PProxy*>(hello.link.get()));
  }
}

void CP2PNetController::StartListen() {
  CMutexProxy hold(m_ListenerMutex);
  const int port = GetLocalPort();
  if (port == 0 || m_pCreator) return;
  auto* creator = new CP2PCreator(this);
  PALVO_LOG_DETAIL("Listen port =%d PrePare", port);
  IOListener* listener =
      CreateServerIOService(IO_SERVICE_LISTEN, m_sListenIP.c_str(), port, creator, 0, 1, 1, 0);
  if (!listener) {
    PALVO_LOG_ERROR("CP2PNetController::StartListen cannot listen on port %d", port);
    delete creator;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_StallMutex);
    EnsureWatchdog();
  }
  // The init event brings the same handle; connects need not wait for it.
  creator->OnP2PIOEvent(listener, IO_EVENT_INIT, 0, 0);
  m_pCreator = creator;
  char natIP[kIPBufferSize];
  int natPort = 0;
  GetAddress(natIP, &natPort, nullptr, nullptr);
  PALVO_LOG_DETAIL("Listen port %d Nat Address : %s :%d", port, natIP, natPort);
}

// Also sets the local port to 0, so StartListen does nothing until SetAddress gives a port again.
// Deleting the acceptor waits for its running callbacks while the listener lock is held; code run
// from an accept event must therefore not take this lock.
void CP2PNetController::StopListen() {
  CMutexProxy hold(m_ListenerMutex);
  SetAddress("", 0, "", 0);
  delete m_pCreator;
  m_pCreator = nullptr;
}

// Ends the attempts that have not become a media link yet: candidates, held hellos and links still
// in their handshake. Established links have left these maps in TakeLink and are not touched. The
// records, waiting fallbacks and graces are cleared before the first close, so the end of a closed
// link finds no record and starts no relay connection.
void CP2PNetController::CloseAllP2PLinks() {
  std::vector<CMediaProxyRef> links;
  {
    CMutexProxy hold(m_MediaProxyMutex);
    {
      CMutexProxy candidates(m_CandidateMutex);
      for (auto& entry : m_mapCandidates) links.push_back(entry.second);
      m_mapCandidates.clear();
    }
    {
      CMutexProxy track(m_TrackMutex);
      m_mapProxyInfo.clear();
      m_mapChannels.clear();
      for (auto& entry : m_mapHeld) links.push_back(std::move(entry.second.link));
      m_mapHeld.clear();
      m_mapWaitingFallback.clear();
      m_mapGrace.clear();
    }
    std::lock_guard<std::mutex> stalls(m_StallMutex);
    for (auto& entry : m_Stalls) links.push_back(entry.second.link);
    m_Stalls.clear();
  }
  for (CMediaProxyRef& link : links) link->CloseConnect();
}

void CP2PNetController::dealP2PConnectOK(CP2PProxy* pProxy) {
  P2PProxyInfo info;
  if (!GetProxyInfo(pProxy, info)) {
    PALVO_LOG_DETAIL("CP2PNetController::dealP2PConnectOK --unexpect proxy=%p", static_cast<void*>(pProxy));
    pProxy->CloseConnect();
    return;
  }
  PALVO_LOG_DETAIL("CP2PNetController::dealP2PConnectOK --connect success,%s,pMediaProxy=%p",
                   info.sMediaID.c_str(), static_cast<void*>(pProxy));
  bool hasLink;
  {
    // This answer can be out of date as soon as the lock is released; NotifyP2PHandShake looks for
    // a current link again under its own hold.
    CMutexProxy hold(m_MediaProxyMutex);
    hasLink = FindProxyOfMediaID(info.sMediaID) != nullptr;
  }
  if (hasLink) {
    PALVO_LOG_DETAIL("CP2PNetController::dealP2PConnectOK --Already have connection to %s:%d role=%d",
                     pProxy->GetIP().c_str(), pProxy->GetPort(), info.nRole);
    pProxy->CloseConnect();
    return;
  }
  // This packet is not sent. It goes to this side's own handshake handler as if it had been
  // received, and the handler then sends the real hello: role 1 gives kSenderUp and then
  // kSenderHello, role 0 gives kAcceptorUp and then kAcceptorHello.
  const int code = info.nRole != 0 ? p2p::kSenderUp : p2p::kAcceptorUp;
  OnHandShakePacket(p2p::WriteHandshakePacket(code, info.sMediaID), pProxy);
}

void CP2PNetController::dealP2PConnectFailure(CP2PProxy* pProxy) {
  PALVO_LOG_DETAIL("CP2PNetController::dealP2PConnectFailure --pMediaProxy=%p", static_cast<void*>(pProxy));
  CMutexProxy hold(m_MediaProxyMutex);
  P2PProxyInfo info;
  if (!GetProxyInfo(pProxy, info)) {
    PALVO_LOG_DETAIL("CP2PNetController::dealP2PConnectFailure---- invalid proxy =%p",
                     static_cast<void*>(pProxy));
    return;
  }
  // The failed link must be gone before the candidates are counted. With two dials, the first
  // failure leaves a count of 1 and nothing more happens; the second leaves 0 and the fallback
  // begins.
  DelProxyInfo(pProxy);
  RemoveCandidate(info.sMediaID, pProxy);
  FallBackToRelayIfNoneLeft(info);
}

// Needs the media-map lock. It stops at the first thing that may still give the id a link: another
// candidate, an existing link, a connected dial of the peer, or a grace period not yet over. When
// the peer's dial is what it waits for, the record is parked under that link, and
// ResolveWaitingFallbacks decides again once the link was taken or has ended.
void CP2PNetController::FallBackToRelayIfNoneLeft(const P2PProxyInfo& info, bool bGraceOver) {
  const int n = CountCandidates(info.sMediaID);
  if (n > 0) {
    PALVO_LOG_DETAIL("CP2PNetController::dealP2PConnectFailure----Valid p2p proxy count=%d", n);
    return;
  }
  if (FindProxyOfMediaID(info.sMediaID)) return;
  if (CMediaProxyRef dial = PeerDialInHandshake(info.sMediaID)) {
    PALVO_LOG_DETAIL("CP2PNetController: %s waits for the handshake of the peer's own dial %p",
                     info.sMediaID.c_str(), static_cast<void*>(dial.get()));
    CMutexProxy track(m_TrackMutex);
    m_mapWaitingFallback.emplace(static_cast<CP2PProxy*>(dial.get()), info);
    return;
  }
  // Gives the peer's own dial some time to arrive before the relay is used. emplace leaves an
  // existing entry alone, so a repeated failure does not restart the count. EndPeerDialGraces
  // comes back with bGraceOver set, which skips this step.
  if (!bGraceOver) {
    {
      CMutexProxy track(m_TrackMutex);
      m_mapGrace.emplace(info.sMediaID, Grace{info, 0});
    }
    std::lock_guard<std::mutex> lock(m_StallMutex);
    EnsureWatchdog();
    return;
  }
  PALVO_LOG_DETAIL("CP2PNetController::dealP2PConnectFailure---All p2p failed %s, connect relay server %s:%d",
                   info.sMediaID.c_str(), info.sRelayIP.c_str(), info.nRelayport);
  createMediaChannel(info.sMediaID, info.sRelayIP, info.nRelayport, info.nIOServiceType != IO_SERVICE_UDX,
                     true, info.nIOServiceType);
}

// Called once per watchdog sweep. An entry starts at 0 and is over when its count reaches
// m_nPeerDialGraceTicks: with 3, at the third sweep. The records are collected first because
// FallBackToRelayIfNoneLeft takes the track lock itself.
void CP2PNetController::EndPeerDialGraces() {
  CMutexProxy hold(m_MediaProxyMutex);
  std::vector<P2PProxyInfo> over;
  {
    CMutexProxy track(m_TrackMutex);
    for (auto it = m_mapGrace.begin(); it != m_mapGrace.end();) {
      if (++it->second.ticks >= m_nPeerDialGraceTicks) {
        over.push_back(std::move(it->second.info));
        it = m_mapGrace.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const P2PProxyInfo& info : over) FallBackToRelayIfNoneLeft(info, true);
}

// Looks for a connection the peer dialled that is up but has not finished its handshake: it is in
// m_Stalls, has no dial record here and comes from an address announced for the id. The links are
// copied out first, so the stall lock is not held while the track lock is taken. The returned
// reference keeps the link alive for the caller.
CMediaProxyRef CP2PNetController::PeerDialInHandshake(const std::string& sMediaID) {
  std::vector<CMediaProxyRef> waiting;
  {
    std::lock_guard<std::mutex> lock(m_StallMutex);
    for (auto& entry : m_Stalls) waiting.push_back(entry.second.link);
  }
  for (CMediaProxyRef& link : waiting) {
    auto* p2p = static_cast<CP2PProxy*>(link.get());
    if (p2p->GetConnectState() != P2P_STATE_CONNECTED) continue;
    {
      CMutexProxy track(m_TrackMutex);
      if (m_mapProxyInfo.count(p2p) != 0) continue;  // a dial of this side
    }
    if (IsAnnouncedPeer(sMediaID, p2p)) return link;
  }
  return CMediaProxyRef();
}

// Decides again for the ids that waited on this link, except the one it was taken for. If ids A
// and B both waited and the link finished for A, B falls back anew. ForgetLink names no id, as the
// link ended without serving one. The entries are erased first, since the new decision may add
// others.
void CP2PNetController::ResolveWaitingFallbacks(CP2PProxy* pProxy, const std::string& sMediaID) {
  std::vector<P2PProxyInfo> waiting;
  {
    CMutexProxy track(m_TrackMutex);
    auto range = m_mapWaitingFallback.equal_range(pProxy);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second.sMediaID != sMediaID) waiting.push_back(it->second);
    }
    m_mapWaitingFallback.erase(range.first, range.second);
  }
  for (const P2PProxyInfo& info : waiting) FallBackToRelayIfNoneLeft(info);
}

void CP2PNetController::dealP2PCloseConnect(CP2PProxy* pProxy) {
  PALVO_LOG_DETAIL("CP2PNetController::dealP2PCloseConnect --pMediaProxy=%p", static_cast<void*>(pProxy));
  {
    CMutexProxy hold(m_MediaProxyMutex);
    P2PProxyInfo info;
    const bool tracked = GetProxyInfo(pProxy, info);
    DelProxyInfo(pProxy);
    {
      CMutexProxy candidates(m_CandidateMutex);
      std::erase_if(m_mapCandidates, [&](const auto& entry) { return entry.second.get() == pProxy; });
    }
    // A candidate that the peer closed before any link won failed like any other.
    if (tracked) FallBackToRelayIfNoneLeft(info);
  }
  // A link without a media id never became the channel's link, so there is nothing to report.
  // Otherwise its entries are removed after vOnCloseConnect, and the link can still be looked up
  // while that runs.
  if (GetMediaIDOfProxy(pProxy).empty()) return;
  vOnCloseConnect(pProxy);
  CMutexProxy hold(m_MediaProxyMutex);
  RemoveProxyEntries(pProxy);
}

// Takes an ended link out of the held hellos, the candidates, the stalls and the records, then
// decides the fallbacks that depended on it: its own, if it was a dial of this side, and those of
// ids that waited for its handshake.
void CP2PNetController::ForgetLink(CP2PProxy* pProxy) {
  CMediaProxyRef held;  // released after the lock
  CMutexProxy hold(m_MediaProxyMutex);
  P2PProxyInfo info;
  const bool tracked = GetProxyInfo(pProxy, info);
  DelProxyInfo(pProxy);
  {
    CMutexProxy track(m_TrackMutex);
    for (auto it = m_mapHeld.begin(); it != m_mapHeld.end(); ++it) {
      if (it->second.link.get() == pProxy) {
        held = std::move(it->second.link);
        m_mapHeld.erase(it);
        break;
      }
    }
  }
  {
    CMutexProxy candidates(m_CandidateMutex);
    std::erase_if(m_mapCandidates, [&](const auto& entry) { return entry.second.get() == pProxy; });
  }
  // Must come before the fallbacks: PeerDialInHandshake searches m_Stalls, and an id parked on the
  // ended link would have nothing left to wake it.
  Untrack(pProxy);
  if (tracked) FallBackToRelayIfNoneLeft(info);
  ResolveWaitingFallbacks(pProxy, std::string());
}

void CP2PNetController::vOnUsingRelayProxy(CMediaProxy* pProxy) {
  PALVO_LOG_DETAIL("CP2PNetController::vOnUsingRelayProxy --pMediaProxy=%p", static_cast<void*>(pProxy));
  const std::string id = GetMediaIDOfProxy(pProxy);
  if (id.empty()) return;
  CMutexProxy hold(m_MediaProxyMutex);
  // Closing comes first because it walks the map that the next call clears. The media-map lock is
  // held throughout, and the ends of these links are handled under it too, so they find no record
  // and do not open a second relay connection.
  CloseCandidates(id);
  ClearCandidates(id);
  DelProxyInfoOfMedia(id);
}

// Starts the countdown for a link that has yet to finish its handshake. The entry holds a
// reference, so the sweep can use the link even if it has ended meanwhile; TakeLink and ForgetLink
// drop it through Untrack.
void CP2PNetController::TrackHandshake(CP2PProxy* pProxy) {
  std::lock_guard<std::mutex> lock(m_StallMutex);
  EnsureWatchdog();
  m_Stalls.emplace(pProxy, Stall{CMediaProxyRef(pProxy), 0});
}

// Needs m_StallMutex. The pool and the timer are made on first use and then kept, so a tick source
// given to SetHandshakeTickSource after that has no effect on the running timer.
void CP2PNetController::EnsureWatchdog() {
  if (m_pWatchTimer) return;
  m_pWatchPool = std::make_unique<Fundara::ThreadPool>(1, "P2PWatch");
  m_pWatchTimer = m_HandshakeTicks ? std::make_unique<Fundara::Timer>(m_HandshakeTicks)
                                   : std::make_unique<Fundara::Timer>(1);
  m_pWatchTimer->AddEntry(1, m_pWatchPool.get(), 0,
                          Fundara::callback::MakeFunctor(this, &CP2PNetController::SweepHandshakes), -1);
}

void CP2PNetController::Untrack(CP2PProxy* pProxy) {
  CMediaProxyRef keep;  // released after the lock
  std::lock_guard<std::mutex> lock(m_StallMutex);
  auto it = m_Stalls.find(pProxy);
  if (it == m_Stalls.end()) return;
  keep = std::move(it->second.link);
  m_Stalls.erase(it);
}

// Closes links that were tracked for more than kHandshakeTicks sweeps. With a limit of 10, the
// first ten sweeps let a link be and the eleventh closes it, so one tracked just before a tick
// still gets ten whole periods. The closing is done after the stall lock is released.
void CP2PNetController::SweepHandshakes() {
  std::vector<CMediaProxyRef> stalled;
  {
    std::lock_guard<std::mutex> lock(m_StallMutex);
    for (auto it = m_Stalls.begin(); it != m_Stalls.end();) {
      if (++it->second.ticks > kHandshakeTicks) {
        stalled.push_back(std::move(it->second.link));
        it = m_Stalls.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (CMediaProxyRef& link : stalled) {
    PALVO_LOG(3, "CP2PNetController: no handshake from %s:%d in time; closing %p", link->GetIP().c_str(),
              link->GetPort(), static_cast<void*>(link.get()));
    link->CloseConnect();
  }
  // Runs without m_StallMutex, because it takes the media-map lock, which comes before that one in
  // the lock order.
  EndPeerDialGraces();
}

void CP2PNetController::SetHandshakeTickSource(std::shared_ptr<Fundara::TickSource> ticks) {
  std::lock_guard<std::mutex> lock(m_StallMutex);
  m_HandshakeTicks = std::move(ticks);
}

// Compares the ip and the port: the peer dials from its listening port, so its connection comes
// from the very address it announced. The same ip with another port is refused. An id with no
// announced address matches nothing.
bool CP2PNetController::IsAnnouncedPeer(const std::string& sMediaID, CP2PProxy* pProxy) {
  const std::string ip = pProxy->GetIP();
  const int port = pProxy->GetPort();
  CMutexProxy track(m_TrackMutex);
  auto it = m_mapChannels.find(sMediaID);
  if (it == m_mapChannels.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(),
                     [&](const Candidate& c) { return c.sIP == ip && c.nPort == port; });
}

// Handles one handshake packet, received or made by dealP2PConnectOK. The media-map lock is held
// from the lookup of the current link to the end, so two candidates cannot both find the id free
// and both be taken. The first switch decides whether this link may send this code for this id,
// the second acts on it.
void CP2PNetController::NotifyP2PHandShake(const std::string& text, CP2PProxy* pProxy) {
  CMutexProxy hold(m_MediaProxyMutex);
  const auto packet = p2p::ReadHandshakePacket(text.data(), text.size(), true);
  if (!packet) {
    PALVO_LOG(3, "CP2PNetController::NotifyP2PHandShake refused %s from %p",
              p2p::EscapeForLog(text.data(), text.size()).c_str(), static_cast<void*>(pProxy));
    pProxy->CloseConnect();
    return;
  }
  // A link that ended meanwhile (a held hello answered late) is left to its end.
  if (pProxy->GetConnectState() != P2P_STATE_CONNECTED) return;
  const std::string& id = packet->mediaId;
  CMediaProxy* current = FindProxyOfMediaID(id);
  const int currentType = current ? AddrTypeOf(current) : 0;
  PALVO_LOG_DETAIL("CP2PNetController::NotifyP2PHandShake--%s curproxy = %p %d proxy=%p",
                   p2p::EscapeForLog(text.data(), text.size()).c_str(), static_cast<void*>(current),
                   currentType, static_cast<void*>(pProxy));

  // Only a channel this side opened, and only its peer, may handshake.
  bool allowed = true;
  switch (packet->code) {
    case p2p::kSenderHello:
    case p2p::kAcceptorHello: {
      // Both ends dial from their listening ports, so this side's dial for
      // one media id and the peer's for another can meet in one connection.
      // Each end would take it for the other's hello and never see its own
      // completed: the link goes, and both media ids fall back.
      P2PProxyInfo dial;
      if (GetProxyInfo(pProxy, dial) && dial.sMediaID != id) {
        PALVO_LOG(3, "CP2PNetController: the dial for %s met the peer's dial for %s; closing %p",
                  dial.sMediaID.c_str(), id.c_str(), static_cast<void*>(pProxy));
        pProxy->CloseConnect();
        return;
      }
      if (!current && HoldHelloOfUnknownChannel(id, text, pProxy)) return;
      allowed = IsAnnouncedPeer(id, pProxy);
      break;
    }
    case p2p::kAccepted:
    case p2p::kDone:
    case p2p::kDiscard:
    case p2p::kUseRelay:
      // These codes answer an earlier hello, so the link must already be a candidate: either a
      // dial from CreateChannel or an accepted link that kSenderHello added. A kDone without that
      // step is refused.
      allowed = IsCandidate(id, pProxy);
      break;
    default:
      break;
  }
  if (!allowed) {
    PALVO_LOG(3, "CP2PNetController::NotifyP2PHandShake refused code %02d for %s from %s:%d", packet->code,
              id.c_str(), pProxy->GetIP().c_str(), pProxy->GetPort());
    pProxy->CloseConnect();
    return;
  }

  // The sender's side takes the link first, whoever dialled. If the sender dialled: kSenderHello,
  // answered by kAccepted; the sender takes the link and sends kDone, on which the acceptor takes
  // it. If the acceptor dialled: kAcceptorHello; the sender takes the link at once and sends
  // kDone, on which the acceptor takes it.
  switch (packet->code) {
    case p2p::kSenderHello:
      pProxy->m_bSender = false;
      if (current) {
        // The reply depends on what the id uses now. With a peer link the other end is told to
        // drop just this connection (kDiscard); with a relay link, type 0, it is told to give up
        // its peer attempts and connect to the relay as well (kUseRelay).
        send_p2p_initpacket(id, pProxy, currentType != 0 ? p2p::kDiscard : p2p::kUseRelay);
      } else {
        // As a candidate the link passes the check when its kDone arrives, and it keeps
        // FallBackToRelayIfNoneLeft from using the relay meanwhile.
        AddCandidate(id, pProxy);
        send_p2p_initpacket(id, pProxy, p2p::kAccepted);
      }
      break;
    case p2p::kAccepted:
      pProxy->m_bSender = true;
      if (current) {
        if (currentType == 0)
          PALVO_LOG_DETAIL("CP2PNetController::NotifyP2PHandShake------!!!ALERT!!!-----UNEXPECTED CONNECT %p",
                           static_cast<void*>(pProxy));
      } else {
        TakeLink(id, pProxy, true);
      }
      break;
    case p2p::kAcceptorHello:
      pProxy->m_bSender = true;
      if (current) {
        send_p2p_initpacket(id, pProxy, currentType != 0 ? p2p::kDiscard : p2p::kUseRelay);
      } else {
        TakeLink(id, pProxy, true);
      }
      break;
    case p2p::kDone:
      pProxy->m_bSender = false;
      if (current) {
        PALVO_LOG_DETAIL(
            "CP2PNetController::NotifyP2PHandShake------!!!ALERT!!!-----UNEXPECTED CONNECT %p cur proxy=%p",
            static_cast<void*>(pProxy), static_cast<void*>(current));
      } else {
        TakeLink(id, pProxy, false);
      }
      break;
    case p2p::kSenderUp:
    case p2p::kAcceptorUp: {
      const bool sender = packet->code == p2p::kSenderUp;
      if (current) {
        PALVO_LOG_DETAIL(
            "CP2PNetController::NotifyP2PHandShake--%s already have connection to %s:%d current "
            "proxy=%p,close "
            "proxy=%p",
            sender ? "Sender" : "Acceptor", pProxy->GetIP().c_str(), pProxy->GetPort(),
            static_cast<void*>(current), static_cast<void*>(pProxy));
        pProxy->CloseConnect();
        break;
      }
      pProxy->m_bSender = sender;
      PALVO_LOG_DETAIL("CP2PNetController::NotifyP2PHandShake--%s connect OK to %s:%d ",
                       sender ? "Sender" : "Acceptor", pProxy->GetIP().c_str(), pProxy->GetPort());
      send_p2p_initpacket(id, pProxy, sender ? p2p::kSenderHello : p2p::kAcceptorHello);
      break;
    }
    case p2p::kDiscard:
      PALVO_LOG_DETAIL("CP2PNetController::NotifyP2PHandShake-- discard connection,  close  proxy=%p ",
                       static_cast<void*>(pProxy));
      pProxy->CloseConnect();
      break;
    case p2p::kUseRelay: {
      PALVO_LOG_DETAIL("CP2PNetController::NotifyP2PHandShake-- discard connection,  close  proxy=%p ",
                       static_cast<void*>(pProxy));
      pProxy->CloseConnect();
      P2PProxyInfo info;
      // Dials of this side have a record that names the relay; an accepted link has none, and
      // closing it is all there is to do. info is a copy, so it outlives DelProxyInfoOfMedia
      // below.
      if (!GetProxyInfo(pProxy, info)) break;
      PALVO_LOG_DETAIL("CP2PNetController::NotifyP2PHandShake-- connect relay server %s :%d",
                       info.sRelayIP.c_str(), info.nRelayport);
      CloseCandidates(id);
      ClearCandidates(id);
      DelProxyInfoOfMedia(id);
      createMediaChannel(info.sMediaID, info.sRelayIP, info.nRelayport, info.nIOServiceType != IO_SERVICE_UDX,
                         true, info.nIOServiceType);
      break;
    }
    default:
      break;
  }
}

// Makes the link the media channel of the id. Needs the media-map lock, which NotifyP2PHandShake
// holds. kDone is sent before vOnOpenOK runs, and modules send under the same lock, so the peer
// gets kDone ahead of the module's data.
void CP2PNetController::TakeLink(const std::string& sMediaID, CP2PProxy* pProxy, bool bSender) {
  PALVO_LOG_DETAIL("CP2PNetController::NotifyP2PHandShake %s Add Proxy %p", bSender ? "Sender" : "Acceptor",
                   static_cast<void*>(pProxy));
  AddMediaProxy(sMediaID, pProxy);
  if (bSender) send_p2p_initpacket(sMediaID, pProxy, p2p::kDone);
  pProxy->SetEstablished();
  // The link leaves m_Stalls before the waiting ids are decided, or PeerDialInHandshake could
  // choose it again for an id it will not serve.
  Untrack(pProxy);
  ResolveWaitingFallbacks(pProxy, sMediaID);
  vOnOpenOK(sMediaID, pProxy);
  // The link just taken may itself be a candidate (both connectors met in
  // one connection): every attempt but this one goes.
  CloseOtherCandidates(sMediaID, pProxy);
  ClearCandidates(sMediaID);
  // The closes requested above report their ends under the media-map lock, which is still held. By
  // then the records are gone, so these ends do not count as failures that need the relay.
  DelProxyInfoOfMedia(sMediaID);
}

void CP2PNetController::send_p2p_initpacket(const std::string& sMediaID, CP2PProxy* pProxy, int code) {
  const std::string packet = p2p::WriteHandshakePacket(code, sMediaID);
  PALVO_LOG_DETAIL("CP2PNetController::send_p2p_initpacket----%s proxy=%p", packet.c_str(),
                   static_cast<void*>(pProxy));
  pProxy->vSendData(packet.data(), static_cast<int>(packet.size()));
}

// A link is entered once per id, even if its hello comes twice or a dial already added it.
// RemoveCandidate erases a single entry; a second one would keep the count above 0 and hold back
// the relay.
void CP2PNetController::AddCandidate(const std::string& sMediaID, CP2PProxy* pProxy) {
  CMutexProxy hold(m_CandidateMutex);
  auto range = m_mapCandidates.equal_range(sMediaID);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.get() == pProxy) return;
  }
  m_mapCandidates.emplace(sMediaID, CMediaProxyRef(pProxy));
}

void CP2PNetController::RemoveCandidate(const std::string& sMediaID, CP2PProxy* pProxy) {
  CMutexProxy hold(m_CandidateMutex);
  auto range = m_mapCandidates.equal_range(sMediaID);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.get() == pProxy) {
      m_mapCandidates.erase(it);
      return;
    }
  }
}

// Callers hold the media-map lock, under which the code here also makes its changes to this map;
// the candidate lock is not taken.
int CP2PNetController::CountCandidates(const std::string& sMediaID) {
  return static_cast<int>(m_mapCandidates.count(sMediaID));
}

void CP2PNetController::CloseCandidates(const std::string& sMediaID) {
  CloseOtherCandidates(sMediaID, nullptr);
}

// Closes the id's candidates except pProxy; null spares none. The entries stay in the map until
// ClearCandidates. CloseConnect does not wait, so it can be called with the candidate lock held.
void CP2PNetController::CloseOtherCandidates(const std::string& sMediaID, CP2PProxy* pProxy) {
  CMutexProxy hold(m_CandidateMutex);
  auto range = m_mapCandidates.equal_range(sMediaID);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.get() != pProxy) it->second->CloseConnect();
  }
}

void CP2PNetController::ClearCandidates(const std::string& sMediaID) {
  CMutexProxy hold(m_CandidateMutex);
  m_mapCandidates.erase(sMediaID);
}

bool CP2PNetController::IsCandidate(const std::string& sMediaID, CP2PProxy* pProxy) {
  CMutexProxy hold(m_CandidateMutex);
  auto range = m_mapCandidates.equal_range(sMediaID);
  return std::any_of(range.first, range.second,
                     [&](const auto& entry) { return entry.second.get() == pProxy; });
}

// The key is a plain pointer without a reference. The entry has to go before the proxy is deleted,
// or a later link at the same address would pass for a dial of this side.
void CP2PNetController::SetProxyInfo(CP2PProxy* pProxy, const P2PProxyInfo& info) {
  CMutexProxy hold(m_TrackMutex);
  m_mapProxyInfo[pProxy] = info;
}

bool CP2PNetController::GetProxyInfo(CP2PProxy* pProxy, P2PProxyInfo& info) {
  CMutexProxy hold(m_TrackMutex);
  auto it = m_mapProxyInfo.find(pProxy);
  if (it == m_mapProxyInfo.end()) return false;
  info = it->second;
  return true;
}

void CP2PNetController::DelProxyInfo(CP2PProxy* pProxy) {
  CMutexProxy hold(m_TrackMutex);
  m_mapProxyInfo.erase(pProxy);
}

// Drops everything that could still start a relay connection for the id: the records of its dials,
// its fallbacks waiting on a peer's link and its grace period. Called once the id has a link or is
// about to get one from the relay.
void CP2PNetController::DelProxyInfoOfMedia(const std::string& sMediaID) {
  CMutexProxy hold(m_TrackMutex);
  std::erase_if(m_mapProxyInfo, [&](const auto& entry) { return entry.second.sMediaID == sMediaID; });
  std::erase_if(m_mapWaitingFallback, [&](const auto& entry) { return entry.second.sMediaID == sMediaID; });
  m_mapGrace.erase(sMediaID);
}
