#pragma once

// The sound controls of a one-to-one session (a call or remote assistance)
// with a partner: muting my microphone or speaker for the session (only
// with such a device) and the volumes. Nothing is sent without a partner.
//
// GUI thread only.

namespace quarv {

class TUser;

void MuteCallMic(TUser* partner, bool mute);
void MuteCallSpeaker(TUser* partner, bool mute);
void SendCallMicVolume(TUser* partner, int volume);
void SendCallSpeakerVolume(TUser* partner, int volume);

}  // namespace quarv
