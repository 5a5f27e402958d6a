/*
 * Sends the mute and volume commands of a call with a partner to the audio command sender. Each
 * needs a partner; muting also needs the local user and the matching audio device, otherwise
 * nothing is sent.
 */
#include "quarv/ChatCallAudio.h"

#include "quarv/AudioCmdSender.h"
#include "quarv/CmdSenders.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

void MuteCallMic(TUser* partner, bool mute) {
  TUser* me = WindowCtx().Me();
  if (partner == nullptr || me == nullptr || !me->HasAudioInDevice()) return;
  WindowCtx().CmdSenders().Audio().MuteMic(0, partner->GetUserID(), mute);
}

void MuteCallSpeaker(TUser* partner, bool mute) {
  TUser* me = WindowCtx().Me();
  if (partner == nullptr || me == nullptr || !me->HasAudioOutDevice()) return;
  WindowCtx().CmdSenders().Audio().MuteSpeaker(0, partner->GetUserID(), mute);
}

// The partner only decides whether to send: the microphone volume goes out without a user id.
void SendCallMicVolume(TUser* partner, int volume) {
  if (partner == nullptr) return;
  WindowCtx().CmdSenders().Audio().SetMicMaxVolume(volume);
}

void SendCallSpeakerVolume(TUser* partner, int volume) {
  if (partner == nullptr) return;
  WindowCtx().CmdSenders().Audio().SetSpeakerMaxVolume(0, partner->GetUserID(), volume);
}

}  // namespace quarv
