/*
 * Describes the instant messaging messages to the class-info system: connection and login, user
 * status and details, offline data, notices, and the results of account operations. Data travels
 * in listed fields, except for the user search result, which carries a TBaseStreamQMsg payload.
 * The begin and end messages for offline data have no fields and act as markers by their class
 * alone.
 */
#include "quarv/ImMsgs.h"

namespace quarv {

// A result field is an ordinary property to the bus and is separate from TQMsg's Return, which is
// the value Send hands back to the sender. When TQMsg::Assign copies between different message
// classes, ConnectResult here and LoginResult or TestResult below do not pair up, because
// properties are matched by name.
QUARV_QMSG_INFO(TImConnectServerResultMsg, TQMsg)
QUARV_QMSG_FIELD(ConnectResult)
QUARV_QMSG_END(TImConnectServerResultMsg)

QUARV_QMSG_INFO(TImServerDisconnectedMsg, TQMsg)
QUARV_QMSG_END(TImServerDisconnectedMsg)

QUARV_QMSG_INFO(TImMeLoginResultMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(Status)
QUARV_QMSG_FIELD(ServerTimeUTC)
QUARV_QMSG_FIELD(DBID)
QUARV_QMSG_FIELD(LoginResult)
QUARV_QMSG_END(TImMeLoginResultMsg)

QUARV_QMSG_INFO(TImMeLogoutMsg, TQMsg)
QUARV_QMSG_FIELD(Reason)
QUARV_QMSG_END(TImMeLogoutMsg)

QUARV_QMSG_INFO(TImUserStatusReportMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(UEType)
QUARV_QMSG_FIELD(NewStatus)
QUARV_QMSG_FIELD(StatusDesc)
QUARV_QMSG_END(TImUserStatusReportMsg)

QUARV_QMSG_INFO(TImUserBaseInfoReportMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(UserXml)
QUARV_QMSG_END(TImUserBaseInfoReportMsg)

QUARV_QMSG_INFO(TImSearchUsersResultMsg, TBaseStreamQMsg)
QUARV_QMSG_END(TImSearchUsersResultMsg)

QUARV_QMSG_INFO(TImModiftyFriendMemoNameResultMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(NewMemoName)
QUARV_QMSG_END(TImModiftyFriendMemoNameResultMsg)

QUARV_QMSG_INFO(TImUserAvatarReportMsg, TQMsg)
QUARV_QMSG_FIELD(AvatarType)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_FIELD(AvatarName)
QUARV_QMSG_END(TImUserAvatarReportMsg)

QUARV_QMSG_INFO(TImOfflineDataReportBeginMsg, TQMsg)
QUARV_QMSG_END(TImOfflineDataReportBeginMsg)

QUARV_QMSG_INFO(TImOfflineDataReportEndMsg, TQMsg)
QUARV_QMSG_END(TImOfflineDataReportEndMsg)

QUARV_QMSG_INFO(TImCreatePhoneFriendResultMsg, TQMsg)
QUARV_QMSG_FIELD(PhoneFriendXml)
QUARV_QMSG_FIELD(CreateResult)
QUARV_QMSG_END(TImCreatePhoneFriendResultMsg)

QUARV_QMSG_INFO(TImSysNoticeReportMsg, TQMsg)
QUARV_QMSG_FIELD(NoticeID)
QUARV_QMSG_FIELD(NoticeType)
QUARV_QMSG_FIELD(NoticeTitle)
QUARV_QMSG_FIELD(NoticeURL)
QUARV_QMSG_FIELD(IssueTime)
QUARV_QMSG_END(TImSysNoticeReportMsg)

QUARV_QMSG_INFO(TImUserDestroyedMsg, TQMsg)
QUARV_QMSG_FIELD(UserID)
QUARV_QMSG_END(TImUserDestroyedMsg)

QUARV_QMSG_INFO(TImCreateValidateCodeResultMsg, TQMsg)
QUARV_QMSG_FIELD(CreateResult)
QUARV_QMSG_END(TImCreateValidateCodeResultMsg)

QUARV_QMSG_INFO(TImRegisterPhoneUserResultMsg, TQMsg)
QUARV_QMSG_FIELD(RegisterResult)
QUARV_QMSG_END(TImRegisterPhoneUserResultMsg)

QUARV_QMSG_INFO(TImUpdateUserPwdResultMsg, TQMsg)
QUARV_QMSG_FIELD(UpdateResult)
QUARV_QMSG_END(TImUpdateUserPwdResultMsg)

QUARV_QMSG_INFO(TImTestConnectServerResultMsg, TQMsg)
QUARV_QMSG_FIELD(TestResult)
QUARV_QMSG_END(TImTestConnectServerResultMsg)

}  // namespace quarv
