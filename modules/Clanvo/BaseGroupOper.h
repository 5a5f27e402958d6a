#pragma once

// CBaseGroupOper: what the crowd (group type 3) and discussion (group type
// 5) objects of the group module share: the twelve group requests, the
// database service's answers, the notifications that peers (109) and the
// server (102) deliver, and one media channel per group (media id: the
// decimal group id) on the group media server of the object's media type.
//
// Channel life cycle. Channels open only inside a login session: the
// session opens with a successful login (onLoginSuccess) and closes at a
// signalling disconnect (onSignalDisConnect), which closes every channel.
// Opening a channel (a group list, a group joined) and re-opening a dropped
// one both check the session under the media-map lock, and the disconnect
// closes the session under that lock before it closes the channels, so no
// reconnect or late answer that races with the disconnect can leave a
// channel open: after a drop the next login's group list opens them again.
// The session keeps its user: every apply and release names it, and a
// re-open is dropped once the login data no longer names it (a disconnect
// clears that data just before the session closes). A channel asked for
// before the media configuration has come opens when it comes.
//
// What a received record may do (records are relayed between clients):
// a peer's forwarded record (109) is acted on only when it is addressed to
// me and sent by the user it names as acting (CClanvo checks); a group
// envelope (102) reports an application only to the crowd creator it names
// and a decision on an application only to its applicant; a channel record
// only about a group whose channel is the connection it came on. A member's
// removal takes effect only when the remover it names is the group's
// creator as this client knows it, or the removed user himself; the others
// are dropped with a rate-limited log line. The creator of each group is
// learnt from the group records that the database service answers and that
// make this user a member (the group list, a creation, an invitation
// accepted, an application accepted or free, a discussion joined): the
// "creatoruserid" of the group texts. Requests this user may not make (a
// removal by someone else than the creator) are not sent.
//
// Threads:
//   pool 0: the requests, OnGroupNotify (109), OnGroupSignal (102), the
//           heartbeat ticks (185, 186) and the CGlobalController hooks;
//   the DB relay's receiving thread: OnDBAnswer (190) and what it calls;
//   the network library's I/O threads: the CMediaController hooks.
// Shared between them: the media map and the session under the media-map
// lock (m_MediaProxyMutex); the login data through CGlobalController's
// getters. 103, 108, 113, 187, 188 and 189 (file requests) are sent
// synchronously on the calling thread; everything else is posted.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "MediaController.h"
#include "mediamessage.pb.h"
#include "util/RateLimitedLog.h"

class CoreInterface;
class CGroupFile;

namespace clanvo {

// The group channel's heartbeat: every 10 ticks, 5 missed periods allowed.
inline constexpr int kHeartBeatPeriod = 10;
inline constexpr int kHeartBeatMisses = 5;
// 21014's error code for a refused join.
inline constexpr int kJoinRefused = 500;

}  // namespace clanvo

class CBaseGroupOper : public CGlobalController, public CMediaController {
 public:
  ~CBaseGroupOper() override;

  // Start-up thread: the 185 and 186 registrations (derived constructors
  // call it last). Shut-down thread: every handler removed, every
  // connection ended; no hook runs afterwards.
  void RegisterHeartBeat();
  virtual void Shutdown();

  virtual int GetGroupType() const = 0;
  virtual int GetMediaType() const = 0;
  virtual const char* GetXmlName() const = 0;
  virtual bool ListsMembersOnCreate() const = 0;

  // Requests (pool 0).
  void CreateGroup(const char* szGroupXml, const char* szUsersXml);
  void DelGroup(std::int64_t nGroupID);
  void InviteJoinGroup(const char* szGroupXml, const char* szUsersXml, const char* szReason);
  void DelGroupUser(std::int64_t nGroupID, std::int64_t nUserID);
  void LeaveGroup(std::int64_t nGroupID);
  void ModifyGroupInfo(std::int64_t nGroupID, const char* szGroupXml);
  void AcceptInviteJoinGroup(std::int64_t nGroupID, std::int64_t nDstUserID);
  void RefuseInviteJoinGroup(std::int64_t nGroupID, std::int64_t nDstUserID, const char* szReason);
  void ApplyJoinGroup(std::int64_t nGroupID, const char* szReason);
  void AcceptApplyJoinGroup(std::int64_t nGroupID, std::int64_t nUserID);
  void SearchGroup(const char* szKeyword, std::int32_t nFromIndex, std::int32_t nCount);
  void RefuseApplyJoinGroup(std::int64_t nGroupID, std::int64_t nUserID, const char* szReason);

  // A database answer of type 4 for this group type (DB relay's thread).
  void OnDBAnswer(const MDBMediaMessage& answer);
  // A checked peer record's operation (pool 0, or the DB relay's thread
  // for an invitation of my own).
  virtual void OnGroupNotify(const MGroupOperMessage& operation) = 0;
  // A group envelope's operation (pool 0).
  virtual void OnGroupSignal(const MGroupOperMessage& operation) = 0;

  // Heartbeat ticks of the object's media type (pool 0).
  int SendHeartBeat(const char* key);
  int OnHeartBeatOverTime(const char* key);

  // Channels (any thread).
  void CreateGroupChannel(const std::vector<std::string>& mediaIds);
  void CreateGroupChannel(std::int64_t nGroupID);
  void OpenChatChannel(std::int64_t nGroupID);
  void CloseGroupChannel(std::int64_t nGroupID);
  // Sends one record on the group's channel; 0 when it has none.
  int SendGroupMediaData(std::int64_t nGroupID, const std::string& bytes);
  bool HasChannel(const std::string& mediaId);

  // CGlobalController hooks (pool 0); onLoginSuccess is CMediaController's too.
  void onLoginSuccess() override;
  void onSignalDisConnect() override;
  // Opens the channels that waited for the media server's address.
  void onGetMediaConfig() override { OpenWaitingChannels(); }

  // CMediaController hooks.
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void vGetReleaseData(const std::string& sMediaID, std::string& out) override;
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;
  void vOnWriteDataOK(CMediaProxy* pProxy, const char* data, int length) override;
  CMediaProxy* CreateMediaProxy(bool bUseFilter) override;

  CGroupFile* GetGroupFile() const { return m_pGroupFile.get(); }
  // The creator of a group as this client knows it; 0 when it does not (any
  // thread).
  std::int64_t CreatorOf(std::int64_t groupId);
  // Tests: whether channels may open now.
  bool SessionOpen();

 protected:
  explicit CBaseGroupOper(CoreInterface* core);

  // Answers that only one group type acts on; nothing by default.
  virtual void OnInviteAnswer(const MDBMediaMessage& answer);
  virtual void OnApplyAnswer(const MDBMediaMessage& answer);
  virtual void OnInviteReplyAnswer(const MDBMediaMessage& answer);
  virtual void OnApplyReplyAnswer(const MDBMediaMessage& answer);
  // A file record received on one of our channels.
  virtual void OnFileNotice(const MGroupTransMessage& record);

  // My record from the IM module: the fields a group record carries.
  MUserBaseMessage GetMyUserBase();
  // The events and relays that answers and notifications share.
  // The group of base joined: 21006 with its text, its creator noted, its
  // channels opened.
  void ReportGroupAdded(const MGroupBaseMessage& base, const std::string& groupXml);
  // Notes the creator a group record names, if it names one.
  void NoteCreator(const MGroupBaseMessage& base);
  void AnnounceMember(std::int64_t groupId, const MUserBaseMessage& user);
  void ForwardToUser(const std::string& record, std::int64_t userId);
  void ReportJoinFailure(std::int64_t groupId);
  void ReportGroupDestroyed(std::int64_t groupId);
  void ReportInviteAccepted(const MGroupOperMessage& operation, bool relay);
  void ReportInviteRefused(const MGroupOperMessage& operation, bool relay);
  void ReportApplyAccepted(const MGroupOperMessage& operation, bool relay);
  void ReportApplyRefused(const MGroupOperMessage& operation, bool relay);
  void ReportInvitation(const MCrowdGroupMessage& crowd, std::int64_t inviter);
  void ReportApplication(const MGroupOperMessage& operation);
  void JoinDiscussion(const MGroupBaseMessage& base);
  void RelayToDatabase(const MGroupOperMessage& operation);
  void SendGroupEnvelope(const MGroupOperMessage& operation, std::int64_t userId);
  // The member-enter branch of a received record, run locally.
  void HandleMemberEnter(int groupType, std::int64_t groupId,
                         const google::protobuf::RepeatedPtrField<MUserBaseMessage>& users);

  void PostParams(int msgId, const std::string& params);
  void PostDBRecord(const MDBMediaMessage& record);
  void InvokeHeartBeat(int msgId);

  CoreInterface* m_core;
  std::unique_ptr<CGroupFile> m_pGroupFile;

 private:
  void OnCreateAnswer(const MDBMediaMessage& answer);
  void OnDestroyAnswer(const MGroupManagerMessage& manager);
  void OnInviteAnswerCommon(const MDBMediaMessage& answer);
  void OnChannelRecord(CMediaProxy* pProxy, const MGroupTransMessage& record);
  // Sends the record on its group's channel (a logged line without one).
  void SendRecord(std::int64_t groupId, const google::protobuf::Message& record);
  void LogDropped(const char* what);
  void OpenWaitingChannels();

  // The user of the login session, 0 outside one; under m_MediaProxyMutex.
  // Channel applies and releases carry it, never the login data of the
  // moment, which a disconnect clears before the session closes.
  std::int64_t m_nSessionUserID = 0;
  // Channels of the session asked for while this object had no address of
  // the group media server: its own copy of the configuration can come
  // after the group lists, which arrive on the DB relay's thread. Under
  // m_MediaProxyMutex.
  std::set<std::string> m_waitingIds;
  std::atomic<bool> m_bStopped{false};
  Fundara::HandlerTable m_heartBeatHandlers;
  std::mutex m_creatorMutex;
  std::map<std::int64_t, std::int64_t> m_creators;  // group id -> creator
  palvo::util::RateLimitedLog m_dropLog{std::chrono::seconds(1)};
};
