#pragma once

// CWebManagerController: the IM module's receiver of the web-management
// server's notices (organisation tree, users, rights, SMS account, servers,
// announcements). It keeps one channel of media type 20 per routing name that
// concerns the local user (the user, "0", every public group, every known
// user, "<group>_ANNOUNCEMENT" of the own departments, server domains), keeps
// them alive with Tickora's heartbeat and turns each notice into GUI events
// and requests to other parts of the system.
//
// Notices come from outside: a message that does not parse is dropped whole,
// and a notice acts only on the fields it carries (an absent operation type,
// sub-message or id is never read as its default, so an empty message cannot
// force a logout).
//
// Announcements with a delay wait in m_AnnouncementMap for Tickora's named
// timer (181/183, filter 20, key = the announcement id in decimal). A delay
// longer than one timer step is run as a chain of steps, so delays of two
// days and more are still shown when due. The timer's context is the arming
// generation (no heap object), so a stale expiry finds nothing.
//
// The names opened through OpenChannelsForIDs are remembered so that each is
// opened once per signalling session; the list is emptied when the signalling
// connection drops, so the names open again after the next login. Names
// handed over between the drop and the next login are dropped.
//
// Threads: the connection hooks and the notices run on the network library's
// threads, 190 and the IM module's hand-offs from its DB answers on the DB
// channel's thread, 185/186 and the session hooks on core pool 0, 183 on
// Tickora's pool. m_announcementMutex guards m_AnnouncementMap and
// m_nTimerGeneration; m_pathMutex guards m_GroupPathMap and m_OpenedIDs. No
// lock of this class is held while it posts, sends or opens a channel of the
// IM module. The media-map lock may be held when m_pathMutex is
// taken, never the other way round.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "MediaController.h"
#include "hubrix/BusArgs.h"
#include "mediamessage.pb.h"

namespace parlix::webmgr {

inline constexpr int kMediaType = 20;  // EMEDIATYPE_WEBMANAGER
inline constexpr char kHeartBeatKey[] = "EMEDIATYPE_WEBMANAGER";
inline constexpr int kHeartBeatPeriod = 10;
inline constexpr int kHeartBeatMisses = 5;
// The longest period handed to the timer module at once; a longer delay runs
// as a chain of such steps. Below the timer module's own limit (30 days).
inline constexpr std::int32_t kLongestTimerStep = 172799;

// Logout reasons of 20004.
inline constexpr int kLogoutPasswordChanged = 2;
inline constexpr int kLogoutRelogin = 3;
inline constexpr int kLogoutOrgDeleted = 4;
inline constexpr int kLogoutOrgDisabled = 5;

inline constexpr int kPubGroupType = 1;  // EGROUPTYPE_PUBGROUP
// The IM module's channels that the controller has opened.
inline constexpr int kStatusChannelType = 8;  // EMEDIATYPE_IMSTATUS
inline constexpr int kChatChannelType = 6;    // EMEDIATYPE_CHAT

}  // namespace parlix::webmgr

class CWebManagerController : public CGlobalController, public CMediaController {
 public:
  // Opens a channel of the IM module (ImUser::CreateMediaChannel): 8 a
  // user's status channel, 6 a public group's chat channel. Any thread.
  using ChannelOpener = std::function<void(int mediaType, std::int64_t id)>;

  explicit CWebManagerController(ChannelOpener openChannel);
  ~CWebManagerController() override;

  // Start-up thread (ImUser::RegisterMessages), once.
  void RegisterMessages(CoreInterface* core);
  // Shut-down thread: handlers off, every connection closed and ended.
  void UnregisterMessages();

  // Bus handlers.
  int SendHeartBeat(const char* key);                  // 185, pool 0
  int OnHeartBeatOverTime(const char* key);            // 186, pool 0
  int NotifyOverTime(const char* key, void* context);  // 183, Tickora's pool
  int OnRecvDBMediaMsg(hubrix::Bytes data);            // 190, DB channel thread

  // Hand-offs from the IM module. Any thread.
  void OnPublicGroupList(const MGetGroupListMessage& list);
  void OpenChannelsForIDs(const std::vector<std::int64_t>& ids);
  void OpenChannelForID(std::int64_t id);
  void OpenChannels(const std::vector<std::string>& mediaIds);
  void OnSelfInPublicGroup(std::int64_t groupId);

  // CGlobalController hooks, pool 0.
  void onLoginSuccess() override;
  void onSignalDisConnect() override;

  // CMediaController hooks, network threads.
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void vGetReleaseData(const std::string& sMediaID, std::string& out) override;
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;

  // Copies under the locks, for the IM module's tests and log lines.
  std::vector<std::int64_t> GetGroupPath(std::int64_t groupId) const;
  bool IsOpenedID(std::int64_t id) const;
  std::size_t CountPendingAnnouncements() const;

 private:
  struct PendingAnnouncement {
    MAnnouncementMessage message;
    std::int64_t remaining = 0;     // seconds still to wait after the running step
    std::uintptr_t generation = 0;  // the running step's timer context
  };

  void OnNotice(const MWebManagerTransMessage& message);
  void OnOrgNotice(const MOrgMessage& org);
  void OnUserNotice(const MUserOperMessage& oper);
  void OnServerNotice(const MServerOperMessage& oper);

  void OnOrgDeleted(const MGroupMessage& group);
  void OnOrgGroupModified(const MGroupMessage& group);
  void OnOrgGroupAdded(const MOrgAddGroupMessage& add);
  void OnOrgGroupDeleted(const MOrgDelGroupMessage& del);
  void OnOrgUsersAdded(const MOrgAddUserMessage& add);
  void OnOrgUsersDeleted(const MOrgDelUserMessage& del);
  void RemovePublicGroup(std::int64_t groupId, bool moveToRoot);
  void RequestPublicGroupList();

  void OnAnnouncement(const MAnnouncementMessage& announcement);
  void ShowAnnouncement(const MAnnouncementMessage& announcement);
  void StartTimer(const std::string& key, std::int32_t seconds, std::uintptr_t generation);
  void StopTimer(const std::string& key);
  // Empties m_AnnouncementMap and stops the timers of what it held.
  void DropAnnouncements();

  void CloseChannel(const std::string& mediaId);
  void CloseAnnouncementChannel(std::int64_t groupId);
  void CloseChannelsOfGroup(const MGroupMessage& group);
  // Caller holds m_pathMutex.
  void BuildGroupPathsLocked(const MGroupMessage& group, std::vector<std::int64_t> path);

  void PostEvent(int id, const std::string& params);
  void InvokeHeartBeat(int id);
  void PostDBMediaRequest(const std::string& bytes);

  const ChannelOpener m_openChannel;

  mutable std::mutex m_announcementMutex;
  std::map<std::int64_t, PendingAnnouncement> m_AnnouncementMap;
  std::uintptr_t m_nTimerGeneration = 0;

  mutable std::mutex m_pathMutex;
  std::map<std::int64_t, std::vector<std::int64_t>> m_GroupPathMap;
  // A set: a login opens one channel per member of every group.
  std::unordered_set<std::int64_t> m_OpenedIDs;

  bool m_bRegistered = false;
  Fundara::HandlerTable m_handlers;
  // Set once by UnregisterMessages; read and set under m_MediaProxyMutex.
  bool m_bClosing = false;
};
