#pragma once

// The records that the group module builds: the group-manager and group-file
// records for the database service (posted as 189), the group channel
// records, the peer record carried by the IM module (108) and the group
// envelope carried by the signalling server (101). Only the fields named
// are set.
//
// Any thread; no state.

#include <cstdint>
#include <string>
#include <vector>

#include "mediamessage.pb.h"
#include "message.pb.h"

namespace clanvo {

// eDBMessageType 4, operation MANAGER of groupType with a manager record of
// that type (its sub-record left for the caller).
MDBMediaMessage ManagerRecord(int groupType, EGROUPMANAGERTYPE type);
// eDBMessageType 4 with a copy of the operation (a relay to the database).
MDBMediaMessage RelayRecord(const MGroupOperMessage& operation);
// The member list of a discussion.
MDBMediaMessage MemberListRequest(std::int64_t groupId);
// eDBMessageType 4, operation FILE of groupType with a file record of that
// type for groupId.
MDBMediaMessage FileRecord(int groupType, EMGROPERTYPE type, std::int64_t groupId);

// Group channel records.
MGroupTransMessage RouteRecord(ERouterType type, std::int64_t me, const std::string& mediaId);
MGroupTransMessage HeartbeatRecord();
MGroupTransMessage MemberRecord(int groupType, std::int64_t groupId, EMEMBEROPERTYPE type);
MGroupTransMessage ManagerChannelRecord(int groupType, std::int64_t groupId,
                                        const MGroupManagerMessage& manager);
MGroupTransMessage FileNotice(std::int64_t groupId, const MGroupFileMessage& file);

// What the IM module carries to another user: eIMType 9 from me to dst.
MIMTransMessage PeerRecord(std::int64_t me, std::int64_t dst, const std::string& dbRecord);
// What the signalling server carries to one user.
QuarvMessage GroupEnvelope(const MGroupOperMessage& operation, std::int64_t user);

// The user that an operation names as acting (the source of create, invite,
// accept and refuse of an invitation); false for any other operation.
bool ActingUser(const MGroupManagerMessage& manager, std::int64_t& user);

}  // namespace clanvo
