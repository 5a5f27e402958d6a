/*
 * Turns conference signalling, channel notices and GUI requests into bus messages for the audio
 * module, plus events for the GUI. Signalled changes of the own speak right arrive in
 * OnRecvMessage and end in ConfSpeak, while rights of other members arrive as channel notices and
 * maintain m_lstSpeakers. That list decides who is muted, who loses the speaker bit on exit and
 * whose voice activity counts. The mute and speak states start at -1, so the first request after
 * entry counts as a change whichever way it goes. Initialize must run before anything reaches the
 * bus, and leaving a conference puts the states back to -1.
 */
#include "AudioConfStrategy.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "ConfCmdSerializer.h"
#include "P2PNetController.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

namespace {

namespace msg = hubrix::msg;

constexpr int kAudioMediaType = 2;  // EMEDIATYPE_AUDIO
// ConfSpeak reports a right that ends as kNormal, while the receiving side compares with kGranted
// alone, so any status other than kGranted counts as a revocation there.
constexpr int kSpeakPermission = PERMISSIONTYPE_SPEAK;
constexpr int kGranted = PERMISSIONSTATUS_GRANTED;
constexpr int kNormal = PERMISSIONSTATUS_NORMAL;

// Names the audio channel: conference 42 becomes "42", which ConferenceOf turns back into 42.
std::string AudioMediaID(std::int64_t nGroupID) { return Int64ToString(nGroupID); }

// A speak grant or revocation; false for any other permission operation.
bool IsSpeakGrant(const MDataPermissionOperMessage& oper) {
  // DATA_GRANT covers both directions; callers must still read the permission status to tell a
  // grant from a revocation.
  return oper.edataopertype() == DATA_GRANT && oper.edatapermissiontype() == kSpeakPermission;
}

// The conference id of an audio media id: the whole text a positive decimal
// number, else 0. A one-to-one call's id ("9_7") names no conference.
std::int64_t ConferenceOf(const char* mediaId) {
  // A null id becomes empty text, which from_chars rejects, so it yields 0 like any other unusable
  // id.
  const std::string_view text = mediaId ? mediaId : "";
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so the end check is what refuses
  // "9_7": it reads 9 and stops at the underscore. Numbers too large for 64 bits fail through ec,
  // and "-5" parses but falls to the sign check.
  if (ec != std::errc() || end != text.data() + text.size() || value <= 0) return 0;
  return value;
}

}  // namespace

CAudioConfStrategy::CAudioConfStrategy() = default;

CAudioConfStrategy::~CAudioConfStrategy() = default;

// The base class is initialized even for a null core; no handlers are registered then, and Send
// and Post do nothing.
void CAudioConfStrategy::Initialize(CoreInterface* core) {
  using hubrix::MakeHandler;
  m_core = core;
  CGlobalController::Initialize(core);
  if (core == nullptr) return;
  const int pool = hubrix::pool::kCore;
  const Fundara::HandlerEntry rows[] = {
      {msg::kNotifyConfUserStatus, MakeHandler<&CAudioConfStrategy::NotifyConfUserStatus>(pool),
       "CAudioConfStrategy::NotifyConfUserStatus", pool},
      {msg::kAudioMuteSpeaker, MakeHandler<&CAudioConfStrategy::MuteConfSpeakers>(pool),
       "CAudioConfStrategy::MuteConfSpeakers", pool},
      {msg::kAudioSetSpeakerMaxVolume, MakeHandler<&CAudioConfStrategy::SetOutputVol>(pool),
       "CAudioConfStrategy::SetOutputVol", pool},
      {msg::kAudioMuteMic, MakeHandler<&CAudioConfStrategy::MuteConfMic>(pool),
       "CAudioConfStrategy::MuteConfMic", pool},
      {msg::kVad, MakeHandler<&CAudioConfStrategy::OnVad>(pool), "CAudioConfStrategy::OnVad", pool},
      {msg::kConfSpeak, MakeHandler<&CAudioConfStrategy::ConfSpeak>(pool), "CAudioConfStrategy::ConfSpeak",
       pool},
  };
  m_handlers.Register(core, this, rows);
}

void CAudioConfStrategy::Uninitialize() {
  // Handlers go first and the base last, the reverse of Initialize.
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
}

// Goes through Invoke, in contrast to Post, which queues on the core pool. Use this one when the
// answer is needed on return, as OnMute does. Without a core the message is dropped silently.
void CAudioConfStrategy::Send(int msgId, const std::string& params) {
  if (m_core) m_core->Invoke(msgId, params);
}

void CAudioConfStrategy::Post(int msgId, const std::string& params) {
  if (m_core) m_core->Post(msgId, params, false, hubrix::pool::kCore);
}

// A linear search, since the list is a vector that keeps the order of the grants.
bool CAudioConfStrategy::IsSpeaker(std::int64_t nUserID) const {
  return std::find(m_lstSpeakers.begin(), m_lstSpeakers.end(), nUserID) != m_lstSpeakers.end();
}

// ---- Entry and exit ----

void CAudioConfStrategy::onEnterConf() {
  // m_nConfGroupID is inherited and must already hold the conference being entered, because it
  // names the channel here.
  std::string ip;
  int port = 0;
  int ioType = 0;
  GetMediaServerAddrAndType(kAudioMediaType, ip, port, ioType);
  // Either half missing makes the address unusable. The volume requests below are still sent in
  // that case.
  if (ip.empty() || port <= 0) {
    // A channel to nowhere would only fail later, per conference.
    if (!m_bNoServerLogged) {
      PALVO_LOG_ERROR(
          "CAudioConfStrategy::onEnterConf: no audio server configured, conference %lld has no sound",
          static_cast<long long>(m_nConfGroupID));
      m_bNoServerLogged = true;
    }
  } else {
    // The connection info travels as a unique_ptr, so ownership passes to HandOverConnectInfo and
    // nothing is freed here.
    HandOverConnectInfo(m_core, msg::kCreateAudioChannel, AudioMediaID(m_nConfGroupID),
                        std::unique_ptr<CONNECTIONINFO>(CreateConnectInfo(ip.c_str(), port, ioType)));
  }
  ParamXml speaker;
  speaker.AddLongLong(0).AddLongLong(m_nConfGroupID);
  Send(msg::kGetSpeakerMaxVolume, speaker.ToString());
  Send(msg::kGetMicMaxVolume, ParamXml().ToString());
}

// Works from the id passed in, not from m_nConfGroupID. The order matters: speakers are announced
// as gone while the list still holds them, and the states are reset after the last call that uses
// them.
void CAudioConfStrategy::onExitConf(std::int64_t nConfGroupID) {
  for (const std::int64_t user : m_lstSpeakers) {
    ParamXml list;
    list.AddLongLong(user).AddBool(false).AddInt(moterra::kConfSpeakerBit);
    Send(msg::kUpdateSpeakerStatus, list.ToString());
  }
  // Stops the own sending without a notice to the members. It must precede the reset below, since
  // ConfSpeak leaves m_bSpeak at 0 and compares against its old value.
  ConfSpeak(nConfGroupID, false, false);
  m_lstSpeakers.clear();
  ParamXml close;
  close.AddString(AudioMediaID(nConfGroupID));
  Send(msg::kCloseAudioChannel, close.ToString());
  // Back to "not set", so a mute or speak request in the next conference is carried out even if it
  // equals the last one of this conference.
  m_bSpeakerMute = -1;
  m_bMicMute = -1;
  m_bSpeak = -1;
}

// ---- The own speak right ----

int CAudioConfStrategy::ConfSpeak(std::int64_t nGroupID, bool bSpeak, bool bNotify) {
  // Has two parts: the sending is switched, and the members told, only on a change, but the GUI
  // event at the end is posted on every call.
  const int status = bSpeak ? kGranted : kNormal;
  // With m_bSpeak at -1, both false (0) and true (1) differ, so the first call always reaches the
  // audio module.
  if (static_cast<int>(bSpeak) != m_bSpeak) {
    PALVO_LOG_DETAIL("CLIENT->UI: CAudioConfStrategy::ConfSpeak %lld :%d", static_cast<long long>(nGroupID),
                     bSpeak ? 1 : 0);
    if (bNotify) {
      std::string bytes;
      // If the notice cannot be built it is skipped, yet the local sending is still switched
      // below.
      if (ConfCmdSerializer::BuildGrantSpeakTransMsg(status, GetUserID(), GetServerID(), nGroupID, bytes) ==
          ConfBuildStatus::kOk) {
        ParamXml list;
        list.AddLongLong(nGroupID).AddBytes(bytes.data(), static_cast<int>(bytes.size()));
        Post(msg::kSendGroupMediaMsg, list.ToString());
      }
    }
    m_bSpeak = bSpeak ? 1 : 0;
    ParamXml speak;
    speak.AddBool(bSpeak);
    Send(msg::kLocalSpeaker, speak.ToString());
  } else {
    PALVO_LOG_DETAIL("CLIENT->UI: CAudioConfStrategy::ConfSpeak Aready Speak %d", m_bSpeak);
  }
  // Posted even when nothing changed, so a repeated request still gets its answer.
  ParamXml event;
  event.AddLongLong(GetUserID()).AddInt(kSpeakPermission).AddInt(status);
  Post(msg::kOnConfPermissionGranted, event.ToString());
  return 0;
}

void CAudioConfStrategy::OnRecvMessage(const QuarvMessage& envelope) {
  // Anything but a conference message with a permission operation is ignored.
  if (envelope.etype() != EMESSAGETYPE_CONF || !envelope.has_mconferencemsg()) return;
  const MConferenceMessage& conf = envelope.mconferencemsg();
  if (!conf.has_mdatapermissionopermsg()) return;
  const MDataPermissionOperMessage& oper = conf.mdatapermissionopermsg();
  // Grants to other members are not handled here; their notices come through OnPermission.
  if (!IsSpeakGrant(oper) || oper.muserbasemsg().nuserid() != GetUserID()) return;
  const bool speak = oper.edatapermissionstatus() == kGranted;
  // A repeated grant stops here without a second event. A first revocation does pass: speak is 0
  // and m_bSpeak is -1, so ConfSpeak runs and notifies the members.
  if (static_cast<int>(speak) != m_bSpeak) ConfSpeak(conf.mconfdescmsg().ngroupid(), speak, true);
}

// ---- Channel notices ----

void CAudioConfStrategy::OnRecvConfMediaMsg(const MConfTransMessage& message) {
  switch (message.econftype()) {
    case CONFMSGTYPE_MUTE:
      OnMute(message);
      break;
    case CONFMSGTYPE_PERMISSION:
      OnPermission(message);
      break;
    // The receiving side of OnVad's notice: the user id is passed to the GUI as it came, with no
    // check against the speaker list.
    case CONFMSGTYPE_AUDIOACTIVATION: {
      ParamXml event;
      event.AddLongLong(message.maudioactivationmsg().nuserid());
      Post(msg::kOnAudioVoiceActiveDetect, event.ToString());
      break;
    }
    default:
      break;
  }
}

void CAudioConfStrategy::OnMute(const MConfTransMessage& message) {
  // The list is filled through a pointer to this local, so the request has to go through Send and
  // be finished before it returns; a posted one could write to a dead stack frame. Without an
  // answer the list stays empty and everyone counts as an ordinary member.
  moterra::ControlUserList control;
  ParamXml ask;
  ask.AddPointer(&control);
  Send(msg::kGetControlUser, ask.ToString());
  auto isControl = [&](std::int64_t user) {
    return std::find(control.begin(), control.end(), user) != control.end();
  };
  // Control users keep their speak right through a general mute; everyone else gives it up and
  // tells the members.
  if (!isControl(GetUserID())) ConfSpeak(message.ngroupid(), false, true);
  for (const std::int64_t user : m_lstSpeakers) {
    if (isControl(user)) continue;
    ParamXml list;
    list.AddLongLong(user).AddBool(false).AddInt(moterra::kConfSpeakerBit);
    Post(msg::kUpdateSpeakerStatus, list.ToString());
  }
  Post(msg::kOnConfMuted, ParamXml().ToString());
}

void CAudioConfStrategy::OnPermission(const MConfTransMessage& message) {
  if (!message.has_mdatapermissionopermsg()) return;
  const MDataPermissionOperMessage& oper = message.mdatapermissionopermsg();
  if (!IsSpeakGrant(oper)) return;
  const std::int64_t user = oper.muserbasemsg().nuserid();
  const bool granted = oper.edatapermissionstatus() == kGranted;
  if (granted) {
    ParamXml subscribe;
    subscribe.AddLongLong(user);
    Send(msg::kSubscribeConfUserStatus, subscribe.ToString());
    // A repeated grant must not add the user twice, since each entry gets its own message on mute
    // and on exit.
    if (!IsSpeaker(user)) {
      ParamXml list;
      list.AddLongLong(user).AddBool(true).AddInt(moterra::kConfSpeakerBit);
      Post(msg::kUpdateSpeakerStatus, list.ToString());
      m_lstSpeakers.push_back(user);
    }
  } else if (IsSpeaker(user)) {
    ParamXml list;
    list.AddLongLong(user).AddBool(false).AddInt(moterra::kConfSpeakerBit);
    Post(msg::kUpdateSpeakerStatus, list.ToString());
    std::erase(m_lstSpeakers, user);
  }
  // The GUI's speaker mute outranks a new grant. With m_bSpeakerMute at 1 a granted user is still
  // muted; at 0 or -1 a grant gives false and a revocation true.
  const bool mute = m_bSpeakerMute > 0 ? true : !granted;
  ParamXml playout;
  playout.AddBool(mute).AddLongLong(user).AddString(AudioMediaID(message.ngroupid()));
  Send(msg::kMuteSpeaker, playout.ToString());
  PALVO_LOG_DETAIL("CLIENT->UI User %lld Recv Audio status  for userid=%lld Change to type=%s,status=%s",
                   static_cast<long long>(GetUserID()), static_cast<long long>(user),
                   EDATAPERMISSIONTYPE_Name(oper.edatapermissiontype()).c_str(),
                   EDATAPERMISSIONSTATUS_Name(oper.edatapermissionstatus()).c_str());
  ParamXml event;
  event.AddLongLong(user).AddInt(kSpeakPermission).AddInt(oper.edatapermissionstatus());
  Post(msg::kOnConfPermissionGranted, event.ToString());
}

// ---- Requests of the GUI ----

int CAudioConfStrategy::MuteConfSpeakers(std::int64_t nGroupID, std::int64_t nUserID, bool bMute) {
  PALVO_LOG_DETAIL("UI-->CLIENT CAudioConfStrategy::MuteConfSpeakers groupid = %lld userid = %lld bMute = %d",
                   static_cast<long long>(nGroupID), static_cast<long long>(nUserID), bMute ? 1 : 0);
  if (nGroupID == 0) return 0;  // a one-to-one call's speaker
  // Speakers already listed are switched here; later ones pick up the state in OnPermission.
  // nUserID selects nobody and goes only into the log and the event.
  if (static_cast<int>(bMute) != m_bSpeakerMute) {
    m_bSpeakerMute = bMute ? 1 : 0;
    for (const std::int64_t user : m_lstSpeakers) {
      ParamXml list;
      list.AddBool(bMute).AddLongLong(user).AddString(AudioMediaID(nGroupID));
      Post(msg::kMuteSpeaker, list.ToString());
    }
  }
  // The event is sent even when the state was already the requested one.
  ParamXml event;
  event.AddLongLong(nGroupID).AddLongLong(nUserID).AddBool(bMute);
  Send(msg::kOnAudioSpeakerMute, event.ToString());
  return 0;
}

int CAudioConfStrategy::MuteConfMic(std::int64_t nGroupID, std::int64_t nUserID, bool bMute) {
  PALVO_LOG_DETAIL(
      "UI-->CLIENT CAudioConfStrategy::MuteConfMic groupid = %lld userid = %lld bMute = %d, m_bMicMute = %d",
      static_cast<long long>(nGroupID), static_cast<long long>(nUserID), bMute ? 1 : 0, m_bMicMute);
  // Unlike the speaker request, a call with group 0 does not return early: it leaves the
  // microphone and m_bMicMute alone but still produces the event below.
  if (nGroupID != 0 && static_cast<int>(bMute) != m_bMicMute) {
    PALVO_LOG_DETAIL("UI-->CLIENT CAudioConfStrategy::MuteConfMic groupid = %lld userid = %lld bMute = %d",
                     static_cast<long long>(nGroupID), static_cast<long long>(nUserID), bMute ? 1 : 0);
    m_bMicMute = bMute ? 1 : 0;
    ParamXml list;
    list.AddBool(bMute).AddString(AudioMediaID(nGroupID));
    Send(msg::kMuteMic, list.ToString());
  }
  ParamXml event;
  event.AddLongLong(nGroupID).AddLongLong(nUserID).AddBool(bMute);
  Send(msg::kOnAudioMicMute, event.ToString());
  return 0;
}

int CAudioConfStrategy::SetOutputVol(std::int64_t nGroupID, std::int64_t nUserID, std::int32_t nVolume) {
  // The volume is neither stored nor range-checked here, so every conference request is passed on
  // as given.
  if (nGroupID == 0) return 0;
  ParamXml list;
  list.AddLongLong(-1).AddInt(nVolume);
  Send(msg::kSetOutputVolume, list.ToString());
  ParamXml event;
  event.AddLongLong(nGroupID).AddLongLong(nUserID).AddInt(nVolume);
  Send(msg::kOnAudioSpeakerMaxVolume, event.ToString());
  return 0;
}

// ---- Members and voice activity ----

int CAudioConfStrategy::NotifyConfUserStatus(std::int64_t nUserID) {
  // Any status notice for a member ends that member's time as a speaker; the status itself is not
  // part of the call.
  if (IsSpeaker(nUserID)) {
    PALVO_LOG_DETAIL("DEL SPEAKER %lld", static_cast<long long>(nUserID));
    ParamXml list;
    list.AddLongLong(nUserID).AddBool(false).AddInt(moterra::kConfSpeakerBit);
    Post(msg::kUpdateSpeakerStatus, list.ToString());
  }
  // Does nothing for a user who is not listed.
  std::erase(m_lstSpeakers, nUserID);
  return 0;
}

int CAudioConfStrategy::OnVad(const char* szMediaID, std::int64_t nUserID) {
  // The own user is accepted without being in the list; voices of members without the speak right
  // are dropped.
  if (!IsSpeaker(nUserID) && nUserID != GetUserID()) return 0;
  const std::int64_t conference = ConferenceOf(szMediaID);
  if (conference == 0) return 0;  // another channel's voice, not a conference's
  // szMediaID cannot be null from here on, because ConferenceOf gives 0 for null.
  PALVO_LOG_DETAIL("CAudioConfStrategy::OnVAD --%s, %lld", szMediaID, static_cast<long long>(nUserID));
  std::string bytes;
  ConfCmdSerializer::BuildAudioActivationTransMsg(conference, nUserID, bytes);
  ParamXml list;
  list.AddLongLong(conference).AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  Post(msg::kSendGroupMediaMsg, list.ToString());
  // The notice above goes to the conference, this event to the local GUI.
  ParamXml event;
  event.AddLongLong(nUserID);
  Post(msg::kOnAudioVoiceActiveDetect, event.ToString());
  return 0;
}
