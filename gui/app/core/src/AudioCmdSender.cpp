/*
 * Sends audio requests to the static TAudioApi and keeps the call history of plain audio calls in
 * the user database. A call runs from InviteChat or AcceptChat to one of refuse, cancel or close,
 * and these three share EndCall. The request goes out before the database is looked at, so calling
 * works without a database and only the history is left out. The remaining methods just pass their
 * arguments on.
 */
#include "quarv/AudioCmdSender.h"

#include "quarv/AudioApi.h"
#include "quarv/ChatMediasTable.h"
#include "quarv/CmdSenderContext.h"
#include "quarv/UIType.h"
#include "quarv/UserDB.h"

namespace quarv {

namespace {

// Only a plain audio call has a call record of its own; the audio of a
// video call or of an application share belongs to that session.
bool IsPlainAudioCall(const QString& sessionId) {
  return GetMediaSessionKind(sessionId) == kMediaSessionAudio;
}

}  // namespace

void TAudioCmdSender::InviteChat(const QString& sessionId, int64_t userId) {
  TAudioApi::AudioInviteChat(sessionId, userId);
  TUserDB* db = App().MyUserDB();
  // For the audio part of a video call the request above has been sent, but no row is written, so
  // one call does not show up twice.
  if (!db || !IsPlainAudioCall(sessionId)) return;
  const int64_t me = App().MyUserID();
  // The time is taken from the server clock, as in EndCall, so both times of a record fit together
  // even when the computer's own clock is wrong.
  db->ChatMediasTable().Insert(sessionId, kCallMediaAudio, 1, App().GetServerTimeUtc(), 0, userId, me,
                               userId);
}

void TAudioCmdSender::AcceptChat(const QString& sessionId, int64_t userId) {
  TAudioApi::AudioAcceptChat(sessionId, userId);
  TUserDB* db = App().MyUserDB();
  if (!db || !IsPlainAudioCall(sessionId)) return;
  // Addresses the record by session id and media type instead of inserting one; in this class only
  // InviteChat inserts.
  db->ChatMediasTable().SetMediaState(sessionId, kCallMediaAudio, 1);
}

void TAudioCmdSender::RefuseChat(const QString& sessionId, int64_t userId) {
  TAudioApi::AudioRefuseChat(sessionId, userId);
  EndCall(sessionId);
}

void TAudioCmdSender::CancelChat(const QString& sessionId, int64_t userId) {
  TAudioApi::AudioCancelChat(sessionId, userId);
  EndCall(sessionId);
}

void TAudioCmdSender::CloseChat(const QString& sessionId, int64_t userId) {
  TAudioApi::AudioCloseChat(sessionId, userId);
  EndCall(sessionId);
}

// Sets the end time only and leaves the media state alone, so refusing, cancelling and closing
// write the same thing. The session test must match the one in InviteChat, or records would be
// left without an end.
void TAudioCmdSender::EndCall(const QString& sessionId) {
  TUserDB* db = App().MyUserDB();
  if (!db || !IsPlainAudioCall(sessionId)) return;
  db->ChatMediasTable().SetEndDate(sessionId, kCallMediaAudio, App().GetServerTimeUtc());
}

void TAudioCmdSender::MuteMic(int64_t groupId, int64_t userId, bool mute) {
  TAudioApi::AudioMuteMic(groupId, userId, mute);
}
void TAudioCmdSender::MuteSpeaker(int64_t groupId, int64_t userId, bool mute) {
  TAudioApi::AudioMuteSpeaker(groupId, userId, mute);
}
// Speaker volume is set for one user in one group, whereas SetMicMaxVolume names neither.
void TAudioCmdSender::SetSpeakerMaxVolume(int64_t groupId, int64_t userId, int volume) {
  TAudioApi::AudioSetSpeakerMaxVolume(groupId, userId, volume);
}
void TAudioCmdSender::SetMicMaxVolume(int volume) { TAudioApi::AudioSetMicMaxVolume(volume); }
void TAudioCmdSender::EnumDevices() { TAudioApi::AudioEnumDevices(); }
void TAudioCmdSender::SetDefaultDevice(const QString& deviceIn, const QString& deviceOut) {
  TAudioApi::AudioSetDefaultDevice(deviceIn, deviceOut);
}
void TAudioCmdSender::TestDevice(const QString& deviceIdIn, const QString& deviceIdOut) {
  TAudioApi::AudioTestDevice(deviceIdIn, deviceIdOut);
}
void TAudioCmdSender::EndTestDevice(const QString&, const QString&) {}
void TAudioCmdSender::StartRecord(const QString& recordId) { TAudioApi::AudioStartRecord(recordId); }
void TAudioCmdSender::StopRecord(const QString& recordId) { TAudioApi::AudioStopRecord(recordId); }
void TAudioCmdSender::StartPlay(const QString& fileName, QObject* requester) {
  TAudioApi::AudioStartPlay(fileName, requester);
}
void TAudioCmdSender::StopPlay() { TAudioApi::AudioStopPlay(); }

}  // namespace quarv
