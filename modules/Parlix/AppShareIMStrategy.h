#pragma once

// CAppShareIMStrategy: one-to-one screen sharing for the GUI (10901-10909).
// The inviter names the host (itself, to show its screen, or the invitee, to
// see the invitee's). Invitation, answer, cancellation and end travel through
// the server as data operations of media type 4 (101 out, 102 in); the host's
// screen-capture notice and the control requests travel on the IM status
// channel (108). The host drives the video module's screen capture (140, 139,
// 142); the viewer watches the capture device through the video strategy
// (session "AppShare"), reached through a hook that ImUser sets.
//
// A session is kept from the invitation (sent or received) until it is
// refused, cancelled, closed, or its peer goes offline; the signalling loss
// forgets every session without a message. One capture id per strategy: one
// running share at a time.
//
// Consent: the local screen is captured only for a session that the local
// user agreed to as host, by inviting with itself as host or by accepting;
// the capture starts on an answer only when that answer comes from the peer
// of the kept invitation. HoldsAcceptedShareDevice answers the video
// strategy's question before it lets a peer watch a device without asking
// the GUI. Status-channel notices and closes count only when they come from
// the peer of a kept session with the same session id.
//
// Threads: the handlers run on core pool 0; OnRecvIMAppShare runs on the
// status channel's network thread, HoldsAcceptedShareDevice on the caller's.
// m_mutex guards the sessions and the capture id and is never held while a
// message is sent, posted or the video hook runs. The view that a capture
// notice asks for is started on pool 0 (message kViewScreen to this strategy).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "MediaStrategySupport.h"
#include "VideoIMStrategy.h"
#include "mediamessage.pb.h"
#include "message.pb.h"

class CoreInterface;

namespace parlix::appshare {

inline constexpr int kMediaType = 4;  // EMEDIATYPE_APPSHARE
inline constexpr char kVideoSession[] = "AppShare";
inline constexpr char kHostKey[] = "sharehost";
inline constexpr char kWindowKey[] = "nid";
// The capture id buffer: at most 255 characters and the terminating zero.
inline constexpr int kScreenCapIDSize = 256;
}  // namespace parlix::appshare

class CAppShareIMStrategy : public CGlobalController, public parlix::IAppShareConsent {
 public:
  // open true: view (video invitation), false: stop viewing (video close);
  // always with the session "AppShare" and the local camera left out.
  using VideoHook =
      std::function<void(bool open, std::int64_t host, const std::string& deviceId, std::int32_t customData)>;

  CAppShareIMStrategy();
  ~CAppShareIMStrategy() override;

  // Start-up thread, once; UnregisterMessages undoes it.
  void RegisterMessages(CoreInterface* core);
  void UnregisterMessages();
  // Before RegisterMessages; without one the viewer shows nothing.
  void SetVideoHook(VideoHook hook) { m_videoHook = std::move(hook); }

  // Bus handlers, pool 0.
  int InviteAppShare(const char* szSessionID, std::int64_t nDstUserID, std::int64_t nHostUserID,
                     std::int32_t nCustomData);
  int AcceptAppShare(const char* szSessionID, std::int32_t nCustomData);
  int RefuseAppShare(const char* szSessionID);
  int CancelAppShare(const char* szSessionID);
  int CloseAppShare(const char* szSessionID);
  int ApplySharvex(const char* szSessionID);
  int ReleaseSharvex(const char* szSessionID);
  int AcceptSharvex(const char* szSessionID);
  int RefuseSharvex(const char* szSessionID);
  int NotifyIMUserStatus(std::int64_t nUserID, std::int32_t nStatus, const char* sServerID, void* subscriber);
  int OnRecvMessage(const QuarvMessage* envelope);
  int OnViewScreen(const char* szSessionID);

  // Status channel's network thread: an IM message of type 10.
  void OnRecvIMAppShare(const MIMTransMessage& message);

  // Any thread (IAppShareConsent).
  bool HoldsAcceptedShareDevice(std::int64_t peer, const std::string& deviceId) override;

  // Pool 0, after the login data was cleared.
  void onSignalDisConnect() override;

  // Readers of an app-share envelope.
  static std::int64_t GetShareHostUserID(const QuarvMessage& envelope);
  std::int64_t GetPeerUserID(const QuarvMessage& envelope) const;
  static std::int64_t GetViewerUserID(const QuarvMessage& envelope);
  static std::int32_t GetCustomData(const QuarvMessage& envelope);

  // Copies under the lock; for tests.
  std::string GetScreenCapID() const;
  bool HoldsSession(const std::string& sessionId) const;

 private:
  struct Session {
    QuarvMessage envelope;
    bool accepted = false;  // both sides agreed
    bool waiting = false;   // our invitation, not sent: the invitee was offline
  };

  void InviteAppShareResult(bool accept, const std::string& sessionId, std::int32_t customData);
  void OnRecvInvite(const QuarvMessage& envelope);
  void OnRecvClose(const QuarvMessage& envelope);
  // Ends a kept session as a close from the peer does: capture or view
  // stopped, 20904, forgotten.
  void EndSession(const std::string& sessionId, const QuarvMessage& kept);
  void StartScreenCapture(const std::string& sessionId, std::int64_t viewer);
  void StopScreenCapture();
  void StopViewing(std::int64_t host, std::int32_t customData);
  void SendControl(const char* request, const std::string& sessionId, int operType, int status, bool toHost);
  void SendIMData(const std::string& bytes);
  void Subscribe(std::int64_t userId, bool on);
  void PostSession(int eventId, const std::string& sessionId);
  void PostEnvelope(const QuarvMessage& envelope);
  // A copy of the kept envelope; false when the session is not kept.
  bool CopySession(const std::string& sessionId, Session& out) const;

  mutable std::mutex m_mutex;
  std::map<std::string, Session> m_sessions;  // by session id, in byte order
  parlix::media::UnsolicitedAnswers m_unsolicited;
  std::string m_szScreenCapID;  // at most 255 characters
  // m_szScreenCapID is this client's own capture, not a host's notice: only
  // then may a peer watch it without the GUI.
  bool m_bOwnCapture = false;
  VideoHook m_videoHook;
  bool m_bRegistered = false;
  Fundara::HandlerTable m_handlers;
};
