/*
 * Passes recording, live broadcast and stored-video requests on to TRecordApi, one call per
 * method. The methods keep no state, so a stop is sent whether or not a start came before it.
 */
#include "quarv/RecordCmdSender.h"

#include "quarv/RecordApi.h"

namespace quarv {

// Only asks for the settings; no result comes back through this method.
void TRecordCmdSender::GetRecordSettings() { TRecordApi::RecordGetRecordSettings(); }
// The XML is passed on as given, so its form is up to the caller.
void TRecordCmdSender::SetRecordSettings(const QString& settingsXml) {
  TRecordApi::RecordSetRecordSettings(settingsXml);
}
void TRecordCmdSender::StartLocalRecord() { TRecordApi::RecordStartLocalRecord(); }
void TRecordCmdSender::StopLocalRecord() { TRecordApi::RecordStopLocalRecord(); }
void TRecordCmdSender::StartServerRecord(const QString& recordId, const QString& recordName) {
  TRecordApi::RecordStartServerRecord(recordId, recordName);
}
void TRecordCmdSender::StopServerRecord() { TRecordApi::RecordStopServerRecord(); }
void TRecordCmdSender::StartLiveBroadcast(const QString& recordId, const QString& recordName) {
  TRecordApi::RecordStartLiveBroadcast(recordId, recordName);
}
void TRecordCmdSender::StopLiveBroadcast() { TRecordApi::RecordStopLiveBroadcast(); }
void TRecordCmdSender::DeleteVod(int64_t groupId, const QString& vodId) {
  TRecordApi::RecordDeleteVod(groupId, vodId);
}
void TRecordCmdSender::GetVodSnapshot(int64_t groupId, const QString& vodId, const QString& url) {
  TRecordApi::RecordGetVodSnapshot(groupId, vodId, url);
}

}  // namespace quarv
