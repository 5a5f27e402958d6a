/*
 * Carries one-to-one audio calls between GUI requests, the server's data operations and the local
 * audio messages. A media id built from the two user ids ties together the open id, the kept
 * envelope and the call state of one call. An invitation records that state and is sent, or waits
 * until the invitee comes online; the answer travels back as another invite operation, and the
 * server's open then starts channel, speaker and microphone. A close, a cancellation or the peer
 * going offline takes the same records down again. RegisterMessages has to run first, since the
 * handlers send through the core it stores.
 */
#include "AudioIMStrategy.h"

#include "MediaStrategySupport.h"
#include "UserCmdSerializer.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace {

namespace ms = parlix::media;
namespace audio = parlix::audio;

}  // namespace

CAudioIMStrategy::CAudioIMStrategy() = default;

CAudioIMStrategy::~CAudioIMStrategy() = default;

// With a null core, Initialize still runs but no handler is registered and m_bRegistered stays
// false, so a later UnregisterMessages returns at once.
void CAudioIMStrategy::RegisterMessages(CoreInterface* core) {
  using hubrix::MakeHandler;
  const int pool = hubrix::pool::kCore;
  Initialize(core);
  if (core == nullptr) return;
  // All rows name the same pool. The last row also carries a filter of business, operation and
  // media type, which narrows the received envelopes to audio data operations before OnRecvMessage
  // looks at the operation type.
  const Fundara::HandlerEntry rows[] = {
      {hubrix::msg::kAudioInviteChat, MakeHandler<&CAudioIMStrategy::InviteAudioChat>(pool),
       "CAudioIMStrategy::InviteAudioChat", pool},
      {hubrix::msg::kAudioAcceptChat, MakeHandler<&CAudioIMStrategy::AcceptAudioChat>(pool),
       "CAudioIMStrategy::AcceptAudioChat", pool},
      {hubrix::msg::kAudioRefuseChat, MakeHandler<&CAudioIMStrategy::RefuseAudioChat>(pool),
       "CAudioIMStrategy::RefuseAudioChat", pool},
      {hubrix::msg::kAudioCloseChat, MakeHandler<&CAudioIMStrategy::CloseAudioChat>(pool),
       "CAudioIMStrategy::CloseAudioChat", pool},
      {hubrix::msg::kAudioMuteSpeaker, MakeHandler<&CAudioIMStrategy::MuteSpeaker>(pool),
       "CAudioIMStrategy::MuteSpeaker", pool},
      {hubrix::msg::kNotifyIMUserStatus, MakeHandler<&CAudioIMStrategy::NotifyIMUserStatus>(pool),
       "CAudioIMStrategy::NotifyIMUserStatus", pool},
      {hubrix::msg::kAudioCancelChat, MakeHandler<&CAudioIMStrategy::CancelAudioChat>(pool),
       "CAudioIMStrategy::CancelAudioChat", pool},
      {hubrix::msg::kAudioMuteMic, MakeHandler<&CAudioIMStrategy::MuteMic>(pool), "CAudioIMStrategy::MuteMic",
       pool},
      {hubrix::msg::kAudioSetSpeakerMaxVolume, MakeHandler<&CAudioIMStrategy::SetOutputVol>(pool),
       "CSonvex::SetOutputVol", pool},
      {hubrix::msg::kRecvQuarvMessage,
       MakeHandler<&CAudioIMStrategy::OnRecvMessage>(pool),
       "CAudioIMStrategy::OnRecvMessage",
       pool,
       {ms::kBusinessIM, ms::kDataOper, audio::kMediaType}},
  };
  m_handlers.Register(core, this, rows);
  m_bRegistered = true;
}

void CAudioIMStrategy::UnregisterMessages() {
  // The flag makes a second call, or a call without a registration, do nothing. The handlers come
  // off before Uninitialize, so they are gone by the time the base class is torn down.
  if (!m_bRegistered) return;
  m_handlers.Unregister();
  Uninitialize();
  m_bRegistered = false;
}

// ---- Requests of the GUI ----

int CAudioIMStrategy::InviteAudioChat(const char* szSessionID, std::int64_t nDstUserID) {
  const std::string sessionId = szSessionID ? szSessionID : "";
  const std::int64_t own = GetUserID();
  // The peer's status is needed twice: its server id goes into the envelope, and its online flag
  // decides below between sending now and waiting.
  const ms::PeerStatus status = ms::AskPeerStatus(m_pCore, nDstUserID);
  const std::string mediaId = ms::AudioMediaID(own, nDstUserID);
  // Claiming the media id comes before any other record, so a failed claim leaves neither a state
  // nor a waiting invitation behind.
  if (!AddMediaID(mediaId, nDstUserID)) {
    PALVO_LOG_ERROR("addOpenDeviceIDMap bRet == false sMediaID = %s nDstUserID = %lld", mediaId.c_str(),
                    static_cast<long long>(nDstUserID));
    return 0;
  }
  // Set before the invitation goes out: OnRecvInvite accepts an answer, and OnRecvOpen an open, on
  // the strength of this state.
  m_callState[mediaId] = CallState::InvitedByMe;
  QuarvMessage envelope;
  CUserCmdSerializer::BuildInviteDataOper(mediaId, envelope, EMEDIATYPE_AUDIO, own, GetServerID(), nDstUserID,
                                          status.serverId, 0, BT_IM);
  ms::AddExtend(envelope, ms::kSessionKey, sessionId);
  ms::WriteOwnAddresses(m_pCore, hubrix::msg::kAudioGetAddress,
                        *envelope.mutable_mdataopermsg()->mutable_msrcusermediamsg());
  if (status.online) {
    AddQuarvMessage(mediaId, envelope);
    PostQuarvMessage(envelope, m_pCore);
    return 0;
  }
  // The invitee is offline, so the envelope waits under the user id and is not kept under the
  // media id yet. The subscription brings the status change to NotifyIMUserStatus, which sends it.
  m_InviteMap[nDstUserID] = envelope;
  ms::Subscribe(m_pCore, nDstUserID, true, this);
  return 0;
}

int CAudioIMStrategy::AcceptAudioChat(const char* szSessionID, std::int64_t nUserID) {
  InviteAudioChatResultFromUI(szSessionID ? szSessionID : "", nUserID, true);
  return 0;
}

int CAudioIMStrategy::RefuseAudioChat(const char* szSessionID, std::int64_t nUserID) {
  InviteAudioChatResultFromUI(szSessionID ? szSessionID : "", nUserID, false);
  return 0;
}

// Answers an invitation by writing the result into the kept envelope and sending that back. The
// inviter therefore stays the source of the message, which is how OnRecvInvite on the other side
// recognises an answer to its own call.
void CAudioIMStrategy::InviteAudioChatResultFromUI(const std::string&, std::int64_t inviter, bool accept) {
  const std::string mediaId = ms::AudioMediaID(GetUserID(), inviter);
  if (!HasMediaID(mediaId)) {
    PALVO_LOG_ERROR("bOpenDeviceIDExist bRet == false sMediaID = %s", mediaId.c_str());
    return;
  }
  QuarvMessage* stored = GetQuarvMessage(mediaId);
  const auto state = m_callState.find(mediaId);
  if (stored == nullptr || state == m_callState.end() || state->second == CallState::InvitedByMe) {
    // Nothing offered to us: our own invitation is not ours to answer.
    PALVO_LOG_ERROR("CAudioIMStrategy::InviteAudioChatResultFromUI no invitation of user %lld",
                    static_cast<long long>(inviter));
    return;
  }
  CUserCmdSerializer::SetInviteResult(*stored, accept);
  // Addresses are added for an acceptance alone, as a refusal leads to no audio connection.
  if (accept)
    ms::WriteAcceptorAddresses(m_pCore, hubrix::msg::kAudioGetAddress, GetUserID(),
                               *stored->mutable_mdataopermsg());
  // A copy, so that what is posted does not depend on the kept envelope, which Forget drops after
  // a refusal.
  const QuarvMessage answer = *stored;
  PostQuarvMessage(answer, m_pCore);
  if (accept) {
    // From here OnRecvOpen lets the server's open through; in state OfferedToMe it would be
    // ignored. The iterator is still valid because nothing has been erased from m_callState since
    // the lookup.
    state->second = CallState::AcceptedByMe;
  } else {
    Forget(mediaId);
  }
}

int CAudioIMStrategy::CloseAudioChat(const char* szSessionID, std::int64_t nDstUserID) {
  const std::string sessionId = szSessionID ? szSessionID : "";
  const std::int64_t own = GetUserID();
  const std::string mediaId = ms::AudioMediaID(own, nDstUserID);
  // Works as the gate against closing twice: once the media id is gone, a repeated request ends
  // here without a second message to the peer.
  if (!DropOpenCall(mediaId)) return 0;
  CloseLocalAudio(mediaId, own, nDstUserID);
  PostQuarvMessage(BuildClose(sessionId, nDstUserID, mediaId), m_pCore);
  ms::Subscribe(m_pCore, nDstUserID, false, this);
  return 0;
}

int CAudioIMStrategy::CancelAudioChat(const char* szSessionID, std::int64_t nDstUserID) {
  const std::string sessionId = szSessionID ? szSessionID : "";
  const std::string mediaId = ms::AudioMediaID(GetUserID(), nDstUserID);
  if (!DropOpenCall(mediaId)) return 0;
  QuarvMessage cancel = BuildClose(sessionId, nDstUserID, mediaId);
  // A cancellation is a close envelope with another operation type; the receiver handles both in
  // OnRecvClose.
  cancel.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_CANCEL);
  PostQuarvMessage(cancel, m_pCore);
  // An entry in m_InviteMap means the invitee was offline and a subscription is waiting for it.
  // Removing the entry keeps NotifyIMUserStatus from sending the cancelled invitation later.
  if (m_InviteMap.erase(nDstUserID) != 0) ms::Subscribe(m_pCore, nDstUserID, false, this);
  return 0;
}

int CAudioIMStrategy::MuteMic(std::int64_t nGroupID, std::int64_t nUserID, bool bMute) {
  if (nUserID == 0) return 0;  // a conference's microphone
  bool change = false;
  {
    std::lock_guard<std::mutex> lock(m_speakMutex);
    // A user without an entry counts as not speaking. Muting such a user gives false against
    // false, so no kMuteMic goes out; unmuting gives false against true, so it does. The GUI event
    // below is posted in both cases.
    bool& speaking = m_SpeakMap[nUserID];
    change = speaking != !bMute;
    speaking = !bMute;
  }
  // The message goes out after m_speakMutex is released, so a handler it reaches can take that
  // lock without blocking on this call.
  if (change) {
    ParamXml list;
    list.AddBool(bMute).AddString(ms::AudioMediaID(GetUserID(), nUserID));
    m_pCore->Invoke(hubrix::msg::kMuteMic, list.ToString());
  }
  ParamXml event;
  event.AddLongLong(nGroupID).AddLongLong(nUserID).AddBool(bMute);
  m_pCore->Post(hubrix::msg::kOnAudioMicMute, event.ToString(), false, ms::kUnforcedPool);
  return 0;
}

int CAudioIMStrategy::MuteSpeaker(std::int64_t nGroupID, std::int64_t nUserID, bool bMute) {
  if (nUserID == 0) return 0;
  ParamXml list;
  // The parameters are positional: mute flag, user, media id. OnRecvOpen builds the same list to
  // unmute the peer.
  list.AddBool(bMute).AddLongLong(nUserID).AddString(ms::AudioMediaID(GetUserID(), nUserID));
  m_pCore->Invoke(hubrix::msg::kMuteSpeaker, list.ToString());
  ParamXml event;
  event.AddLongLong(nGroupID).AddLongLong(nUserID).AddBool(bMute);
  m_pCore->Invoke(hubrix::msg::kOnAudioSpeakerMute, event.ToString());
  return 0;
}

int CAudioIMStrategy::SetOutputVol(std::int64_t nGroupID, std::int64_t nUserID, std::int32_t nVolume) {
  std::int64_t target = nUserID;
  // Group 0 with user 0 becomes target -1; group 7 with user 0 is left alone; group 7 with user 5
  // sets the volume of user 5. The event below still reports the user id as given, so the GUI sees
  // 0 and not -1.
  if (nUserID == 0) {
    if (nGroupID != 0) return 0;  // a conference's volume
    target = -1;                  // the whole playout
  }
  ParamXml list;
  list.AddLongLong(target).AddInt(nVolume);
  m_pCore->Invoke(hubrix::msg::kSetOutputVolume, list.ToString());
  ParamXml event;
  event.AddLongLong(nGroupID).AddLongLong(nUserID).AddInt(nVolume);
  m_pCore->Invoke(hubrix::msg::kOnAudioSpeakerMaxVolume, event.ToString());
  return 0;
}

// ---- The server's data operations ----

int CAudioIMStrategy::OnRecvMessage(const QuarvMessage* envelope) {
  // Later steps read the data operation without checking for it, so an envelope lacking one stops
  // here.
  if (envelope == nullptr || !envelope->has_mdataopermsg()) return 0;
  switch (envelope->mdataopermsg().emediaopertype()) {
    // Invitations and the answers to them share this operation type; OnRecvInvite tells them
    // apart.
    case EMEDIAOPER_INVITE:
      OnRecvInvite(*envelope);
      break;
    case EMEDIAOPER_OPEN:
      OnRecvOpen(*envelope);
      break;
    case EMEDIAOPER_CLOSE:
    case EMEDIAOPER_CANCEL:
      OnRecvClose(*envelope);
      break;
    default:
      break;
  }
  return 0;
}

// Finds the other party and checks that the media id belongs to the call with it. With own id 5, a
// message from 9 to 5 and one from 5 to 9 both give 9. The comparison relies on AudioMediaID
// returning the same id for either order of the two users, since the inviter built it from its own
// side.
bool CAudioIMStrategy::IsOwnCall(const MDataOperMessage& oper, const std::string& mediaId,
                                 std::int64_t& other) {
  const std::int64_t own = GetUserID();
  const std::int64_t source = oper.msrcusermediamsg().nuserid();
  other = source == own ? ms::DestinationOf(oper) : source;
  if (mediaId == ms::AudioMediaID(own, other)) return true;
  PALVO_LOG_ERROR("CAudioIMStrategy: media id %s is not the call with %lld, ignored", mediaId.c_str(),
                  static_cast<long long>(other));
  return false;
}

void CAudioIMStrategy::OnRecvInvite(const QuarvMessage& envelope) {
  const MDataOperMessage& oper = envelope.mdataopermsg();
  if (oper.smediaidlist_size() == 0) return;
  const std::string mediaId = oper.smediaidlist(0);
  std::int64_t other = 0;
  if (!IsOwnCall(oper, mediaId, other)) return;
  const std::string sessionId = ms::SessionOf(envelope);
  if (ms::IsAnswer(oper)) {
    // Only the answer to our own call offer counts; the media id names its
    // two users, so it comes from the user we called.
    const auto state = m_callState.find(mediaId);
    // An answer keeps the inviter as its source, so a genuine one names this user there and finds
    // the state InvitedByMe.
    if (oper.msrcusermediamsg().nuserid() != GetUserID() || state == m_callState.end() ||
        state->second != CallState::InvitedByMe) {
      m_unsolicited.Ignore("CAudioIMStrategy", oper);
      return;
    }
    // Accepted: the server's open starts the call.
    if (oper.binviteresult()) return;
  }
  if (oper.has_binviteresult() && !oper.binviteresult()) {
    // The source is the inviter, so the user who refused is the destination.
    const std::int64_t dst = ms::DestinationOf(oper);
    PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_AUDIO_REFUSEAUDIO_RESPONSE nUserID = %lld",
                     static_cast<long long>(dst));
    PostEvent(hubrix::msg::kOnAudioChatRefused, sessionId, dst);
    DelMediaID(mediaId);
    Forget(mediaId);
    return;
  }
  const std::int64_t source = oper.msrcusermediamsg().nuserid();
  if (!AddMediaID(mediaId, source)) {
    PALVO_LOG_ERROR("addOpenDeviceIDMap bRet == false sMediaID = %s nSrcUseID = %lld", mediaId.c_str(),
                    static_cast<long long>(source));
    return;
  }
  // State and envelope are stored before the GUI hears of the invitation, because
  // InviteAudioChatResultFromUI turns down an answer that finds either missing.
  m_callState[mediaId] = CallState::OfferedToMe;
  AddQuarvMessage(mediaId, envelope);
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_AUDIO_INVITEAUDIO_RESPONSE nUserID = %lld",
                   static_cast<long long>(source));
  PostEvent(hubrix::msg::kOnAudioChatInvite, sessionId, source);
}

void CAudioIMStrategy::OnRecvOpen(const QuarvMessage& envelope) {
  const MDataOperMessage& oper = envelope.mdataopermsg();
  if (oper.smediaidlist_size() == 0) return;
  const std::string mediaId = oper.smediaidlist(0);
  if (!HasMediaID(mediaId)) {
    PALVO_LOG_ERROR("bOpenDeviceIDExist bRet == false sMediaID = %s", mediaId.c_str());
    return;
  }
  std::int64_t peer = 0;
  if (!IsOwnCall(oper, mediaId, peer)) return;
  const auto state = m_callState.find(mediaId);
  // InvitedByMe and AcceptedByMe both pass. The inviter's state does not change when the
  // acceptance arrives, so InvitedByMe is the normal state on the calling side.
  if (state == m_callState.end() || state->second == CallState::OfferedToMe) {
    // Not invited nor accepted here: the microphone stays closed.
    PALVO_LOG_ERROR("CAudioIMStrategy: open of %s before our acceptance, ignored", mediaId.c_str());
    return;
  }
  const std::int64_t own = GetUserID();
  // True on the inviting side. It selects the connection data for this end and, further down, the
  // events the GUI gets.
  const bool isSource = oper.msrcusermediamsg().nuserid() == own;

  std::string ip;
  int port = 0;
  int ioType = 0;
  GetMediaServerAddrAndType(audio::kMediaType, ip, port, ioType);
  ms::HandOverConnectInfo(m_pCore, hubrix::msg::kCreateAudioChannel, mediaId,
                          CUserCmdSerializer::BuildConnectInfo(oper, ip, port, isSource, ioType));

  ParamXml speaker;
  speaker.AddLongLong(peer).AddBool(true).AddInt(audio::kCallSpeakerReason);
  m_pCore->Invoke(hubrix::msg::kUpdateSpeakerStatus, speaker.ToString());
  ParamXml unmute;
  unmute.AddBool(false).AddLongLong(peer).AddString(mediaId);
  m_pCore->Invoke(hubrix::msg::kMuteSpeaker, unmute.ToString());
  {
    std::lock_guard<std::mutex> lock(m_speakMutex);
    // Marks the microphone as live for this peer; CloseLocalAudio looks for this mark before it
    // sends the message that undoes the kLocalSpeaker at the end of this method.
    m_SpeakMap[peer] = true;
  }
  ParamXml volume;
  volume.AddLongLong(peer).AddLongLong(0);
  m_pCore->Invoke(hubrix::msg::kGetSpeakerMaxVolume, volume.ToString());
  m_pCore->Invoke(hubrix::msg::kGetMicMaxVolume, "");

  const std::string sessionId = ms::SessionOf(envelope);
  // The inviter has yet to learn that the peer accepted, so it gets that event before the one for
  // the running call. The invitee accepted by itself and gets the second alone.
  if (isSource) {
    PostEvent(hubrix::msg::kOnAudioChatAccepted, sessionId, peer);
    PostEvent(hubrix::msg::kOnAudioChating, sessionId, peer);
  } else {
    PostEvent(hubrix::msg::kOnAudioChating, sessionId, peer);
  }
  // Lets NotifyIMUserStatus end the call if the peer goes offline without sending a close.
  ms::Subscribe(m_pCore, peer, true, this);

  ParamXml mic;
  mic.AddBool(true);
  m_pCore->Post(hubrix::msg::kLocalSpeaker, mic.ToString(), false, ms::kUnforcedPool);
}

void CAudioIMStrategy::OnRecvClose(const QuarvMessage& envelope) {
  const MDataOperMessage& oper = envelope.mdataopermsg();
  if (oper.smediaidlist_size() == 0) return;
  const std::string mediaId = oper.smediaidlist(0);
  std::int64_t other = 0;
  if (!IsOwnCall(oper, mediaId, other)) return;
  const std::int64_t own = GetUserID();
  const std::int64_t source = oper.msrcusermediamsg().nuserid();
  const std::int64_t dst = ms::DestinationOf(oper);
  // BuildClose names the closing user as source, so a different source means that the other side
  // ended the call and the GUI has to be told.
  if (source != own) {
    PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_AUDIO_CLOSEAUDIO_RESPOSNE nUserID = %lld",
                     static_cast<long long>(source));
    PostEvent(hubrix::msg::kOnAudioChatClosed, ms::SessionOf(envelope), source);
    DelMediaID(mediaId);
    m_callState.erase(mediaId);
  }
  DelQuarvMessage(mediaId);
  CloseLocalAudio(mediaId, source, dst);
  ms::Subscribe(m_pCore, source, false, this);
}

// ---- Presence ----

int CAudioIMStrategy::NotifyIMUserStatus(std::int64_t nUserID, std::int32_t nStatus, const char* sServerID,
                                         void* subscriber) {
  // The status message is shared between subscribers; a notice meant for another one must not
  // touch the calls here.
  if (subscriber != static_cast<void*>(this)) return 0;
  const std::int64_t own = GetUserID();
  const std::string mediaId = ms::AudioMediaID(own, nUserID);
  if (nStatus != 0) {
    if (auto invite = ms::TakeWaitingInvite(m_InviteMap, nUserID, sServerID)) {
      // From now on the invitation is kept like one sent at once, so the peer going offline later
      // finds it and reports the call as closed.
      AddQuarvMessage(mediaId, *invite);
      PostQuarvMessage(*invite, m_pCore);
    }
  } else if (QuarvMessage* stored = GetQuarvMessage(mediaId); stored != nullptr) {
    // The session id is read first, because the stored pointer refers to the envelope that Forget
    // removes below.
    const std::string sessionId = ms::SessionOf(*stored);
    PostEvent(hubrix::msg::kOnAudioChatClosed, sessionId, nUserID);
    CloseLocalAudio(mediaId, own, nUserID);
    DelMediaID(mediaId);
    Forget(mediaId);
  }
  // The subscription ends after this one notice. For an invitation just sent, OnRecvOpen
  // subscribes again when the call starts.
  ms::Subscribe(m_pCore, nUserID, false, this);
  return 0;
}

// Forgets waiting invitations, call states and open media ids without sending a close or an event.
// Later opens for these calls are ignored because their media id is no longer held.
void CAudioIMStrategy::onSignalDisConnect() {
  m_InviteMap.clear();
  m_callState.clear();
  std::lock_guard<std::mutex> lock(m_dataMutex);
  m_mapMediaID.clear();
}

// ---- Helpers ----

void CAudioIMStrategy::CloseLocalAudio(const std::string& mediaId, std::int64_t a, std::int64_t b) {
  // Callers pass the two users in either order: with own id 5, both (5, 9) and (9, 5) give peer 9.
  const std::int64_t peer = a == GetUserID() ? b : a;
  ParamXml speaker;
  speaker.AddLongLong(peer).AddBool(false).AddInt(audio::kCallSpeakerReason);
  m_pCore->Invoke(hubrix::msg::kUpdateSpeakerStatus, speaker.ToString());
  bool speaking = false;
  {
    std::lock_guard<std::mutex> lock(m_speakMutex);
    // Finding and erasing the mark under one lock means that a second close of the same call finds
    // nothing and does not switch the microphone off again.
    if (auto it = m_SpeakMap.find(peer); it != m_SpeakMap.end() && it->second) {
      speaking = true;
      m_SpeakMap.erase(it);
    }
  }
  if (speaking) {
    ParamXml mic;
    mic.AddBool(false);
    m_pCore->Invoke(hubrix::msg::kLocalSpeaker, mic.ToString());
  }
  ParamXml close;
  close.AddString(mediaId);
  m_pCore->Invoke(hubrix::msg::kCloseAudioChannel, close.ToString());
}

// Takes what it needs from the arguments and a fresh status query, not from the kept envelope, so
// callers may drop the call's records first.
QuarvMessage CAudioIMStrategy::BuildClose(const std::string& sessionId, std::int64_t peer,
                                          const std::string& mediaId) {
  const ms::PeerStatus status = ms::AskPeerStatus(m_pCore, peer);
  QuarvMessage envelope;
  CUserCmdSerializer::BuildCloseDataOper(mediaId, envelope, EMEDIATYPE_AUDIO, GetUserID(), GetServerID(),
                                         peer, status.serverId, 0, BT_IM);
  ms::AddExtend(envelope, ms::kSessionKey, sessionId);
  return envelope;
}

// The parameter order, session id and then user, is shared by the invite, accept, refuse, running
// and close events.
void CAudioIMStrategy::PostEvent(int id, const std::string& sessionId, std::int64_t user) {
  ParamXml list;
  list.AddString(sessionId).AddLongLong(user);
  m_pCore->Post(id, list.ToString(), false, ms::kUnforcedPool);
}

// Returns false when the media id was not held, which callers take as no such call. The kept
// envelope is removed even then, but the call state is left untouched.
bool CAudioIMStrategy::DropOpenCall(const std::string& mediaId) {
  DelQuarvMessage(mediaId);
  if (!DelMediaID(mediaId)) {
    PALVO_LOG_ERROR("delOpenDeviceIDMap bRet == false sMediaID = %s", mediaId.c_str());
    return false;
  }
  m_callState.erase(mediaId);
  return true;
}

// Leaves the media id itself held; a caller that wants the id free for a new call has to use
// DelMediaID as well.
void CAudioIMStrategy::Forget(const std::string& mediaId) {
  DelQuarvMessage(mediaId);
  m_callState.erase(mediaId);
}
