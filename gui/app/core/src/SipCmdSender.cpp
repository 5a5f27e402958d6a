/*
 * Forwards SIP calls, dialling, volume and H.323 group commands to TSipApi, one call per method.
 * Nothing is remembered between calls, so callers must supply the uri or ids again each time.
 */
#include "quarv/SipCmdSender.h"

#include "quarv/SipApi.h"

namespace quarv {

// InviteChat and AcceptChat both fix the second argument to false; callers of this class cannot
// choose otherwise.
void TSipCmdSender::InviteChat(const QString& uri) { TSipApi::SipInviteChat(uri, false); }
void TSipCmdSender::AcceptChat(const QString& uri) { TSipApi::SipAcceptChat(uri, false); }
void TSipCmdSender::CloseChat(const QString& uri) { TSipApi::SipCloseChat(uri); }
void TSipCmdSender::SecondDial(const QString& uri, const QString& dialNum) {
  TSipApi::SipSecondDial(uri, dialNum);
}
void TSipCmdSender::MuteMic(bool mute) { TSipApi::SipMuteMic(mute); }
void TSipCmdSender::MuteSpeaker(bool mute) { TSipApi::SipMuteSpeaker(mute); }
void TSipCmdSender::SetMicMaxVolume(int volume) { TSipApi::SipSetMicMaxVolume(volume); }
void TSipCmdSender::SetSpeakerMaxVolume(int volume) { TSipApi::SipSetSpeakerMaxVolume(volume); }
void TSipCmdSender::H323GroupInvite(TGroupType groupType, int64_t groupId, int callType,
                                    const QString& callUri, const QString& nickname) {
  TSipApi::SipH323GroupInvite(groupType, groupId, callType, callUri, nickname);
}
// Unlike the invite, this takes sipH323UserId in place of a nickname.
void TSipCmdSender::H323GroupDestroy(TGroupType groupType, int64_t groupId, int callType,
                                     const QString& callUri, int64_t sipH323UserId) {
  TSipApi::SipH323GroupDestroy(groupType, groupId, callType, callUri, sipH323UserId);
}
// Opening and closing take the same five arguments in the same order. sipH323UserId and dstUserId
// share one type, so swapping them would compile without a warning.
void TSipCmdSender::H323GroupOpenVideoToSipH323(TGroupType groupType, int64_t groupId, int64_t sipH323UserId,
                                                int64_t dstUserId, const QString& destDeviceId) {
  TSipApi::SipH323GroupOpenVideoToSipH323(groupType, groupId, sipH323UserId, dstUserId, destDeviceId);
}
void TSipCmdSender::H323GroupCloseVideoToSipH323(TGroupType groupType, int64_t groupId, int64_t sipH323UserId,
                                                 int64_t dstUserId, const QString& destDeviceId) {
  TSipApi::SipH323GroupCloseVideoToSipH323(groupType, groupId, sipH323UserId, dstUserId, destDeviceId);
}

}  // namespace quarv
