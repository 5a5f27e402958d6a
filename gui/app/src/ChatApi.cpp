/*
 * Bridges the chat part of the GUI and the C-style facade in both directions. RegisterCallbacks
 * hands the facade a record of free functions, each of which copies its arguments into a message
 * object, logs the call and posts the object through MsgMonitor(). The TChatApi methods go the
 * other way: they log the request, turn QString arguments into UTF-8 and call the global facade
 * function of the same name. The send methods return nothing, so an outcome can reach the GUI only
 * as a posted message, and only once the callbacks are registered.
 */
#include "quarv/ChatApi.h"

#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/ChatMsgs.h"
#include "quarv/QMsgMonitor.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

// Posts the message whatever nResult holds, because the handler never branches on it. Receivers
// have to read SendResult themselves before treating the text as delivered.
void OnChatSendTextMessageResult(int nGroupType, long long nGroupID, long long nFromUserID,
                                 long long nToUserID, const char* szTextID, int nResult) {
  auto msg = std::make_unique<TChatSendTextMessageResultMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->FromUserID = nFromUserID;
  msg->ToUserID = nToUserID;
  msg->TextID = ApiCText(szTextID);
  msg->SendResult = nResult;
  // The log call must stay ahead of Post: it reads msg->TextID, and after the std::move below msg
  // no longer owns the object. Logging the converted field also avoids running ApiCText on the
  // same pointer twice.
  MsgMonitor().LogRecv(TApiLogText("OnChatSendTextMessageResult")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Int("nFromUserID", nFromUserID)
                           .Int("nToUserID", nToUserID)
                           .Str("szTextID", msg->TextID)
                           .Int("nResult", nResult)
                           .Text());
  // Ownership passes to the monitor here, so msg must not be touched afterwards.
  MsgMonitor().Post(std::move(msg));
}

void OnChatSendBinaryMessageResult(int nGroupType, long long nGroupID, long long nFromUserID,
                                   long long nToUserID, int nBinaryType, const char* szBinaryID,
                                   int nResult) {
  auto msg = std::make_unique<TChatSendBinaryMessageResultMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->FromUserID = nFromUserID;
  msg->ToUserID = nToUserID;
  msg->BinaryType = nBinaryType;
  msg->BinaryID = ApiCText(szBinaryID);
  msg->SendResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnChatSendBinaryMessageResult")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Int("nFromUserID", nFromUserID)
                           .Int("nToUserID", nToUserID)
                           .Int("nBinaryType", nBinaryType)
                           .Str("szBinaryID", msg->BinaryID)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// The body arrives as pointer plus length instead of a C string, so it goes through SetData as
// bytes and is not converted by ApiCText the way the ID is.
void OnChatRecvTextMessage(int nGroupType, long long nGroupID, long long nFromUserID, long long nToUserID,
                           long long nTime, const char* szTextID, const void* pTextData, int nTextLen) {
  auto msg = std::make_unique<TChatRecvTextMessageMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->FromUserID = nFromUserID;
  msg->ToUserID = nToUserID;
  msg->TimeUTC = nTime;
  msg->TextID = ApiCText(szTextID);
  msg->SetData(pTextData, nTextLen);
  // The parameter list shows only the address and length of the body. The body itself goes to the
  // log as a separate data block, taken from the message and not from pTextData, so SetData has to
  // run first.
  MsgMonitor().LogRecv(TApiLogText("OnChatRecvTextMessage")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Int("nFromUserID", nFromUserID)
                           .Int("nToUserID", nToUserID)
                           .Int("nTime", nTime)
                           .Str("szTextID", msg->TextID)
                           .Ptr("pTextData", pTextData)
                           .Int("nTextLen", nTextLen)
                           .Text(),
                       msg->GetData(), msg->GetDataSize());
  MsgMonitor().Post(std::move(msg));
}

// Unlike the text variant this one carries no payload, just an ID and a file name; the message
// therefore has no data block and the log call has a single argument.
void OnChatRecvBinaryMessage(int nGroupType, long long nGroupID, long long nFromUserID, long long nToUserID,
                             long long nTime, int nBinaryType, const char* szBinaryID,
                             const char* szFileName) {
  auto msg = std::make_unique<TChatRecvBinaryMessageMsg>();
  msg->GroupType = nGroupType;
  msg->GroupID = nGroupID;
  msg->FromUserID = nFromUserID;
  msg->ToUserID = nToUserID;
  msg->TimeUTC = nTime;
  msg->BinaryType = nBinaryType;
  msg->BinaryID = ApiCText(szBinaryID);
  msg->FileName = ApiCText(szFileName);
  MsgMonitor().LogRecv(TApiLogText("OnChatRecvBinaryMessage")
                           .Int("nGroupType", nGroupType)
                           .Int("nGroupID", nGroupID)
                           .Int("nFromUserID", nFromUserID)
                           .Int("nToUserID", nToUserID)
                           .Int("nTime", nTime)
                           .Int("nBinaryType", nBinaryType)
                           .Str("szBinaryID", msg->BinaryID)
                           .Str("szFileName", msg->FileName)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// No group or user is passed here, so a receiver can match the result to a chat message only by
// BinaryType and BinaryID.
void OnChatMonitorRecvBinaryResult(int nBinaryType, const char* szBinaryID, int nResult) {
  auto msg = std::make_unique<TChatMonitorRecvBinaryResultMsg>();
  msg->BinaryType = nBinaryType;
  msg->BinaryID = ApiCText(szBinaryID);
  msg->DownloadResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnChatMonitorRecvBinaryResult")
                           .Int("nBinaryType", nBinaryType)
                           .Str("szBinaryID", msg->BinaryID)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

}  // namespace

bool TChatApi::RegisterCallbacks() {
  // The empty braces zero the record, so a slot that is not assigned below is a null pointer and
  // not stack garbage.
  ChatCallbacks callbacks{};
  // Taken from sizeof so that it follows the struct when fields are added. It has to be set before
  // the record is handed over.
  callbacks.cbSize = sizeof(ChatCallbacks);
  MsgMonitor().LogSend(TApiLogText("ChatRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  // The misspelled member name belongs to the facade's struct and must be kept for this to
  // compile. The five handlers all have different signatures, so assigning one to another's slot
  // is a type error.
  callbacks.OnChatSendTextMesasgeResult = &OnChatSendTextMessageResult;
  callbacks.OnChatSendBinaryMessageResult = &OnChatSendBinaryMessageResult;
  callbacks.OnChatRecvTextMessage = &OnChatRecvTextMessage;
  callbacks.OnChatRecvBinaryMessage = &OnChatRecvBinaryMessage;
  callbacks.OnChatMonitorRecvBinaryResult = &OnChatMonitorRecvBinaryResult;
  const bool registered = ::ChatRegisterCallbacks(&callbacks);
  // Q_ASSERT_X vanishes in builds that define QT_NO_DEBUG, which is why the registration call sits
  // outside it and the result is also returned. Callers must check that value.
  Q_ASSERT_X(registered, "TChatApi::RegisterCallbacks", "the facade refused the chat callback record");
  return registered;
}

// The body is passed on as the caller's own pointer and length, with no conversion, so the buffer
// has to stay valid for the whole call. textId is converted into a temporary QByteArray that lives
// until the end of the facade call statement.
void TChatApi::ChatSendTextMessage(TGroupType groupType, int64_t groupId, int64_t toUserId,
                                   const QString& textId, const char* text, int textLen) {
  // Logged as it always was: without its closing parenthesis.
  MsgMonitor().LogSend(TApiLogText("ChatSendTextMessage")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nToUserID", toUserId)
                           .Str("szTextID", textId)
                           .Ptr("szTextAddr", text)
                           .Int("nTextLen", textLen)
                           .Unclosed(),
                       text, textLen);
  ::ChatSendTextMessage(groupType, groupId, toUserId, ApiWideToUtf8(textId).constData(), text, textLen);
}

// The leading :: on the facade call matters: without it the name would resolve to this member
// function and not to the global one.
void TChatApi::ChatSendBinaryMessage(TGroupType groupType, int64_t groupId, int64_t toUserId, int binaryType,
                                     const QString& binaryId, const QString& fileName) {
  MsgMonitor().LogSend(TApiLogText("ChatSendBinaryMessage")
                           .Int("nGroupType", groupType)
                           .Int("nGroupID", groupId)
                           .Int("nToUserID", toUserId)
                           .Int("nBinaryType", binaryType)
                           .Str("szBinaryID", binaryId)
                           .Str("szFileName", fileName)
                           .Text());
  ::ChatSendBinaryMessage(groupType, groupId, toUserId, binaryType, ApiWideToUtf8(binaryId).constData(),
                          ApiWideToUtf8(fileName).constData());
}

// Takes the same type and ID pair that OnChatMonitorRecvBinaryResult reports back, which lets the
// caller connect a request with its result.
void TChatApi::ChatMonitorRecvBinary(int binaryType, const QString& binaryId) {
  MsgMonitor().LogSend(
      TApiLogText("ChatMonitorRecvBinary").Int("nBinaryType", binaryType).Str("szBinaryID", binaryId).Text());
  ::ChatMonitorRecvBinary(binaryType, ApiWideToUtf8(binaryId).constData());
}

}  // namespace quarv
