#pragma once

// Babbro: the chat module. It owns the chat channels, one media id each (a
// one-to-one conversation "a_b", a crowd, a discussion or a conference by
// its decimal id), carried over shared connections to the chat server
// (media type 6). The IM and conference modules open a channel with 157,
// send with 159 and close with 158; Babbro keeps every sent message pending
// until the peer's receipt comes back (20603 with 0) or the third one-second
// sweep after it was queued has passed (20603 with 600), delivers what it
// receives (20601, or the picture and voice path of 20602), holds live
// messages of a registered user back until the server's offline messages
// ended, and keeps the connections alive with one chat heartbeat.
//
//   10602 SendBinaryMessage       153 OnBinaryMsgFileTransFinish
//   21108 OnBinaryMsgFileTransError   157 createMediaChannel
//   158 CloseChatChannel          159 vSendMediaData
//   160 vOnRecvOffLineMessage     185/186/183 (filter 6) heartbeat and sweep
//   10603 MonitorRecv
//
// Received records are checked before anything is delivered (ChatRules.h):
// the media id must be one of our channels on the connection it came on and
// fit the users or the group, the data at most 1 MiB, a group message from
// another member; a record that fails is dropped without a receipt. What is
// held before the offline end stays under 10,000 records and 64 MiB: beyond
// either, the oldest held are delivered early. Repeats of a delivered
// message are acknowledged again but not delivered twice. No chat content
// reaches a log line: lengths and sequence ids do.
//
// The sweep is a one-tick timer (181, filter 6) under a key of our own that
// every expiry (183) re-arms; every 183 addressed to this object ages the
// pending messages, a watch's expiry also reports that watch.
//
// Threads: the handlers on core pool 0, but 183 on Tickora's pool (20605 is
// sent from there) and 157, which the IM module sends on its own thread; the
// connection hooks on the network library's I/O threads; reCreateMediaChannel
// also on the media runtime's worker. Login data through CGlobalController's
// getters (any thread).
// Locks (each a std::mutex): P m_pendingMutex (pending table), H m_heldMutex
// (held queue, offline-end state, recent messages), M m_monitorMutex,
// B m_binaryMutex, C m_channelMutex (the channels asked for). Orders where
// two are held: the media-map lock, then P; H, then B; H, then M; C is
// never held with another. Nothing waits on a GUI answer under a lock.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BaseController.h"
#include "ChatRules.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "MediaController.h"
#include "hubrix/BusArgs.h"
#include "util/RateLimitedLog.h"

class CBabbro : public BaseController, public CGlobalController, public CMediaController {
 public:
  // One sent message waiting for its receipt.
  struct PendingChatMessage {
    int groupType = 0;
    int dataType = 0;
    std::int64_t groupId = 0;
    std::int64_t fromId = 0;
    std::int64_t toId = 0;
    std::string seqId;
    std::string data;
    int age = 1;
  };
  // A picture or voice message being sent or received.
  struct BinaryMessageEntry {
    int groupType = 0;
    int binaryType = 0;
    std::int64_t groupId = 0;
    std::int64_t fromId = 0;
    std::int64_t toId = 0;
    std::string fileName;  // the local file to send; empty for a received one
    std::int64_t time = 0;
  };

  CBabbro();
  ~CBabbro() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;
  bool RegisterMessages() override;
  // Shut-down thread: handlers removed, every channel closed for good.
  void OnUninitialize() override;

  // Bus handlers (pool 0 unless said otherwise).
  int SendBinaryMessage(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nToUserID,
                        std::int32_t nBinaryType, const char* szBinaryID, const char* szFileName);
  int OnBinaryMsgFileTransFinish(const char* szFileID, const char* szFileName, std::int64_t nSize,
                                 std::int32_t nDirection, const char* szUrl, std::int32_t nFileType,
                                 void* context);
  int OnBinaryMsgFileTransError(const char* szFileID, std::int32_t nError, std::int32_t nDirection);
  // 157: any thread (the IM module sends it, the conference module posts it).
  int OpenChatChannel(const char* szMediaID, const char* szIP, std::int32_t nPort);
  int CloseChatChannel(const char* szMediaID);
  int vSendMediaData(std::int32_t nGroupType, std::int64_t nGroupID, std::int32_t nDataType,
                     const char* szMediaID, std::int64_t nSrcUserID, std::int64_t nDstUserID,
                     const char* szSeqID, hubrix::Bytes data);
  int vOnRecvOffLineMessage(hubrix::Bytes data);
  int SendHeartBeat(const char* key);
  int OnHeartBeatOverTime(const char* key);
  // Tickora's pool.
  int NotifyOverTime(const char* key, void* owner);
  int MonitorRecv(std::int32_t nBinaryType, const char* szBinaryID);

  // CGlobalController hooks (pool 0); onLoginSuccess is CMediaController's too.
  void onLoginSuccess() override;
  void onSignalDisConnect() override;

  // CMediaController hooks (I/O threads).
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void vGetReleaseData(const std::string& sMediaID, std::string& out) override;
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;
  CMediaProxy* CreateMediaProxy(bool bUseFilter) override;

  // Tests, before any record arrives: a smaller bound of the held bytes.
  void SetHeldByteBound(std::size_t bytes) { m_heldByteBound = bytes; }
  // Tests: the sweep timer's key and the sizes of the tables.
  const std::string& SweepKey() const { return m_sweepKey; }
  std::size_t PendingCount();
  std::size_t HeldCount();
  std::size_t BinaryCount();
  std::size_t MonitorCount();

 private:
  // Maps the media id to a connection (a shared one to the same server, or a
  // new one) and sends its pending messages when that one is up already.
  void JoinChannel(const std::string& mediaId, const std::string& ip, int port);
  // Queues one message (or restarts the age of its repeat) and sends it
  // when its channel is up.
  void QueueAndSend(const std::string& mediaId, PendingChatMessage message);
  // Media-map lock held: every pending message of the media id on proxy.
  void SendPendingList(const std::string& mediaId, CMediaProxy* proxy);
  std::string BuildDataMessage(const std::string& mediaId, const PendingChatMessage& message);
  // The receipt of a sent message (any thread).
  void OnReceipt(const MChatTransMessage& receipt);
  // A data message from a channel (live) or from the database (offline).
  void OnDataMessage(const MChatTransMessage& record, bool live);
  // H held: to the GUI or the binary path.
  void DeliverChatMessage(const MChatTransMessage& record);
  void vOnRecvBinaryMsg(const MChatTransMessage& record);
  // M not held: ends the watch of a binary id (arrived) or reports its time-out.
  void FinishMonitor(int binaryType, const std::string& id, bool arrived);
  // H held: everything held, in arrival order; the oldest one.
  void ReleaseHeldLocked();
  void DeliverOldestHeldLocked();
  // 187 when no chat connection is up any more (but except, which is closing).
  void StopHeartBeatIfIdle(CMediaProxy* except);
  void InvokeHeartBeat(int msgId);
  void StartSweep();
  void PostSendResult(const PendingChatMessage& message, int result);
  // Takes the binary id's entry out of the table (lock B).
  std::optional<BinaryMessageEntry> TakeBinary(const std::string& id);
  void PostBinaryResult(const BinaryMessageEntry& entry, const std::string& id, int result);
  void LogDropped(const char* what, const MChatTransMessage& record);
  bool WantsChannel(const std::string& mediaId);

  std::atomic<bool> m_bStopped{false};
  // The sweep timer's key: ours, so that a late expiry of a stopped watch
  // can never start a second sweep.
  const std::string m_sweepKey;

  std::mutex m_channelMutex;  // C
  // The channels asked for and not closed since: media id -> server address.
  std::map<std::string, std::pair<std::string, int>> m_channels;

  std::mutex m_pendingMutex;  // P
  std::map<std::string, std::vector<PendingChatMessage>> m_pending;

  std::mutex m_heldMutex;  // H
  std::deque<MChatTransMessage> m_held;
  std::size_t m_heldBytes = 0;  // the serialized size of what m_held holds
  std::size_t m_heldByteBound = babbro::kMaxHeldBytes;
  bool m_bOffLineEnd = false;
  // Sweeps since the first message of m_held was held.
  int m_heldSweeps = 0;
  babbro::RecentMessages m_recent;

  // A watched binary id (its 180-tick timer runs), or the mark of one that
  // arrived before anybody watched it.
  struct Monitor {
    int binaryType = 0;
    bool watching = false;
  };
  std::mutex m_monitorMutex;                  // M
  std::map<std::string, Monitor> m_monitors;  // by binary id

  std::mutex m_binaryMutex;  // B
  std::map<std::string, BinaryMessageEntry> m_binaries;

  palvo::util::RateLimitedLog m_droppedLog{std::chrono::seconds(1)};
  Fundara::HandlerTable m_handlers;
};
