#pragma once

// The event messages of the audio family (AudioApi.h posts them): one-to-one
// calls keyed by a media session id, volumes, mutes and levels of a call or
// a conference, voice-message recording and playback, and the audio
// processing switches. CustomData of a playback result is the id that
// AudioStartPlay took from CustomDataRegistry for its requester.

#include <QString>
#include <cstdint>

#include "quarv/BaseStreamQMsg.h"

namespace quarv {

// The base of the five call messages.
class TBaseAudioImMsg : public TQMsg {
  QUARV_QMSG_CLASS(TBaseAudioImMsg)

 public:
  QString SessionID;
  int64_t FromUserID = 0;

  // The kind of the session id (GetMediaSessionKind): 0 audio, 1 video, 2
  // application sharing. Call history is kept for kind 0 only.
  int GetSessionKind() const;
};

class TAudioEnumDeviceMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TAudioEnumDeviceMsg)
};

class TAudioImChatInviteMsg : public TBaseAudioImMsg {
  QUARV_QMSG_CLASS(TAudioImChatInviteMsg)
};

class TAudioImChatAcceptedMsg : public TBaseAudioImMsg {
  QUARV_QMSG_CLASS(TAudioImChatAcceptedMsg)
};

class TAudioImChatRefusedMsg : public TBaseAudioImMsg {
  QUARV_QMSG_CLASS(TAudioImChatRefusedMsg)
};

class TAudioImChatingMsg : public TBaseAudioImMsg {
  QUARV_QMSG_CLASS(TAudioImChatingMsg)
};

class TAudioImChatClosedMsg : public TBaseAudioImMsg {
  QUARV_QMSG_CLASS(TAudioImChatClosedMsg)
};

class TAudioMicMaxVolumeReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAudioMicMaxVolumeReportMsg)

 public:
  int Volume = 0;
};

class TAudioMicCurrentLevelReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAudioMicCurrentLevelReportMsg)

 public:
  int Value = 0;
};

class TAudioMicMuteChangedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAudioMicMuteChangedMsg)

 public:
  int64_t GroupID = 0;
  int64_t UserID = 0;
  bool Muted = false;
};

class TAudioSpkMaxVolumeReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAudioSpkMaxVolumeReportMsg)

 public:
  int64_t GroupID = 0;
  int64_t UserID = 0;
  int Volume = 0;
};

class TAudioSpkCurrentLevelReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAudioSpkCurrentLevelReportMsg)

 public:
  int64_t UserID = 0;
  int Value = 0;
};

class TAudioSpkMuteChangedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAudioSpkMuteChangedMsg)

 public:
  int64_t GroupID = 0;
  int64_t UserID = 0;
  bool Muted = false;
};

class TAudioRecordStartResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAudioRecordStartResultMsg)

 public:
  QString FileID;
  int DoResult = 0;
};

class TAudioRecordStopResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAudioRecordStopResultMsg)

 public:
  QString FileID;
  QString FullFileName;
  int DoResult = 0;
};

class TAudioPlayStartResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAudioPlayStartResultMsg)

 public:
  QString FullFileName;
  int CustomData = 0;
  int DoResult = 0;
};

class TAudioPlayStopResultMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAudioPlayStopResultMsg)

 public:
  QString FullFileName;
  int CustomData = 0;
  int DoResult = 0;
};

class TAudioVoiceActivationDetectedMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAudioVoiceActivationDetectedMsg)

 public:
  int64_t UserID = 0;
};

class TAudioPropertiesReportMsg : public TQMsg {
  QUARV_QMSG_CLASS(TAudioPropertiesReportMsg)

 public:
  bool AGC = false;
  bool AEC = false;
  bool NS = false;
};

}  // namespace quarv
