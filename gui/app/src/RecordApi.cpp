/*
 * Links the program to the facade's recording and video-on-demand functions. TRecordApi methods
 * log a request through MsgMonitor(), convert text to UTF-8 and call the C function of the same
 * name, returning nothing to the caller. Events travel the other way: the facade calls the free
 * functions registered by RegisterCallbacks, and each fills a message, logs the arguments and then
 * posts the message on the bus. Logging has to stay ahead of posting, since the move gives the
 * message away and several log lines read their text from it.
 */
#include "quarv/RecordApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "palvo/AttributeMask.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/RecordMsgs.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

void OnRecordSettingsReport(const char* szParamsXml) {
  // One length serves both the message and the log's raw data, so the two cannot disagree about
  // where the XML ends.
  const qsizetype size = ApiCTextSize(szParamsXml);
  auto msg = std::make_unique<TRecordSettingsReportMsg>();
  msg->SetData(szParamsXml, size);
  MsgMonitor().LogRecv(TApiLogText("OnRecordSettingsReport").Ptr("szParamsXml", szParamsXml).Text(),
                       szParamsXml, size);
  MsgMonitor().Post(std::move(msg));
}

// The message carries just the code and no file name, so it does not say which recording it
// concerns.
void OnLocalRecordError(int nErrorCode) {
  auto msg = std::make_unique<TRecordRecordErrorMsg>();
  msg->ErrorCode = nErrorCode;
  MsgMonitor().LogRecv(TApiLogText("OnLocalRecordError").Int("nErrorCode", nErrorCode).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnRecordStatusChanged(int nStatus) {
  auto msg = std::make_unique<TRecordStatusChangedMsg>();
  msg->Status = nStatus;
  MsgMonitor().LogRecv(TApiLogText("OnRecordStatusChanged").Int("nStatus", nStatus).Text());
  MsgMonitor().Post(std::move(msg));
}

// FileName is filled whatever nResult says, so a receiver has to read DoResult to learn how the
// start went. OnLocalRecordStoped treats its path the same way.
void OnLocalRecordStarted(const char* szFileName, int nResult) {
  auto msg = std::make_unique<TRecordLocalRecordStartedMsg>();
  msg->FileName = ApiCText(szFileName);
  msg->DoResult = nResult;
  MsgMonitor().LogRecv(
      TApiLogText("OnLocalRecordStarted").Str("szFileName", msg->FileName).Int("nResult", nResult).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnLocalRecordStoped(const char* szSavePath, int nResult) {
  auto msg = std::make_unique<TRecordLocalRecordStopedMsg>();
  msg->SavePath = ApiCText(szSavePath);
  msg->DoResult = nResult;
  MsgMonitor().LogRecv(
      TApiLogText("OnLocalRecordStoped").Str("szSavePath", msg->SavePath).Int("nResult", nResult).Text());
  MsgMonitor().Post(std::move(msg));
}

// The list is kept as raw bytes with its size, while the single-item reports below convert their
// XML to text. The conference number sits in its own field, so a receiver can sort lists without
// parsing them.
void OnVodListReport(long long nConfID, const char* szVodsXml) {
  const qsizetype size = ApiCTextSize(szVodsXml);
  auto msg = std::make_unique<TRecordVodListReportMsg>();
  msg->ConfID = nConfID;
  msg->SetData(szVodsXml, size);
  MsgMonitor().LogRecv(
      TApiLogText("OnVodListReport").Int("nConfID", nConfID).Ptr("szVodsXml", szVodsXml).Text(), szVodsXml,
      size);
  MsgMonitor().Post(std::move(msg));
}

void OnVodAdded(long long nGroupID, const char* szVodXml) {
  auto msg = std::make_unique<TRecordVodAddedMsg>();
  msg->GroupID = nGroupID;
  msg->VodXml = ApiCText(szVodXml);
  MsgMonitor().LogRecv(
      TApiLogText("OnVodAdded").Int("nGroupID", nGroupID).Str("szVodXml", msg->VodXml).Text());
  MsgMonitor().Post(std::move(msg));
}

// Only the two IDs are given, where OnVodAdded brings the item's XML; a receiver has to find the
// item by VodID in what it already holds.
void OnVodDeleted(long long nGroupID, const char* szVodID) {
  auto msg = std::make_unique<TRecordVodDeletedMsg>();
  msg->GroupID = nGroupID;
  msg->VodID = ApiCText(szVodID);
  MsgMonitor().LogRecv(
      TApiLogText("OnVodDeleted").Int("nGroupID", nGroupID).Str("szVodID", msg->VodID).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnVodSnapshotReport(const char* szVodID, const char* szFileName) {
  auto msg = std::make_unique<TRecordVodSnapshotReportMsg>();
  msg->VodID = ApiCText(szVodID);
  msg->FileName = ApiCText(szFileName);
  MsgMonitor().LogRecv(
      TApiLogText("OnVodSnapshotReport").Str("szVodID", msg->VodID).Str("szFileName", msg->FileName).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnLiveBroadcastStarted(long long nGroupID, const char* szVodXml) {
  auto msg = std::make_unique<TRecordLiveBroadcastStartedMsg>();
  msg->GroupID = nGroupID;
  msg->VodXml = ApiCText(szVodXml);
  MsgMonitor().LogRecv(
      TApiLogText("OnLiveBroadcastStarted").Int("nGroupID", nGroupID).Str("szVodXml", msg->VodXml).Text());
  MsgMonitor().Post(std::move(msg));
}

// The start report brings XML, but this one brings an ID and a user number, so a receiver cannot
// handle both with the same parsing.
void OnLiveBroadcastStoped(long long nGroupID, long long nUserID, const char* szVodID) {
  auto msg = std::make_unique<TRecordLiveBroadcastStopedMsg>();
  msg->GroupID = nGroupID;
  msg->UserID = nUserID;
  msg->VodID = ApiCText(szVodID);
  MsgMonitor().LogRecv(TApiLogText("OnLiveBroadcastStoped")
                           .Int("nGroupID", nGroupID)
                           .Int("nUserID", nUserID)
                           .Str("szVodID", msg->VodID)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

bool TRecordApi::RegisterCallbacks() {
  // Zeroed before filling, so a slot nobody assigns stays null.
  RecordCallbacks callbacks{};
  callbacks.cbSize = sizeof(RecordCallbacks);
  MsgMonitor().LogSend(
      TApiLogText("RecordRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  // The pairing is by slot, not by name: OnRecordError gets OnLocalRecordError. Handlers with
  // equal signatures can be swapped without a compile error, for example those for
  // OnLocalRecordStartResult and OnLocalRecordStopResult, and a start would then be posted as a
  // stop.
  callbacks.OnRecordSettingsReport = &OnRecordSettingsReport;
  callbacks.OnRecordError = &OnLocalRecordError;
  callbacks.OnRecordStatusChanged = &OnRecordStatusChanged;
  callbacks.OnLocalRecordStartResult = &OnLocalRecordStarted;
  callbacks.OnLocalRecordStopResult = &OnLocalRecordStoped;
  callbacks.OnRecordVodListReport = &OnVodListReport;
  callbacks.fnOnRecordVodAdded = &OnVodAdded;
  callbacks.fnOnRecordVodDeleted = &OnVodDeleted;
  callbacks.fnOnRecordVodSnapshotReport = &OnVodSnapshotReport;
  callbacks.fnOnRecordLiveBroadcastStarted = &OnLiveBroadcastStarted;
  callbacks.fnOnRecordLiveBroadcastStoped = &OnLiveBroadcastStoped;
  const bool registered = ::RecordRegisterCallbacks(&callbacks);
  // Where Qt assertions are compiled out, a refusal shows only in the return value.
  Q_ASSERT_X(registered, "TRecordApi::RegisterCallbacks",
             "the facade refused the recording and video-on-demand callback record");
  return registered;
}

void TRecordApi::RecordGetRecordSettings() {
  MsgMonitor().LogSend(TApiLogText("RecordGetRecordSettings").Text());
  ::RecordGetRecordSettings();
}

// Masking works on a copy made for the log; the facade still gets settingsXml whole, with the real
// address. Passing the masked copy on instead would replace the push address with the mask text.
// Only the rtmpurl attribute is hidden, so a new secret attribute would need its own masking step.
void TRecordApi::RecordSetRecordSettings(const QString& settingsXml) {
  // The push address may carry its stream key.
  const QString shown = QString::fromStdString(
      palvo::log::MaskAttribute(settingsXml.toStdString(), "rtmpurl", apilog::kMask.toStdString()));
  MsgMonitor().LogSend(TApiLogText("RecordSetRecordSettings").Str("szSettingsXml", shown).Text());
  ::RecordSetRecordSettings(ApiWideToUtf8(settingsXml).constData());
}

void TRecordApi::RecordStartLocalRecord() {
  MsgMonitor().LogSend(TApiLogText("RecordStartLocalRecord").Text());
  ::RecordStartLocalRecord();
}

void TRecordApi::RecordStopLocalRecord() {
  MsgMonitor().LogSend(TApiLogText("RecordStopLocalRecord").Text());
  ::RecordStopLocalRecord();
}

// Both parameters are strings, so a caller that swaps ID and name gets no compile error.
// RecordStartLiveBroadcast has the same parameter order.
void TRecordApi::RecordStartServerRecord(const QString& recordId, const QString& recordName) {
  MsgMonitor().LogSend(TApiLogText("RecordStartServerRecord")
                           .Str("szRecordID", recordId)
                           .Str("szRecordName", recordName)
                           .Text());
  ::RecordStartServerRecord(ApiWideToUtf8(recordId).constData(), ApiWideToUtf8(recordName).constData());
}

// Takes no ID, unlike the start call, so the caller cannot say which server recording is meant.
void TRecordApi::RecordStopServerRecord() {
  MsgMonitor().LogSend(TApiLogText("RecordStopServerRecord").Text());
  ::RecordStopServerRecord();
}

void TRecordApi::RecordStartLiveBroadcast(const QString& recordId, const QString& recordName) {
  MsgMonitor().LogSend(TApiLogText("RecordStartLiveBroadcast")
                           .Str("szRecordID", recordId)
                           .Str("szRecordName", recordName)
                           .Text());
  ::RecordStartLiveBroadcast(ApiWideToUtf8(recordId).constData(), ApiWideToUtf8(recordName).constData());
}

void TRecordApi::RecordStopLiveBroadcast() {
  MsgMonitor().LogSend(TApiLogText("RecordStopLiveBroadcast").Text());
  ::RecordStopLiveBroadcast();
}

// Starts a query and returns without the list; lists come in through OnVodListReport, whose
// nConfID can be compared with the number passed here.
void TRecordApi::RecordEnumVods(int64_t confId) {
  MsgMonitor().LogSend(TApiLogText("RecordEnumVods").Int("nConfID", confId).Text());
  ::RecordEnumVods(confId);
}

void TRecordApi::RecordDeleteVod(int64_t groupId, const QString& vodId) {
  MsgMonitor().LogSend(TApiLogText("RecordDeleteVod").Int("nGroupID", groupId).Str("szVodID", vodId).Text());
  ::RecordDeleteVod(groupId, ApiWideToUtf8(vodId).constData());
}

// No picture is returned. Snapshot reports arrive through OnVodSnapshotReport with the VodID and a
// file name but no group number, so VodID is what links a report to a request.
void TRecordApi::RecordGetVodSnapshot(int64_t groupId, const QString& vodId, const QString& url) {
  MsgMonitor().LogSend(TApiLogText("RecordGetVodSnapshot")
                           .Int("nGroupID", groupId)
                           .Str("szVodID", vodId)
                           .Str("szUrl", url)
                           .Text());
  ::RecordGetVodSnapshot(groupId, ApiWideToUtf8(vodId).constData(), ApiWideToUtf8(url).constData());
}

}  // namespace quarv
