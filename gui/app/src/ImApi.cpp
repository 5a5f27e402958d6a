/*
 * Carries instant-messaging traffic between the program and the facade's C interface, in both
 * directions. Going out, a TImApi method writes a log line through MsgMonitor(), turns any wide
 * text into UTF-8 and calls the global function. Coming in, the facade enters the free functions
 * through the table that RegisterCallbacks fills; each one logs its arguments, packs them into a
 * message object and posts it on the bus. RegisterCallbacks has to succeed before messages can
 * arrive this way. The void request methods give their caller no result, while the queries read a
 * value back and log it after the call.
 */
#include "quarv/ImApi.h"

#include <QtGlobal>
#include <memory>

#include "ApiLogText.h"
#include "facadex/Facadex.h"
#include "quarv/ImMsgs.h"
#include "quarv/QMsgMonitor.h"

namespace quarv {

using apilog::TApiLogText;

namespace {

// The number is passed on unread: 0 and any other value take the same path, and its meaning is
// left to the code that receives the message.
void OnImConnectServerResult(int nResult) {
  MsgMonitor().LogRecv(TApiLogText("OnImConnectServerResult").Int("nResult", nResult).Text());
  auto msg = std::make_unique<TImConnectServerResultMsg>();
  msg->ConnectResult = nResult;
  MsgMonitor().Post(std::move(msg));
}

// No field is set, so a receiver has only the message type to go on.
void OnImServerDisconnected() {
  MsgMonitor().LogRecv(TApiLogText("OnImServerDisconnected").Text());
  MsgMonitor().Post(std::make_unique<TImServerDisconnectedMsg>());
}

void OnImMeLoginResult(long long nUserID, int nStatus, long long nServerTime, const char* szDBID,
                       int nResult) {
  // The message is built before logging because the converted DBID is used twice, in the log line
  // and as payload; one conversion serves both, so they show the same text.
  auto msg = std::make_unique<TImMeLoginResultMsg>();
  msg->UserID = nUserID;
  msg->Status = nStatus;
  // Stored as it came, with no change of unit or time zone, so any conversion belongs to the code
  // that reads the message.
  msg->ServerTimeUTC = nServerTime;
  msg->DBID = ApiCText(szDBID);
  msg->LoginResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnImMeLoginResult")
                           .Int("nUserID", nUserID)
                           .Int("nStatus", nStatus)
                           .Int("nServerTime", nServerTime)
                           .Str("szDBID", msg->DBID)
                           .Int("nResult", nResult)
                           .Text());
  // Posting comes last: the move leaves msg null, so a log line placed after it would read
  // msg->DBID through a null pointer.
  MsgMonitor().Post(std::move(msg));
}

void OnImMeLogout(int nErrorCode) {
  MsgMonitor().LogRecv(TApiLogText("OnImMeLogout").Int("nErrorCode", nErrorCode).Text());
  auto msg = std::make_unique<TImMeLogoutMsg>();
  msg->Reason = nErrorCode;
  MsgMonitor().Post(std::move(msg));
}

// Nothing here remembers earlier reports, so a message is posted even when nNewStatus repeats the
// last value for that user.
void OnImUserStatusReport(long long nUserID, int nUEType, int nNewStatus, const char* szStatusDesc) {
  auto msg = std::make_unique<TImUserStatusReportMsg>();
  msg->UserID = nUserID;
  msg->UEType = nUEType;
  msg->NewStatus = nNewStatus;
  msg->StatusDesc = ApiCText(szStatusDesc);
  MsgMonitor().LogRecv(TApiLogText("OnImUserStatusReport")
                           .Int("nUserID", nUserID)
                           .Int("nUEType", nUEType)
                           .Int("nNewStatus", nNewStatus)
                           .Str("szStatusDesc", msg->StatusDesc)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

void OnImUserBaseInfoReport(long long nUserID, const char* szUserXml) {
  auto msg = std::make_unique<TImUserBaseInfoReportMsg>();
  msg->UserID = nUserID;
  msg->UserXml = ApiCText(szUserXml);
  MsgMonitor().LogRecv(
      TApiLogText("OnImUserBaseInfoReport").Int("nUserID", nUserID).Str("szUserXml", msg->UserXml).Text());
  MsgMonitor().Post(std::move(msg));
}

void OnImSearchUsersResult(const char* szUsersXml) {
  // Measured once and shared by the log and the message, so both describe the same span of bytes.
  const qsizetype size = ApiCTextSize(szUsersXml);
  // The text of this line holds only the pointer; the list itself goes along as raw data with its
  // size, unlike the user XML above, which is written into the line as a string.
  MsgMonitor().LogRecv(TApiLogText("OnImSearchUsersResult").Ptr("szUsersXml", szUsersXml).Text(), szUsersXml,
                       size);
  auto msg = std::make_unique<TImSearchUsersResultMsg>();
  msg->SetData(szUsersXml, size);
  MsgMonitor().Post(std::move(msg));
}

void OnImModifyFriendMemoNameResult(long long nUserID, const char* szNewMemoName) {
  auto msg = std::make_unique<TImModiftyFriendMemoNameResultMsg>();
  msg->UserID = nUserID;
  msg->NewMemoName = ApiCText(szNewMemoName);
  MsgMonitor().LogRecv(TApiLogText("OnImModifyFriendMemoNameResult")
                           .Int("nUserID", nUserID)
                           .Str("szNewMemoName", msg->NewMemoName)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

void OnImUserAvatarReport(int nAvatarType, long long nUserID, const char* szAvatarName) {
  auto msg = std::make_unique<TImUserAvatarReportMsg>();
  msg->AvatarType = nAvatarType;
  msg->UserID = nUserID;
  msg->AvatarName = ApiCText(szAvatarName);
  MsgMonitor().LogRecv(TApiLogText("OnImUserAvatarReport")
                           .Int("nAvatarType", nAvatarType)
                           .Int("nUserID", nUserID)
                           .Str("szAvatarName", msg->AvatarName)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

// Begin and end are two separate messages without fields. Nothing here counts or pairs them, and
// reports that come between are posted like any others, so only the posting order sets them apart.
void OnImOfflineDataReportBegin() {
  MsgMonitor().LogRecv(TApiLogText("OnImOfflineDataReportBegin").Text());
  MsgMonitor().Post(std::make_unique<TImOfflineDataReportBeginMsg>());
}

void OnImOfflineDataReportEnd() {
  MsgMonitor().LogRecv(TApiLogText("OnImOfflineDataReportEnd").Text());
  MsgMonitor().Post(std::make_unique<TImOfflineDataReportEndMsg>());
}

void OnImCreatePhoneFriendResult(const char* szPhoneFriendXml, int nResult) {
  auto msg = std::make_unique<TImCreatePhoneFriendResultMsg>();
  msg->PhoneFriendXml = ApiCText(szPhoneFriendXml);
  msg->CreateResult = nResult;
  MsgMonitor().LogRecv(TApiLogText("OnImCreatePhoneFriendResult")
                           .Str("szPhoneFriendXml", msg->PhoneFriendXml)
                           .Int("nResult", nResult)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

void OnImSysNoticeReport(long long nNoticeID, int nNoticeType, const char* szNoticeTitle,
                         const char* szNoticeUrl, long long nIssueTime) {
  auto msg = std::make_unique<TImSysNoticeReportMsg>();
  msg->NoticeID = nNoticeID;
  msg->NoticeType = nNoticeType;
  msg->NoticeTitle = ApiCText(szNoticeTitle);
  msg->NoticeURL = ApiCText(szNoticeUrl);
  msg->IssueTime = nIssueTime;
  MsgMonitor().LogRecv(TApiLogText("OnImSysNoticeReport")
                           .Int("nNoticeID", nNoticeID)
                           .Int("nNoticeType", nNoticeType)
                           .Str("szNoticeTitle", msg->NoticeTitle)
                           .Str("szNoticeUrl", msg->NoticeURL)
                           .Int("nIssueTime", nIssueTime)
                           .Text());
  MsgMonitor().Post(std::move(msg));
}

void OnImUserDestroyed(long long nUserID) {
  MsgMonitor().LogRecv(TApiLogText("OnImUserDestroyed").Int("nUserID", nUserID).Text());
  auto msg = std::make_unique<TImUserDestroyedMsg>();
  msg->UserID = nUserID;
  MsgMonitor().Post(std::move(msg));
}

void OnImCreateValidateCodeResult(int nResult) {
  MsgMonitor().LogRecv(TApiLogText("OnImCreateValidateCodeResult").Int("nResult", nResult).Text());
  auto msg = std::make_unique<TImCreateValidateCodeResultMsg>();
  msg->CreateResult = nResult;
  MsgMonitor().Post(std::move(msg));
}

void OnImRegisterPhoneUserResult(int nResult) {
  MsgMonitor().LogRecv(TApiLogText("OnImRegisterPhoneUserResult").Int("nResult", nResult).Text());
  auto msg = std::make_unique<TImRegisterPhoneUserResultMsg>();
  msg->RegisterResult = nResult;
  MsgMonitor().Post(std::move(msg));
}

void OnImUpdateUserPwdResult(int nResult) {
  MsgMonitor().LogRecv(TApiLogText("OnImUpdateUserPwdResult").Int("nResult", nResult).Text());
  auto msg = std::make_unique<TImUpdateUserPwdResultMsg>();
  msg->UpdateResult = nResult;
  MsgMonitor().Post(std::move(msg));
}

// A query's buffer text: up to its first zero.
QString BufferText(const QByteArray& buffer) { return ApiUtf8ToWide(QByteArray(buffer.constData())); }

}  // namespace

bool TImApi::InitializeFacadex(const QString& dataPath) {
  // Logged before the call, so the attempt is on record even if the facade does not return.
  MsgMonitor().LogSend(TApiLogText("InitializeFacadex").Str("szDataPath", dataPath).Text());
  // The leading :: selects the facade's function; without it the name would resolve to this
  // member. The UTF-8 temporary lives until the end of the full expression, so its pointer is good
  // for the whole call but not after it. The other wrappers rely on the same two rules.
  return ::InitializeFacadex(ApiWideToUtf8(dataPath).constData());
}

bool TImApi::StopFacadex() {
  MsgMonitor().LogSend(TApiLogText("StopFacadex").Text());
  return ::StopFacadex();
}

bool TImApi::RegisterCallbacks() {
  // The braces zero the record, so a callback slot left unassigned below is null and not a stray
  // address.
  ImCallbacks callbacks{};
  // Taken with sizeof so that the stated size follows the struct when a member is added.
  callbacks.cbSize = sizeof(ImCallbacks);
  MsgMonitor().LogSend(TApiLogText("ImRegisterCallbacks").Int("callbacks.cbSize", callbacks.cbSize).Text());
  // Slots and handlers are paired by hand, and the names differ in places: OnImOfflineStart takes
  // OnImOfflineDataReportBegin. The compiler checks only the signature. Five of these handlers
  // take a single int, so swapping the ones for OnImLogout and OnImUpdateUserPwd would still
  // build, and each event would then post the other's message type.
  callbacks.OnImConnectResult = &OnImConnectServerResult;
  callbacks.OnImDisconnected = &OnImServerDisconnected;
  callbacks.OnImLogin = &OnImMeLoginResult;
  callbacks.OnImLogout = &OnImMeLogout;
  callbacks.OnImUserStatusReport = &OnImUserStatusReport;
  callbacks.OnImUserBaseInfoReport = &OnImUserBaseInfoReport;
  callbacks.OnImSearchUsersResult = &OnImSearchUsersResult;
  callbacks.OnImChangeFriendMemoNameResult = &OnImModifyFriendMemoNameResult;
  callbacks.OnImUserAvatarReport = &OnImUserAvatarReport;
  callbacks.OnImOfflineStart = &OnImOfflineDataReportBegin;
  callbacks.OnImOfflineEnd = &OnImOfflineDataReportEnd;
  callbacks.OnImPhoneFriendCreateResult = &OnImCreatePhoneFriendResult;
  callbacks.OnImSysNoticeReport = &OnImSysNoticeReport;
  callbacks.OnImUserDestroyed = &OnImUserDestroyed;
  callbacks.OnImUserCreateValidateCode = &OnImCreateValidateCodeResult;
  callbacks.OnImRegisterPhoneUser = &OnImRegisterPhoneUserResult;
  callbacks.OnImUpdateUserPwd = &OnImUpdateUserPwdResult;
  // The record is a local, so the address passed here is valid only until this method returns.
  const bool registered = ::ImRegisterCallbacks(&callbacks);
  // The assertion normally disappears when QT_NO_DEBUG is defined; the returned false is then the
  // only sign of a refusal, so the caller has to look at it.
  Q_ASSERT_X(registered, "TImApi::RegisterCallbacks", "the facade refused the IM callback record");
  return registered;
}

// Masked is given the parameter's name and no value, so the password cannot get into the log line
// through it. The flag is logged as 1 or 0 but goes to the facade as a bool.
void TImApi::ImLogin(const QString& user, const QString& password, int onlineStatus, int ueType,
                     const QString& uiId, bool anonymous) {
  MsgMonitor().LogSend(TApiLogText("ImLogin")
                           .Str("szUser", user)
                           .Masked("szPassword")
                           .Int("nOnlineStatus", onlineStatus)
                           .Int("nUEType", ueType)
                           .Str("szUIID", uiId)
                           .Int("bAnonymous", anonymous ? 1 : 0)
                           .Text());
  ::ImLogin(ApiWideToUtf8(user).constData(), ApiWideToUtf8(password).constData(), onlineStatus, ueType,
            ApiWideToUtf8(uiId).constData(), anonymous);
}

void TImApi::ImLogout() {
  MsgMonitor().LogSend(TApiLogText("ImLogout").Text());
  ::ImLogout();
}

void TImApi::ImChangeMyStatus(int status, const QString& statusDesc) {
  MsgMonitor().LogSend(
      TApiLogText("ImChangeMyStatus").Int("nStatus", status).Str("szStatusDesc", statusDesc).Text());
  ::ImChangeMyStatus(status, ApiWideToUtf8(statusDesc).constData());
}

void TImApi::ImChangeMyBaseInfo(const QString& userXml) {
  MsgMonitor().LogSend(TApiLogText("ImChangeMyBaseInfo").Str("szUserXml", userXml).Text());
  ::ImChangeMyBaseInfo(ApiWideToUtf8(userXml).constData());
}

// The avatar must point to at least avatarLen bytes, because the pair is handed unchanged to both
// the log and the facade. The text line shows just the address and length; the image bytes travel
// beside it.
void TImApi::ImChangeCustomAvatar(const void* avatar, int avatarLen, const QString& fileExt) {
  MsgMonitor().LogSend(TApiLogText("ImChangeCustomAvatar")
                           .Ptr("pAvatarAddr", avatar)
                           .Int("nAvatarLen", avatarLen)
                           .Str("szFileExt", fileExt)
                           .Text(),
                       avatar, avatarLen);
  ::ImChangeCustomAvatar(avatar, avatarLen, ApiWideToUtf8(fileExt).constData());
}

void TImApi::ImChangeSystemAvatar(const QString& avatarName) {
  MsgMonitor().LogSend(TApiLogText("ImChangeSystemAvatar").Str("szAvatarName", avatarName).Text());
  ::ImChangeSystemAvatar(ApiWideToUtf8(avatarName).constData());
}

void TImApi::ImChangeFriendMemoName(int64_t userId, const QString& newMemoName) {
  MsgMonitor().LogSend(
      TApiLogText("ImChangeFriendMemoName").Int("nUserID", userId).Str("szNewMemoName", newMemoName).Text());
  ::ImChangeFriendMemoName(userId, ApiWideToUtf8(newMemoName).constData());
}

// The info is not returned here. Reports of this kind come in through OnImUserBaseInfoReport,
// where nUserID tells which user they concern.
void TImApi::ImGetUserBaseInfo(int64_t userId) {
  MsgMonitor().LogSend(TApiLogText("ImGetUserBaseInfo").Int("nUserID", userId).Text());
  ::ImGetUserBaseInfo(userId);
}

// The index and count go over as given, so their range is the facade's to judge.
// OnImSearchUsersResult receives just the XML, and nothing in this code ties an answer to the
// search that asked for it.
void TImApi::ImSearchUsers(const QString& keyword, int fromIndex, int count) {
  MsgMonitor().LogSend(TApiLogText("ImSearchUsers")
                           .Str("szKeyword", keyword)
                           .Int("nFromIndex", fromIndex)
                           .Int("nCount", count)
                           .Text());
  ::ImSearchUsers(ApiWideToUtf8(keyword).constData(), fromIndex, count);
}

void TImApi::ImCreatePhoneFriend(const QString& phoneFriendXml) {
  MsgMonitor().LogSend(TApiLogText("ImCreatePhoneFriend").Str("szPhoneFriendXml", phoneFriendXml).Text());
  ::ImCreatePhoneFriend(ApiWideToUtf8(phoneFriendXml).constData());
}

void TImApi::ImUpdatePhoneFriend(int64_t phoneFriendUserId, const QString& phoneFriendXml) {
  MsgMonitor().LogSend(TApiLogText("ImUpdatePhoneFriend")
                           .Int("nPhoneFriendUserID", phoneFriendUserId)
                           .Str("szPhoneFriendXml", phoneFriendXml)
                           .Text());
  ::ImUpdatePhoneFriend(phoneFriendUserId, ApiWideToUtf8(phoneFriendXml).constData());
}

void TImApi::ImDeletePhoneFriend(int64_t phoneFriendUserId) {
  MsgMonitor().LogSend(
      TApiLogText("ImDeletePhoneFriend").Int("nPhoneFriendUserID", phoneFriendUserId).Text());
  ::ImDeletePhoneFriend(phoneFriendUserId);
}

void TImApi::ImCreateValidateCode(const QString& phoneNumber) {
  MsgMonitor().LogSend(TApiLogText("ImCreateValidateCode").Str("szPhoneNumber", phoneNumber).Text());
  ::ImCreateValidateCode(ApiWideToUtf8(phoneNumber).constData());
}

// The validation code is masked like a password, although it is a plain int, so the log shows that
// one was sent but not which.
void TImApi::ImRegisterPhoneUser(const QString& phoneNumber, int validateCode) {
  MsgMonitor().LogSend(
      TApiLogText("ImRegisterPhoneUser").Str("szPhoneNumber", phoneNumber).Masked("nValidateCode").Text());
  ::ImRegisterPhoneUser(ApiWideToUtf8(phoneNumber).constData(), validateCode);
}

void TImApi::ImUpdateUserPwd(const QString& oldPassword, const QString& newPassword) {
  MsgMonitor().LogSend(TApiLogText("ImUpdateUserPwd").Masked("szOldPassword").Masked("szNewPassword").Text());
  ::ImUpdateUserPwd(ApiWideToUtf8(oldPassword).constData(), ApiWideToUtf8(newPassword).constData());
}

void TImApi::ImSetServerAddressAndPort(const QString& serverAddress, int port) {
  MsgMonitor().LogSend(TApiLogText("ImSetServerAddressAndPort")
                           .Str("szServerAddress", serverAddress)
                           .Int("nPort", port)
                           .Text());
  ::ImSetServerAddressAndPort(ApiWideToUtf8(serverAddress).constData(), port);
}

// Both parameters are outputs: whatever the caller had in them is overwritten, also when the
// facade supplies nothing.
void TImApi::ImGetServerAddressAndPort(QString& serverAddress, int& port) {
  // The zero fill gives shorter text an end and makes an untouched buffer read as an empty string.
  // If the facade writes the four bytes of "host", BufferText stops at the fifth byte, which is
  // still zero, and returns "host".
  QByteArray buffer(kServerAddressBufferSize, '\0');
  // Cleared first, so a call that leaves the port alone yields 0 and not the caller's old value.
  port = 0;
  ::ImGetServerAddressAndPort(buffer.data(), kServerAddressBufferSize, &port);
  serverAddress = BufferText(buffer);
  // Logged after the call, unlike the requests above, because the values to show exist only now;
  // the After- prefix marks this.
  MsgMonitor().LogSend(TApiLogText("After-ImGetServerAddressAndPort")
                           .Str("szServerAddress", serverAddress)
                           .Int("nPort", port)
                           .Text());
}

QString TImApi::ImGetChangePasswordUrl() {
  // The allocation and the size given to the facade use the same constant and must stay equal, or
  // the facade would be told of room that is not there.
  QByteArray buffer(kUrlBufferSize, '\0');
  ::ImGetChangePasswordUrl(buffer.data(), kUrlBufferSize);
  const QString url = BufferText(buffer);
  MsgMonitor().LogSend(QStringLiteral("After-ImGetChangePasswordUrl: Result=") + url + QLatin1Char(')'));
  return url;
}

QString TImApi::ImGetForgetPasswordUrl() {
  QByteArray buffer(kUrlBufferSize, '\0');
  ::ImGetForgetPasswordUrl(buffer.data(), kUrlBufferSize);
  const QString url = BufferText(buffer);
  MsgMonitor().LogSend(QStringLiteral("After-ImGetForgetPasswordUrl: Result=") + url + QLatin1Char(')'));
  return url;
}

// Nothing is cached: each call asks the facade again, so the answer may differ between calls.
bool TImApi::ImGetHasModule(int type) {
  const bool has = ::ImGetHasModule(type);
  MsgMonitor().LogSend(QStringLiteral("After-ImGetHasModule(nType=") + QString::number(type) +
                       QStringLiteral("): Result=") +
                       (has ? QStringLiteral("True") : QStringLiteral("False")) + QLatin1Char(')'));
  return has;
}

}  // namespace quarv
