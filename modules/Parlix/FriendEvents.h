#pragma once

// Constants of ImUser's friend, phone-friend and SOAP features (their message
// ids are the catalogue's, hubrix/MessageIds.h).

namespace parlix {

// The result of a friend-group request that the database answered as failed
// (no group id in its answer): 500 plus the operation (EMGROPERTYPE), in
// 21005 for a creation and in 21014 for a rename (506), deletion (502) or
// move (507).
inline constexpr int kGroupOperationFailedBase = 500;

// The configuration key that may move the web-management SOAP port.
inline constexpr char kSoapPortKey[] = "C2SProxy/soapport";

}  // namespace parlix
