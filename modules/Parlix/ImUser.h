#pragma once

// ImUser: the IM module's one controller object (Parlix.so). It owns the
// user's session with the IM side of the server: the GUI's login request
// (10002) or a guest quick login (10003) posts 100 to the signalling module,
// every successful connection result (20012 with 0) sends the login envelope
// with the stored credentials, and the server's answer becomes 20003 for the
// GUI. A logout pushed by the server becomes 20004 with 1.
//
// It also keeps the own presence and profile (10005-10008, 110-113), hands
// the status channels' notices on (vOnRecvNetData) and announces presence
// and video devices once the own channel's apply is written.
//
// The login answer reaches CGlobalController::OnRecvMessageLogin first (it is
// registered earlier on the same one-worker pool), so OnLoginResponse sees
// the login data already stored.
//
// The status channels (media type 8): one per watched user and one for the
// own user, media id = the user id in decimal, opened on the status server
// named by the media configuration (or by the server's data-operation
// answer). Each apply marks the user in ImContacters when it is handed to
// its connection (vGetConnectData), before the server can answer it; a
// closed connection unmarks its users until the reopened channel applies
// again. A heartbeat time-out closes the connections, so the media
// controller's reconnection runs.
//
// The audio, video, file, chat and application-sharing strategies are
// members, registered after the contact list (the web-management controller
// between chat and application sharing); the receive dispatch hands chat
// data operations, and the status channels their offline-file and app-share
// notices, to theirs. Friend groups, friends,
// phone friends, other servers' groups (ImUserFriends.cpp,
// ImUserPhoneFriends.cpp) and the SOAP requests (ImUserWebCalls.cpp) are
// registered by RegisterMessages too.
// The contact list (ImContacters) is a member and registered.
//
// Threads: the bus handlers and the global-controller hooks run on core pool
// 0 (one worker), so the credentials need no lock. The status, its text and
// the own base record are also written from the status channels' network
// threads and are guarded by m_stateMutex. The DB answers (190) are invoked
// on the DB channel's thread: what they share with pool 0 (m_friendBook,
// m_nDefaultFriendGroupID) locks itself or is atomic.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppShareIMStrategy.h"
#include "AudioIMStrategy.h"
#include "BaseController.h"
#include "ChatIMStrategy.h"
#include "FileIMStrategy.h"
#include "FriendBook.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "ImContacters.h"
#include "MediaController.h"
#include "VideoIMStrategy.h"
#include "WebManagementSoapClient.h"
#include "WebManagerController.h"
#include "hubrix/BusArgs.h"
#include "mediamessage.pb.h"
#include "message.pb.h"
#include "xml/Element.h"

namespace parlix {

inline constexpr int kMediaTypeIMStatus = 8;  // EMEDIATYPE_IMSTATUS
inline constexpr int kMediaTypeChat = 6;      // EMEDIATYPE_CHAT
inline constexpr char kHeartBeatKey[] = "EMEDIATYPE_IMSTATUS";
// The status channels' heartbeat: a beat every 10 s, 5 missed beats allowed.
inline constexpr int kStatusHeartBeatPeriod = 10;
inline constexpr int kStatusHeartBeatMisses = 5;

// The requester token that the video module hands back with its device
// report (20501) when the report answers the IM module's own 10501.
inline constexpr int kVideoRequesterToken = 0x494d;
// Post filter of the module's named timers (183).
inline constexpr int kTimerFilter = 2;

// Login result codes for the GUI.
inline constexpr int kLoginOk = 0;
inline constexpr int kLoginWrongAccount = 1;
inline constexpr int kLoginOrgDisabled = 4;

// The GUI's code for a failed login result of the server: never 0.
int LoginFailureCode(int serverResult);
// Whether the server's DBID may serve as a folder name: [A-Za-z0-9_-]{1,64}.
bool IsPlainDbid(const std::string& dbid);
// The user id that a status channel's media id names; false when the text
// is not a whole decimal 64-bit number.
bool ParseUserMediaID(const std::string& mediaId, std::int64_t& userId);

}  // namespace parlix

class ImUser : public BaseController, public CGlobalController, public CMediaController {
 public:
  ImUser();
  ~ImUser() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;

  bool RegisterMessages() override;
  void OnUninitialize() override;

  // Bus handlers, pool 0 (declared at registration), but where said.
  int Login(const char* szUser, const char* szPassword, std::int32_t nOnlineStatus, std::int32_t nUEType,
            const char* szUIID, bool bAnonymous);
  int QuickLogin(const char* szAccount, std::int64_t nUserID, std::int32_t nUEType);
  int OnC2SConnect(std::int32_t nRetValue);
  int OnRecvMessage(const QuarvMessage* envelope);
  // 108, any thread: also sent on the file module's threads (the file
  // strategy's end of a transfer); it only sends under the media-map lock.
  int SendIMMediaData(hubrix::Bytes data);
  // Own presence and profile.
  int ChangeMyStatus(std::int32_t nNewStatus, const char* szStatusDesc);
  // 113, a query sent on the asker's thread: a copy under the state lock
  // into the std::string* of the sender.
  int GetIMUserBaseMessage(void* text);
  int GetUserBaseInfo(std::int64_t nUserID);
  int ModifyBaseInfo(const char* szUserXml);
  int modifyCommentName(std::int64_t nUserID, const char* szNewMemoName);
  int WebManagerOperUser(hubrix::Bytes data);
  int UpdateAvatar(const char* szAvatarName, const char* szAvatarLocation, std::int32_t nSystem);
  int UpdateSMS(std::int64_t nSMSID, std::int32_t nSMSNO);
  // 20501: the video module's device report; the own one goes out on the
  // status channels one second later, on Tickora's timer (183). 183 runs on
  // Tickora's own pool; the waiting reports are shared under
  // m_pendingVideoMutex.
  int onGetVideoMsg(const char* szDevices, std::int32_t requester);
  int OnTimerOverTime(const char* key, void* context);
  int SendHeartBeat(const char* key);
  // 114 and 186 (post filter 8).
  int CreateIMChannel(std::int64_t nUserID);
  int OnHeartBeatOverTime(const char* key);

  // Status channels. The openings by list run on pool 0.
  void CreateMediaChannels(int mediaType, const std::vector<std::string>& ids);
  void CreateMediaChannel(int mediaType, std::int64_t id);
  void OpenStatusChannels(const std::vector<std::string>& mediaIds, const std::string& ip, int port);
  void OpenStatusChannel(const std::string& mediaId, const std::string& ip, int port);
  // A data-operation envelope of media type 8: the server names the address.
  void OnStatusChannelAddress(const QuarvMessage& envelope);

  // The login envelope from the stored request.
  QuarvMessage BuildLoginMessage() const;

  // CGlobalController hooks (pool 0); onLoginSuccess is CMediaController's too.
  void onLoginSuccess() override;
  void onSignalDisConnect() override;

  // CMediaController hooks for the IM status channels (network threads).
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;
  void vOnWriteDataOK(CMediaProxy* pProxy, const char* data, int length) override;

  // A friend description of one user: tells the GUI (20008) and, for the
  // own user, makes it the own base record and asks for the avatar (179).
  void ReportUserBaseInfo(const MFriendDescMessage& desc);
  // Applies the profile attributes that element carries to the own base
  // record and, when sending, to the server and the status channels.
  void OnModifyBaseInfo(const judo::Element& element, bool send);

  // 190: an answer of the DB service (one serialised MDBMediaMessage), on
  // the thread that delivers it. Damaged answers are dropped.
  int OnRecvDBMediaMsg(hubrix::Bytes data);
  // Set by the friend-group list when its first group is "Default"; read
  // on the thread that delivers 190.
  std::int64_t GetDefaultFriendGroupID() const { return m_nDefaultFriendGroupID; }
  // 10014, pool 0.
  int SearchMember(const char* szKeyword, std::int32_t nFromIndex, std::int32_t nCount);

  // Friend groups, friends and phone friends (ImUserFriends.cpp,
  // ImUserPhoneFriends.cpp). Requests on pool 0; the On* answers on the
  // thread that delivers them (pool 0 for envelopes, the DB thread for 190).
  int CreateGroup(std::int32_t nGroupType, const char* szGroupXml, const char* szUsersXml);
  int ModifyGroupInfo(std::int32_t nGroupType, std::int64_t nGroupID, const char* szGroupXml);
  int DelGroup(std::int32_t nGroupType, std::int64_t nGroupID);
  int InviteJoinGroup(std::int32_t nGroupType, const char* szGroupXml, const char* szUsersXml,
                      const char* szReason);
  int MoveUserToGroup(std::int32_t nGroupType, std::int64_t nFromGroupID, std::int64_t nToGroupID,
                      std::int64_t nUserID);
  int AcceptInviteJoinGroup(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nDstUserID);
  int RefuseInviteJoinGroup(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nDstUserID,
                            const char* szReason);
  int DelGroupUser(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nUserID);
  void OnManagerFriends(const QuarvMessage& envelope);
  void OnDBManagerFriends(const MManagerFriendsMessage& record);
  void OnDBManagerGroups(const MManagerGroupMessage& record);
  void AddFriendToGroup(std::int64_t groupId, const MUserBaseMessage& user, const std::string& commentName);
  void NotifyFriendDeleted(std::int64_t userId);
  int CreatePhoneFriend(const char* szPhoneFriendXml);
  int DestroyPhoneFriend(std::int64_t nPhoneFriendUserID);
  int UpdatePhoneFriend(std::int64_t nPhoneFriendUserID, const char* szPhoneFriendXml);
  void OnPhoneFriendCreated(const MPhoneMessage& phone);
  // A GROUPOPER answer about another server's public groups (21701).
  void OnServerGroupInfo(const MDBMediaMessage& answer);
  // The web-management SOAP calls (ImUserWebCalls.cpp), pool 0.
  int CreateValidateCode(const char* szPhoneNumber);
  int RegisterPhoneUser(const char* szPhoneNumber, std::int32_t nValidateCode);
  int UpdatePhoneUserPwd(const char* szOldPassword, const char* szNewPassword);

  // The contact list; the status channels report their applies to it.
  ImContacters& GetContacters() { return m_contacters; }
  // The one-to-one media strategies.
  CAudioIMStrategy& GetAudioStrategy() { return m_audio; }
  CVideoIMStrategy& GetVideoStrategy() { return m_video; }
  CFileIMStrategy& GetFileStrategy() { return m_file; }
  CChatIMStrategy& GetChatStrategy() { return m_chat; }
  CAppShareIMStrategy& GetAppShareStrategy() { return m_appShare; }
  // The web-management notices' controller (its own channels of media type 20).
  CWebManagerController& GetWebManager() { return m_webManager; }

  // Copies under the state lock.
  int GetOnlineStatus() const;
  MUserBaseMessage GetOwnBaseRecord() const;

 private:
  void OnLoginResponse(const QuarvMessage& envelope);
  void OnServerLogout();
  // Announces the status and its text once more, as the user last set them:
  // after the own channel reconnects, or when the server thinks we are gone.
  void AnnounceMyStatusAgain();
  // Sends the status to the server and reports it to the GUI.
  void SendMyStatus(std::int32_t status, const std::string& text);
  // A profile notice from a status channel.
  void OnRecvUserBaseInfo(const MIMTransMessage& message);
  void SendIMMessage(const MIMTransMessage& message);
  void PostDBMediaRequest(const std::string& bytes);
  // The group and member lists of the DB answers.
  void OnGetGroup(int groupType, const MGetGroupMessage& get);
  void OnGetGroupList(int groupType, const MGetGroupListMessage& list);
  void ReportGroupList(int groupType, const std::string& text);
  // One member request per group of the tree, parents first.
  void RequestPubGroupMembers(std::int64_t orgId, const MGroupMessage& group);
  void RequestFriendGroupMembers(const MGroupMessage& group);
  void RequestCrowdMembers(std::int64_t groupId);
  void RequestDiscussionMembers(std::int64_t groupId);
  void OnGetGroupMember(const MGetGroupMemberMessage& members);
  void OnSearchMemberResult(const MSearchMemberMessage& result);
  void InviteFriend(std::int64_t groupId, const std::string& inviteeText, const std::string& reason,
                    const std::string& commentName);
  void AddFridensResult(std::int64_t groupId, bool result, std::int64_t inviterId, const char* reason,
                        const std::string& commentName);
  void NotifyInviteRefused(std::int64_t userId, const std::string& reason);
  void ReportGroupOperationFailed(const parlix::FriendBook::GroupRequest& request);
  // The signalling server's address and the SOAP port from the configuration.
  std::string QueryConfigValue(const char* key);
  parlix::soap::WebManagementSoapClient& SoapClient();
  void PostBaseInfo(std::int64_t userId, const std::string& text);
  void PostLoginResult(std::int64_t userId, std::int64_t serverTime, const std::string& dbid, int result);

  // The last login request. The password lives only here, for re-logins
  // after a reconnection; it is never logged or posted but in the envelope.
  std::string m_sAccount;
  std::string m_sPassword;
  bool m_bAnonymous = false;
  // A guest login succeeded and its connection is up (set and cleared by
  // the login and disconnection hooks, read by quick logins).
  std::atomic<bool> m_bGuestSession{false};

  mutable std::mutex m_stateMutex;
  std::int32_t m_nOnlineStatus = 0;
  std::string m_sStatusDesc;
  MUserBaseMessage m_ownBaseRecord;

  ImContacters m_contacters;
  CAudioIMStrategy m_audio;
  CVideoIMStrategy m_video;
  CFileIMStrategy m_file;
  CChatIMStrategy m_chat;
  CAppShareIMStrategy m_appShare;
  CWebManagerController m_webManager{
      [this](int mediaType, std::int64_t id) { CreateMediaChannel(mediaType, id); }};
  // Set by the friend-group list when its first group is "Default".
  std::atomic<std::int64_t> m_nDefaultFriendGroupID{0};
  // Invitations and friend-group requests in flight.
  parlix::FriendBook m_friendBook;
  // The port m_pSoapProxy was made for (configuration may override 5555).
  std::uint16_t m_nSoapPort = parlix::soap::kDefaultPort;
  // Built by RegisterMessages, gone at OnUninitialize; used by the three
  // SOAP requests (10015-10017) on pool 0 only.
  std::unique_ptr<parlix::soap::WebManagementSoapClient> m_pSoapProxy;

  // Device reports waiting for their one-second timer, by timer key:
  // written on pool 0, taken on Tickora's pool.
  std::mutex m_pendingVideoMutex;
  std::map<std::string, std::string> m_mapPendingVideo;
  std::uint64_t m_nVideoTimerSeq = 0;  // pool 0

  bool m_bRegistered = false;
  Fundara::HandlerTable m_handlers;
};
