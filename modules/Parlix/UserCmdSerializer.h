#pragma once

// The IM module's composing operations, in three families:
//   - the documents in which the module tells the GUI about users, groups,
//     crowds, servers and phone friends, and their readers;
//   - the data-operation envelopes of one-to-one media sessions;
//   - the requests to the server: database requests (posted as 189),
//     envelopes (posted as 101), IM and web-manager channel messages.
//
// Everything is a static operation: the class only carries the names (the
// base gives it the virtual destructor and nothing else). The element
// writers reuse the runtime's payload writers, so every module writes a
// user or a group the same way.
//
// Documents never hold a password of any user (sPassword, the SIP sPwd),
// whatever the record holds: they reach the GUI and its log lines.
//
// A builder whose inputs are always whole cannot fail and returns nothing;
// one that reads a text from the GUI, takes a number that must name an enum
// value or copies a message that may lack a required field returns false on
// damaged input and then leaves out untouched.
//
// Any thread; no state.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BaseCmdSerializer.h"
#include "P2PNetController.h"
#include "def.pb.h"
#include "mediamessage.pb.h"
#include "message.pb.h"
#include "xml/Element.h"

class CUserCmdSerializer : public CBaseCmdSerializer {
 public:
  // ---- Documents for the GUI ----

  // Full user form on an element the caller named ("user"): id always (0
  // without one), every other attribute when its field is present.
  static void WriteUser(const MUserBaseMessage& user, judo::Element& element);
  // Brief form: id, accounttype, uetype, nickname, each when present.
  static void WriteUserBrief(const MUserBaseMessage& user, judo::Element& element);
  // A phone friend inside a friend group: id, nickname, telephone, mobile
  // when present, accounttype always "3".
  static void WritePhoneUser(const MPhoneMessage& phone, judo::Element& element);
  // The answer to a phone-friend creation: groupid, userid, mobilephone,
  // telephone, username, all five always.
  static void WritePhone(const MPhoneMessage& phone, judo::Element& element);
  // name (also when empty), id, creatoruserid, creatornickname when present.
  static void WriteGroupBase(const MGroupBaseMessage& group, judo::Element& element);
  // The group base attributes, then authtype, size, announcement, summary.
  static void WriteCrowd(const MCrowdGroupMessage& crowd, judo::Element& element);
  // id and name, both always.
  static void WriteServer(const MServerMessage& server, judo::Element& element);
  // id always; name only when not empty.
  static void WriteGroupIdName(const std::string& name, int64_t id, judo::Element& element);
  // Appends to parent one element of that name for the group and, nested
  // inside it in list order, one for each sub-group.
  static void WriteGroupTree(const MGroupMessage& group, judo::Element& parent, std::string_view name);

  // Reads a user text (any root name) into user: every field that the text
  // can carry is set, a missing attribute giving an empty text or 0. False,
  // user untouched, when the text is not one whole XML document or its
  // authtype names no known value.
  [[nodiscard]] static bool ReadUserXml(const std::string& text, MUserBaseMessage& user);
  // The root of one whole XML text from the GUI, or null (logged once, as
  // what) when the text is not one.
  static std::unique_ptr<judo::Element> ParseText(const std::string& text, const char* what);
  // Copies account, id, nickname, avatar record, auth type and server id
  // (their defaults when unset); never a password.
  static void CopyUserSummary(const MUserBaseMessage& source, MUserBaseMessage& target);

  // ---- Data-operation envelopes of one-to-one media ----

  // eType 5, the business type, an invitation (3) of the media type with
  // nGroupID (also 0), the media ids appended after any already there, the
  // source record when its id is not 0, one destination entry appended when
  // its id is not 0.
  static void BuildInviteDataOper(const std::vector<std::string>& mediaIds, QuarvMessage& envelope,
                                  EMEDIATYPE mediaType, int64_t srcUserId, int32_t srcServerId,
                                  int64_t dstUserId, int32_t dstServerId, int64_t groupId,
                                  EBUSINESSTYPE businessType);
  static void BuildInviteDataOper(const std::string& mediaId, QuarvMessage& envelope, EMEDIATYPE mediaType,
                                  int64_t srcUserId, int32_t srcServerId, int64_t dstUserId,
                                  int32_t dstServerId, int64_t groupId, EBUSINESSTYPE businessType);
  // The same with a close (2); the source record and one destination entry
  // are written whatever the ids.
  static void BuildCloseDataOper(const std::vector<std::string>& mediaIds, QuarvMessage& envelope,
                                 EMEDIATYPE mediaType, int64_t srcUserId, int32_t srcServerId,
                                 int64_t dstUserId, int32_t dstServerId, int64_t groupId,
                                 EBUSINESSTYPE businessType);
  static void BuildCloseDataOper(const std::string& mediaId, QuarvMessage& envelope, EMEDIATYPE mediaType,
                                 int64_t srcUserId, int32_t srcServerId, int64_t dstUserId,
                                 int32_t dstServerId, int64_t groupId, EBUSINESSTYPE businessType);
  // The answer to an invitation: operation 3 with bInviteResult.
  static void SetInviteResult(QuarvMessage& envelope, bool result);
  static void SetCloseOper(QuarvMessage& envelope);
  // Turns a kept invitation into a close sent by userId: the operation
  // becomes 2 and, unless userId is the source, the source record and the
  // first destination entry change places. False, envelope untouched, when
  // it holds no data operation, or the exchange is needed but there is no
  // destination entry.
  [[nodiscard]] static bool MakeCloseFrom(QuarvMessage& envelope, int64_t userId);
  static void SetExtend(MExtendMessage& extend, const std::string& key, const std::string& value);
  // The value of the first extension entry whose key equals key byte for
  // byte; empty when there is none.
  static std::string GetExtend(const QuarvMessage& envelope, const std::string& key);

  // ---- Database requests (MDBMediaMessage, posted as 189) ----

  static void BuildOfflineNotifyRequest(std::string& out);
  static void BuildRefreshOtherServerRequest(int32_t domainId, std::string& out);
  static void BuildGroupMemberEndRequest(std::string& out);
  static void BuildPubGroupMembersRequest(int64_t orgId, int64_t groupId, std::string& out);
  static void BuildFriendGroupMembersRequest(int64_t groupId, std::string& out);
  static void BuildCrowdMembersRequest(int64_t groupId, std::string& out);
  static void BuildDiscussionMembersRequest(int64_t groupId, std::string& out);
  // False for a group type that EGROUPTYPE does not list.
  [[nodiscard]] static bool BuildGroupListRequest(int32_t groupType, std::string& out);
  static void BuildSearchMemberRequest(const std::string& keyword, int32_t firstIndex, int32_t count,
                                       std::string& out);
  static void BuildCreateFriendGroupRequest(const std::string& name, std::string& out);
  static void BuildDestroyFriendGroupRequest(int64_t groupId, std::string& out);
  static void BuildModifyFriendGroupRequest(int64_t groupId, const std::string& name, std::string& out);
  static void BuildMoveFriendRequest(int64_t userId, int64_t groupId, std::string& out);
  static void BuildGetBaseInfoRequest(int64_t userId, std::string& out);
  static void BuildSetBaseInfoRequest(const MUserBaseMessage& user, std::string& out);
  static void BuildSetCommentRequest(int64_t ownId, int64_t friendId, const std::string& comment,
                                     std::string& out);
  static void BuildFriendInviteRequest(int64_t ownId, int64_t groupId, int64_t inviteeId,
                                       const std::string& reason, const std::string& memo, std::string& out);
  // sAddInfo only when a reason is given (an empty one included).
  static void BuildFriendInviteAnswer(const MManagerFriendsMessage& invitation, int64_t groupId, bool result,
                                      const std::string& memo, const std::optional<std::string>& reason,
                                      std::string& out);
  static void BuildDeleteFriendRequest(int64_t ownId, int64_t friendId, std::string& out);
  // False when the message lacks a required field.
  [[nodiscard]] static bool BuildManagerFriendsCopy(const MManagerFriendsMessage& message, std::string& out);
  static void BuildOfflineFileRequest(int64_t peerId, const std::string& fileId, const std::string& fileName,
                                      int64_t fileSize, const std::string& url, std::string& out);
  static void BuildDestroyPhoneFriendRequest(int64_t phoneFriendId, int64_t ownId, std::string& out);
  // The phone friend's fields come from the root of the GUI's phone-friend
  // text (telephone, mobilephone, username, groupid; missing gives empty or
  // 0). False when the text is not one whole XML document.
  [[nodiscard]] static bool BuildUpdatePhoneFriendRequest(int64_t phoneFriendId, int64_t ownId,
                                                          const std::string& phoneText, std::string& out);
  [[nodiscard]] static bool BuildCreatePhoneFriendRequest(int64_t ownId, const std::string& phoneText,
                                                          std::string& out);

  // ---- Envelopes (QuarvMessage, business type IM, posted as 101) ----

  static void BuildDeleteFriendEnvelope(int64_t ownId, int64_t friendId, int32_t friendServerId,
                                        std::string& out);
  // The inviter's record travels to the invitee: its passwords are left out.
  static void BuildFriendInviteEnvelope(const MUserBaseMessage& inviter, int64_t groupId, int64_t inviteeId,
                                        EAUTHTYPE inviteeAuthType, const std::string& reason,
                                        const std::string& memo, std::string& out);

  // ---- IM channel messages (MIMTransMessage) ----

  static void BuildIMHeartBeat(std::string& out);
  // False for a UE type that EUETYPE does not list.
  [[nodiscard]] static bool BuildStatusNotice(int64_t ownId, int32_t serverId, int32_t status,
                                              const std::string& statusText, int32_t ueType,
                                              std::string& out);
  // The record goes to every watcher: its passwords are left out.
  static void BuildBaseInfoNotice(int64_t ownId, const MUserBaseMessage& user, std::string& out);
  static void BuildVideoDevicesNotice(int64_t ownId, const std::string& devices, std::string& out);
  static void BuildAvatarNotice(int64_t ownId, const std::string& name, const std::string& location,
                                bool systemAvatar, std::string& out);
  // filled receives the offline-file part as sent.
  static void BuildOfflineFileNotice(int64_t srcUserId, int64_t dstUserId, const std::string& fileId,
                                     const std::string& fileName, int64_t fileSize, const std::string& url,
                                     MOffLineFileMessage& filled, std::string& out);
  // The answer goes back from the former destination: ids exchanged.
  static void BuildOfflineFileAnswer(const MOffLineFileMessage& request, std::string& out);
  static void BuildScreenCapNotice(const std::string& mediaId, const std::string& screenCapId, int64_t ownId,
                                   int64_t viewerId, std::string& out);
  // False when one of the three numbers names no value of its enum.
  [[nodiscard]] static bool BuildAppSharePermission(const std::string& mediaId, int64_t ownId, int64_t peerId,
                                                    int32_t operType, int32_t permissionType,
                                                    int32_t permissionStatus, std::string& out);

  // ---- Web-manager channel ----

  static void BuildWebManagerHeartBeat(std::string& out);

  // ---- Peer-to-peer helpers ----

  // first: the address seen from outside, second: the local one. Nothing is
  // written without a first address; the local record only with a second.
  static void SetUserMediaAddresses(MUserMediaMessage& media, const std::string& firstIp, int32_t firstPort,
                                    const std::string& secondIp, int32_t secondPort);
  // The candidates of one call from the addresses both parties announced in
  // the data operation; isSource says the local user is its source. Null
  // when the operation has no destination entry (one party is missing).
  static std::unique_ptr<CONNECTIONINFO> BuildConnectInfo(const MDataOperMessage& oper,
                                                          const std::string& relayIp, int relayPort,
                                                          bool isSource, int ioServiceType);

 private:
  // The phone friend's fields of the GUI's phone-friend text.
  static bool ReadPhoneText(const std::string& text, MPhoneMessage& phone);
};
