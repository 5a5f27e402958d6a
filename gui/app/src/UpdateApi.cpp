/*
 * Forwards start and stop requests for the update check to the facade and turns its update
 * callbacks into posted messages. Neither request returns a result, so a found version and the
 * course of a download are known only through those messages, once RegisterCallbacks has run.
 */
#include "quarv/UpdateApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/UpdateMsgs.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

void OnUpdateNewVersionFound(const char* szSetupFile, const char* szInfoFile) {
  auto msg = std::make_unique<TUpdateNewVersionFoundMsg>();
  msg->SetupFile = ApiCText(szSetupFile);
  msg->InfoFile = ApiCText(szInfoFile);
  MsgMonitor().LogRecv(TApiLogText("OnUpdateNewVersionFound")
                           .Str("szSetupFile", msg->SetupFile)
                           .Str("szInfoFile", msg->InfoFile)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

void OnUpdateDownloadBegin(long long nFileSize) {
  auto msg = std::make_unique<TUpdateDownloadBeginMsg>();
  msg->FileSize = nFileSize;
  MsgMonitor().LogRecv(TApiLogText("OnUpdateDownloadBegin").Int("nFileSize", nFileSize).Text());
  MsgMonitor().Post(std::move(msg));
}

// Posts without a LogRecv line, unlike the other update handlers. The message holds just the byte
// count; the file size comes in TUpdateDownloadBeginMsg, so a receiver that needs both has to
// remember it.
void OnUpdateDownloadProgress(long long nBytesTransed) {
  auto msg = std::make_unique<TUpdateDownloadProgressMsg>();
  msg->BytesTransed = nBytesTransed;
  MsgMonitor().Post(std::move(msg));
}

void OnUpdateDownloadEnd(int nResult) {
  auto msg = std::make_unique<TUpdateDownloadEndMsg>();
  // The result code is passed on uninterpreted, so telling success from failure is up to the
  // receiver.
  msg->DownloadResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnUpdateDownloadEnd").Int("nResult", nResult).Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

bool TUpdateApi::RegisterCallbacks() {
  UpdateCallbacks callbacks{};
  callbacks.cbSize = sizeof(UpdateCallbacks);
  MsgMonitor().LogSend(
      TApiLogText("UpdateRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  callbacks.OnUpdateNewVersionFound = &OnUpdateNewVersionFound;
  callbacks.OnUpdateDownloadBegin = &OnUpdateDownloadBegin;
  callbacks.OnUpdateDownloadProgress = &OnUpdateDownloadProgress;
  callbacks.OnUpdateDownloadEnd = &OnUpdateDownloadEnd;
  // The slots must be filled before this call, since it is what hands the record over.
  const bool registered = ::UpdateRegisterCallbacks(&callbacks);
  Q_ASSERT_X(registered, "TUpdateApi::RegisterCallbacks", "the facade refused the update callback record");
  return registered;
}

void TUpdateApi::UpdateStartCheck() {
  MsgMonitor().LogSend(TApiLogText("UpdateStartCheck").Text());
  ::UpdateStartCheck();
}

void TUpdateApi::UpdateStopCheck() {
  MsgMonitor().LogSend(TApiLogText("UpdateStopCheck").Text());
  ::UpdateStopCheck();
}

}  // namespace quarv
