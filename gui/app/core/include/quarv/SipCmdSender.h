/*
 * Declares voice call requests that name the call by its URI, microphone and speaker settings that
 * name no call, and group requests for H.323 that name a group by type and id. None returns a
 * value, so the call itself tells nothing of the outcome.
 */
#pragma once

// SIP and H.323 requests (see BaseCoreCmdSender.h). Calls from here are
// voice calls: their video flag is off.

#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TSipCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void InviteChat(const QString& uri);
  void AcceptChat(const QString& uri);
  void CloseChat(const QString& uri);
  void SecondDial(const QString& uri, const QString& dialNum);
  void MuteMic(bool mute);
  void MuteSpeaker(bool mute);
  void SetMicMaxVolume(int volume);
  void SetSpeakerMaxVolume(int volume);
  void H323GroupInvite(TGroupType groupType, int64_t groupId, int callType, const QString& callUri,
                       const QString& nickname);
  // Needs the numeric user id besides the call URI, which the invite does not take, so a caller
  // must know that id before it can end the call this way.
  void H323GroupDestroy(TGroupType groupType, int64_t groupId, int callType, const QString& callUri,
                        int64_t sipH323UserId);
  void H323GroupOpenVideoToSipH323(TGroupType groupType, int64_t groupId, int64_t sipH323UserId,
                                   int64_t dstUserId, const QString& destDeviceId);
  void H323GroupCloseVideoToSipH323(TGroupType groupType, int64_t groupId, int64_t sipH323UserId,
                                    int64_t dstUserId, const QString& destDeviceId);
};

}  // namespace quarv
