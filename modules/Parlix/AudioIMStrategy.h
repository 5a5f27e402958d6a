#pragma once

// CAudioIMStrategy: one-to-one audio calls. One media id per call, the same
// on both sides: the larger user id, '_', the smaller one. It turns the
// GUI's invitations, answers, cancels and closes into data-operation
// envelopes (media type 2), the server's data operations into GUI events
// (20401-20405) and into the audio module's channel, playout and microphone
// messages (161-174), relays the GUI's mute and volume requests that name a
// peer, and follows the peers' presence (103, 105, 106).
//
// The microphone starts only for a call that this client invited to or
// accepted: an open envelope for an invitation still unanswered here (or for
// a call unknown here) is dropped.
//
// Threads: every handler runs on core pool 0 (one worker). m_speakMutex
// guards m_SpeakMap; it is never held while a message is sent.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "MediaStrategySupport.h"
#include "message.pb.h"

class CoreInterface;

namespace parlix::audio {

inline constexpr int kMediaType = 2;  // EMEDIATYPE_AUDIO
// The reason bit of a one-to-one call's playout.
inline constexpr int kCallSpeakerReason = 1;
}  // namespace parlix::audio

class CAudioIMStrategy : public CGlobalController {
 public:
  // Where this client stands in a known call.
  enum class CallState { InvitedByMe, OfferedToMe, AcceptedByMe };

  CAudioIMStrategy();
  ~CAudioIMStrategy() override;

  // Start-up thread, once; UnregisterMessages undoes it.
  void RegisterMessages(CoreInterface* core);
  void UnregisterMessages();

  // Bus handlers, pool 0.
  int InviteAudioChat(const char* szSessionID, std::int64_t nDstUserID);
  int AcceptAudioChat(const char* szSessionID, std::int64_t nUserID);
  int RefuseAudioChat(const char* szSessionID, std::int64_t nUserID);
  int CloseAudioChat(const char* szSessionID, std::int64_t nDstUserID);
  int CancelAudioChat(const char* szSessionID, std::int64_t nDstUserID);
  int MuteSpeaker(std::int64_t nGroupID, std::int64_t nUserID, bool bMute);
  int MuteMic(std::int64_t nGroupID, std::int64_t nUserID, bool bMute);
  int SetOutputVol(std::int64_t nGroupID, std::int64_t nUserID, std::int32_t nVolume);
  int NotifyIMUserStatus(std::int64_t nUserID, std::int32_t nStatus, const char* sServerID, void* subscriber);
  int OnRecvMessage(const QuarvMessage* envelope);

  void onSignalDisConnect() override;

 private:
  void InviteAudioChatResultFromUI(const std::string& sessionId, std::int64_t inviter, bool accept);
  void OnRecvInvite(const QuarvMessage& envelope);
  void OnRecvOpen(const QuarvMessage& envelope);
  void OnRecvClose(const QuarvMessage& envelope);
  // Ends the local side of call mediaId between users a and b.
  void CloseLocalAudio(const std::string& mediaId, std::int64_t a, std::int64_t b);
  // The other party of an envelope, and whether mediaId is the call between
  // it and us; false (logged) when a peer names somebody else's call.
  bool IsOwnCall(const MDataOperMessage& oper, const std::string& mediaId, std::int64_t& other);
  QuarvMessage BuildClose(const std::string& sessionId, std::int64_t peer, const std::string& mediaId);
  void PostEvent(int id, const std::string& sessionId, std::int64_t user);
  // The GUI ends call mediaId: forgets it; false (logged) when it was not open.
  bool DropOpenCall(const std::string& mediaId);
  void Forget(const std::string& mediaId);

  // The invitation waiting for each offline peer; a new one replaces it.
  std::map<std::int64_t, QuarvMessage> m_InviteMap;
  // Pool 0: the state of every call in the media-id set.
  std::map<std::string, CallState> m_callState;
  parlix::media::UnsolicitedAnswers m_unsolicited;

  std::mutex m_speakMutex;
  // peer -> whether the microphone is open towards it.
  std::map<std::int64_t, bool> m_SpeakMap;

  bool m_bRegistered = false;
  Fundara::HandlerTable m_handlers;
};
