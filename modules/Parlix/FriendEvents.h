#pragma once

// Message ids of ImUser's friend, phone-friend, server-list and SOAP features.

namespace parlix {

// GUI requests.
inline constexpr int kCreateGroupRequest = 11001;
inline constexpr int kModifyGroupRequest = 11003;
inline constexpr int kDelGroupRequest = 11004;
inline constexpr int kInviteJoinGroupRequest = 11006;
inline constexpr int kMoveUserToGroupRequest = 11007;
inline constexpr int kAcceptInviteRequest = 11008;
inline constexpr int kRefuseInviteRequest = 11009;
inline constexpr int kDelGroupUserRequest = 11013;
inline constexpr int kCreatePhoneFriendRequest = 10711;
inline constexpr int kDestroyPhoneFriendRequest = 10712;
inline constexpr int kUpdatePhoneFriendRequest = 10713;
inline constexpr int kCreateValidateCodeRequest = 10015;
inline constexpr int kRegisterPhoneUserRequest = 10016;
inline constexpr int kUpdateUserPwdRequest = 10017;

// Events to the GUI.
inline constexpr int kGroupUserAdded = 21001;
inline constexpr int kGroupUserDeleted = 21002;
inline constexpr int kGroupCreateResult = 21005;
inline constexpr int kGroupAdded = 21006;
inline constexpr int kGroupDestroyed = 21007;
inline constexpr int kGroupBaseInfo = 21008;
inline constexpr int kGroupUserMoved = 21010;
inline constexpr int kGroupUserInvite = 21011;
inline constexpr int kGroupInviteAccepted = 21012;
inline constexpr int kGroupInviteRefused = 21013;
inline constexpr int kGroupOperationError = 21014;
inline constexpr int kPhoneFriendCreated = 20705;
inline constexpr int kServerGroupInfo = 21701;
inline constexpr int kCreateValidateCodeResult = 20019;
inline constexpr int kRegisterPhoneUserResult = 20020;
inline constexpr int kUpdateUserPwdResult = 20021;

// The result of a friend-group request that the database answered as failed
// (no group id in its answer): 500 plus the operation (EMGROPERTYPE), in
// 21005 for a creation and in 21014 for a rename (506), deletion (502) or
// move (507).
inline constexpr int kGroupOperationFailedBase = 500;

// The configuration key that may move the web-management SOAP port.
inline constexpr char kSoapPortKey[] = "C2SProxy/soapport";

}  // namespace parlix
