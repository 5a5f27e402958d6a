/*
 * Describes the audio messages to the class-info system, so the bus can identify, create and copy
 * them by their field lists. The chat messages add no fields of their own and share the session
 * and sender declared in TBaseAudioImMsg. The device, volume, mute, recording, playback and voice
 * messages each stand on their own base. TQMsg::Assign walks these descriptions by property name,
 * so a member that is not listed here does not take part in that copy.
 */
#include "quarv/AudioMsgs.h"

#include "quarv/UIType.h"

namespace quarv {

// The invite, accepted, refused, chating and closed messages build on this class. The bus matches
// the exact class, so a handler subscribed to this base does not receive them. GetSessionKind
// stores nothing and works the kind out from SessionID at each call.
QUARV_QMSG_INFO(TBaseAudioImMsg, TQMsg)
QUARV_QMSG_FIELD(SessionID)
QUARV_QMSG_FIELD(FromUserID)
QUARV_QMSG_END(TBaseAudioImMsg)

int TBaseAudioImMsg::GetSessionKind() const { return GetMediaSessionKind(SessionID); }

// No field is listed because the content travels as the byte payload of TBaseStreamQMsg, which
// that class copies in its own Assign.
QUARV_QMSG_INFO(TAudioEnumDeviceMsg, TBaseStreamQMsg)
QUARV_QMSG_END(TAudioEnumDeviceMsg)

QUARV_QMSG_INFO(TAudioImChatInviteMsg, TBaseAudioImMsg)
QUARV_QMSG_END(TAudioImChatInviteMsg)

QUARV_QMSG_INFO(TAudioImChatAcceptedMsg, TBaseAudioImMsg)
QUARV_QMSG_END(TAudioImChatAcceptedMsg)

QUARV_QMSG_INFO(TAudioImChatRefusedMsg, TBaseAudioImMsg)
QUARV_QMSG_END(TAudioImChatRefusedMsg)

QUARV_QMSG_INFO(TAudioImChatingMsg, TBaseAudioImMsg)
QUARV_QMSG_END(TAudioImChatingMsg)

QUARV_QMSG_INFO(TAudioImChatClosedMsg, TBaseAudioImMsg)
QUARV_QMSG_END(TAudioImChatClosedMsg)

QUARV_QMSG_INFO(TAudioMicMaxVolumeReportMsg, TQMsg)
QUARV_QMSG_FIELD(Volume)
QUARV_QMSG_END(TAudioMicMaxVolumeReportMsg)

QUARV_QMSG_INFO(TAudioMicCurrentLevelReportMsg, TQMsg)
QUARV_QMSG_FIELD(Value)
QUARV_QMSG_END(TAudioMicCurrentLevelReportMsg)

QUARV_QMSG_INFO(TAudioMicMuteChangedMsg, TQMsg)
QUARV_QMSG_FIELD(GroupID)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(Muted)
QUARV_QMSG_END(TAudioMicMuteChangedMsg)

QUARV_QMSG_INFO(TAudioSpkMaxVolumeReportMsg, TQMsg)
QUARV_QMSG_FIELD(GroupID)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(Volume)
QUARV_QMSG_END(TAudioSpkMaxVolumeReportMsg)

QUARV_QMSG_INFO(TAudioSpkCurrentLevelReportMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(Value)
QUARV_QMSG_END(TAudioSpkCurrentLevelReportMsg)

QUARV_QMSG_INFO(TAudioSpkMuteChangedMsg, TQMsg)
QUARV_QMSG_FIELD(GroupID)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(Muted)
QUARV_QMSG_END(TAudioSpkMuteChangedMsg)

QUARV_QMSG_INFO(TAudioRecordStartResultMsg, TQMsg)
QUARV_QMSG_FIELD(FileID)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TAudioRecordStartResultMsg)

QUARV_QMSG_INFO(TAudioRecordStopResultMsg, TQMsg)
QUARV_QMSG_FIELD(FileID)
QUARV_QMSG_FIELD(FullFileName)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TAudioRecordStopResultMsg)

QUARV_QMSG_INFO(TAudioPlayStartResultMsg, TQMsg)
QUARV_QMSG_FIELD(FullFileName)
QUARV_QMSG_FIELD(CustomData)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TAudioPlayStartResultMsg)

QUARV_QMSG_INFO(TAudioPlayStopResultMsg, TQMsg)
QUARV_QMSG_FIELD(FullFileName)
QUARV_QMSG_FIELD(CustomData)
QUARV_QMSG_FIELD(DoResult)
QUARV_QMSG_END(TAudioPlayStopResultMsg)

QUARV_QMSG_INFO(TAudioVoiceActivationDetectedMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_END(TAudioVoiceActivationDetectedMsg)

QUARV_QMSG_INFO(TAudioPropertiesReportMsg, TQMsg)
QUARV_QMSG_FIELD(AGC)
QUARV_QMSG_FIELD(AEC)
QUARV_QMSG_FIELD(NS)
QUARV_QMSG_END(TAudioPropertiesReportMsg)

}  // namespace quarv
