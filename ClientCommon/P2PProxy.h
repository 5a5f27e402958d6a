#pragma once

// One direct TCP link between the two peers of a media channel.
//
// A link either connects out to one candidate address of the peer, from the
// module's listening port (Connect), or wraps a connection that the peer
// opened (OnAccepted, called by the acceptor). Until the handshake has
// established it, every data event goes to the controller as a handshake
// packet; afterwards data and write completions go to the controller like
// those of any media link.
//
// An outgoing link runs its connect attempt on a one-worker pool of its own:
// it issues the connect under the controller's listener lock, lets the lock
// go, and waits on the monotonic clock at most the controller's connect wait
// (5 s) for the outcome, so one silent candidate never stalls the others.
// The end of the process (base/ProcessEnd.h) ends the wait at once, as a
// time-out.
//
// Lifetime: reference counted as every media link. The connection holds one
// reference from construction to its end (its last event, or the close of
// this side done; for a connect that is never issued, the end of the
// connect task); the connect task holds one while it runs, and keeps the
// link on the controller's count until it returns (the connection it issued
// may end first); the controller's candidate and handshake records hold one
// each. Every end
// calls CP2PNetController::ForgetLink and then vReleaseConnection, once.
//
// Threads: Connect and CloseConnect from any thread; DoConnect on the link's
// worker; OnIOEvent on the network library's I/O threads. Lock order: the
// listener lock (or the end of the process's lock), then m_ConnectMutex,
// then the controller's media-map lock
// (in dealP2PConnectOK / dealP2PConnectFailure), then m_StateMutex, then
// the media link's m_Mutex.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "MediaProxy.h"
#include "base/ThreadPool.h"

class CP2PNetController;

enum P2PConnectState {
  P2P_STATE_INIT = 0,
  P2P_STATE_CONNECTING = 1,
  P2P_STATE_CONNECTED = 2,
  P2P_STATE_OPEN_FAILED = 3,
  P2P_STATE_CLOSING = 4,
  P2P_STATE_CLOSED = 5,
  P2P_STATE_PEER_CLOSED = 6,
  P2P_STATE_ABANDONED = 7,
  P2P_STATE_TIMEOUT = 8,
};

class CP2PProxy : public CMediaProxy {
 public:
  // The numbered changes of the connect state.
  enum Rule {
    kRuleTaskStarts = 1,
    kRuleOpenOK = 2,
    kRuleAccepted = 3,
    kRuleOpenFailed = 4,
    kRuleClosed = 5,
    kRuleWaitEnded = 6,
    kRuleCloseConnect = 7,
  };
  // The state that rule gives from state; pure, for the table's test.
  static int NextState(int state, int rule);

  explicit CP2PProxy(CP2PNetController* pMediaProxyInterface);
  ~CP2PProxy() override;

  // Any thread (CreateChannel holds the media-map lock). Posts the connect
  // attempt to (ip, port) to the link's worker; false (and the link ended)
  // when the controller shuts down. nLocalPort travels with the task unused.
  bool Connect(int nLocalPort, const std::string& ip, int port);
  // Acceptor, inside the accepted connection's first event: the link owns
  // the connection and its later events. False when the controller takes
  // no more connections (the link holds nothing then).
  bool OnAccepted(IOHandle* handle);
  // Every end of the link: the controller forgets it, vReleaseConnection,
  // and the connection's reference goes (a close of this side runs the
  // first two, Forget, once the library reports the close done). Also for a
  // link whose connection never started.
  void End();

  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override;
  void CloseConnect() override;
  void vSendData(const char* data, int length) override;
  // Any thread: the address is learnt on the link's own threads.
  std::string GetIP() override;
  int GetPort() override;

  int GetConnectState() const { return m_eConnectState; }
  bool IsSender() const { return m_bSender; }
  int GetAddrType() const { return m_nAddrType; }
  void SetAddrType(int type) { m_nAddrType = type; }
  bool IsEstablished() const { return m_bRecvEstablished; }

 private:
  friend class CP2PNetController;

  // The connect task: runs DoConnect, then drops the task's hold on the
  // controller and its reference.
  void ConnectTask(int nLocalPort, std::string ip, int port);
  void DoConnect(int nLocalPort, const std::string& ip, int port);
  // Under m_StateMutex; returns the new state.
  int ApplyRule(int rule);
  // Any thread, the caller holding m_ConnectMutex not: the connect task's
  // wait ends (the end of the process's watch).
  void WakeConnectTask();
  void OnOpenOKEvent(IOHandle* handle);
  void OnDataEvent(int event, const char* data, int length);
  void OnOpenFailedEvent();
  void OnClosedEvent(IOHandle* handle);
  void Forget();
  void EndAfterOwnClose() override;
  // Set by the handshake, once.
  void SetEstablished();

  CP2PNetController* const m_pP2PNetController;
  std::atomic<bool> m_bSender{true};
  std::atomic<bool> m_bRecvEstablished{false};
  std::atomic<bool> m_bSendEstablished{false};
  std::mutex m_StateMutex;  // guards changes of m_eConnectState
  std::atomic<int> m_eConnectState{P2P_STATE_INIT};
  std::mutex m_ConnectMutex;  // the connect task and the open outcome
  std::condition_variable m_ConnectCond;
  bool m_bOutcome = false;               // under m_ConnectMutex
  std::atomic<bool> m_bWakeTask{false};  // CloseConnect cuts the wait short
  // Last: destroyed first, while the rest of the link is whole.
  std::unique_ptr<Fundara::ThreadPool> m_pConnectPool;
};
