#pragma once

// CVideoIMStrategy: one-to-one video chats. It turns the GUI's invitations,
// answers and closes into data-operation envelopes (media type 1), turns the
// server's data operations into GUI events (20503-20507) and drives the video
// module's channels (122, 124-127, 130, 132-134), and follows the peers'
// presence (103, 105, 106).
//
// Media id of a stream: "<owner id>:<device>#<receiver id>". A session's
// media ids are all keys of m_OpenMediaMap, each mapping to every (session,
// media id) pair of the session; on the inviter's side the peer's decimal id
// is a key too when the peer sends no stream.
//
// Consent: the local camera (or screen) is only ever started for a session
// that this client agreed to, either by inviting with that stream or by an
// acceptance. An invitation that asks to be accepted without the GUI ("nid"
// not 0) is accepted silently only when the application-sharing side holds
// an accepted share with the inviter whose own screen-capture device is the
// one asked for; every other invitation goes to the GUI.
//
// Threads: every handler runs on core pool 0 (one worker), so the tables
// need no lock. The application-sharing strategy calls InviteVideoChat and
// CloseVideoChat from its own pool-0 handlers.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "MediaStrategySupport.h"
#include "message.pb.h"

class CoreInterface;

namespace parlix {

// The question the video strategy asks before it accepts an invitation
// without the GUI.
class IAppShareConsent {
 public:
  virtual ~IAppShareConsent() = default;
  // Whether this client holds an accepted application share with peer in
  // which deviceId is this client's own screen-capture device.
  virtual bool HoldsAcceptedShareDevice(std::int64_t peer, const std::string& deviceId) = 0;
};

// Constants of the video strategy.
namespace video {

inline constexpr int kMediaType = 1;  // EMEDIATYPE_VIDEO
// The video module writes a media id into a buffer of this size.
inline constexpr int kMediaIDBufferSize = 1024;
}  // namespace video

}  // namespace parlix

class CVideoIMStrategy : public CGlobalController {
 public:
  CVideoIMStrategy();
  ~CVideoIMStrategy() override;

  // Start-up thread, once; UnregisterMessages undoes it.
  void RegisterMessages(CoreInterface* core);
  void UnregisterMessages();
  // Borrowed; null (the default) answers every question with no.
  void SetAppShareConsent(parlix::IAppShareConsent* consent) { m_pConsent = consent; }

  // Pool 0. The direct operations: with withLocalCamera false the local
  // default device is left out; windowId goes out as "nid".
  void InviteVideoChat(const std::string& sessionId, std::int64_t peer, const std::string& deviceId,
                       bool withLocalCamera, std::int32_t windowId);
  void CloseVideoChat(const std::string& sessionId, std::int64_t peer, const std::string& deviceId,
                      bool withLocalCamera, std::int32_t windowId);

  // Bus handlers, pool 0.
  int OnInviteVideoChat(const char* szSessionID, std::int64_t nUserID, const char* szDeviceID);
  int OnAcceptVideoChat(const char* szSessionID, std::int64_t nUserID, const char* szDeviceID);
  int OnRefuseVideoChat(const char* szSessionID, std::int64_t nUserID, const char* szDeviceID);
  int OnCloseVideoChat(const char* szSessionID, std::int64_t nUserID, const char* szDeviceID);
  int OpenVideoDevice(std::int32_t nGroupType, std::int64_t nGroupID, std::int32_t nVideoType,
                      std::int64_t nUserID, const char* szDeviceID, std::int32_t nCustomData);
  int CloseVideoDevice(std::int32_t nGroupType, std::int64_t nGroupID, std::int32_t nVideoType,
                       std::int64_t nUserID, const char* szDeviceID, std::int32_t nCustomData);
  int NotifyIMUserStatus(std::int64_t nUserID, std::int32_t nStatus, const char* sServerID, void* subscriber);
  int OnRecvMessage(const QuarvMessage* envelope);

  void onLoginSuccess() override;
  void onSignalDisConnect() override;

 private:
  using MediaPairs = std::vector<std::pair<std::string, std::string>>;  // (session id, media id)

  void InviteVideoChatResult(const std::string& sessionId, std::int64_t inviter, const std::string& deviceId,
                             bool accept);
  void OnRecvInvite(const QuarvMessage& envelope);
  void OnRecvOpen(const QuarvMessage& envelope);
  void OnRecvClose(const QuarvMessage& envelope);
  // 20507 for the end of the sessions with user, who went offline.
  void EndSessionsWith(std::int64_t user);

  std::string DefaultDevice();
  std::string P2PMediaID(const std::string& deviceId, std::int64_t receiver);
  void Send(int id, const std::string& mediaId);
  void PostEvent(int id, const std::string& sessionId, std::int64_t user, const std::string& text);
  // Whether this client agreed to send its own stream mediaId to peer.
  bool AgreedToSend(std::int64_t peer, const std::string& sessionId, const std::string& mediaId) const;
  // Records that this client agreed to the session with peer, with the own
  // streams among mediaIds.
  void Agree(std::int64_t peer, const std::string& sessionId, const std::vector<std::string>& mediaIds);

  // The invitation waiting for each offline peer; one per peer.
  std::map<std::int64_t, QuarvMessage> m_InviteMap;
  // key -> (session id, media id) pairs of the session; see above.
  std::map<std::string, MediaPairs> m_OpenMediaMap;
  // The sessions this client agreed to, by its own invitation or by an
  // acceptance, keyed by (peer, session id), with the own media ids agreed
  // to. An open envelope for any other session is dropped, and only these
  // own streams are ever started.
  std::map<std::pair<std::int64_t, std::string>, std::set<std::string>> m_agreed;
  // The sessions of our invitations not answered yet: (invited peer, session id).
  std::set<std::pair<std::int64_t, std::string>> m_invited;
  parlix::media::UnsolicitedAnswers m_unsolicited;
  // The local user before the connection dropped (for the signalling-lost hook).
  std::int64_t m_nLastUserID = 0;

  parlix::IAppShareConsent* m_pConsent = nullptr;
  bool m_bRegistered = false;
  Fundara::HandlerTable m_handlers;
};
