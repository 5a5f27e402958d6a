// The data-operation envelopes that negotiate one-to-one media sessions.

#include <utility>

#include "UserCmdSerializer.h"
#include "util/RequestBuilders.h"

namespace {

// alwaysUsers: a close names both parties even when an id is 0.
void FillDataOper(EMEDIAOPERTYPE operation, bool alwaysUsers, const std::vector<std::string>& mediaIds,
                  QuarvMessage& envelope, EMEDIATYPE mediaType, int64_t srcUserId, int32_t srcServerId,
                  int64_t dstUserId, int32_t dstServerId, int64_t groupId, EBUSINESSTYPE businessType) {
  // Nothing is cleared first. A second call on the same envelope overwrites the single fields but
  // adds to the lists: two calls with one media id each leave two ids and, with a destination, two
  // destination entries.
  envelope.set_etype(EMESSAGETYPE_DATAOPER);
  envelope.set_ebusinesstype(businessType);
  MDataOperMessage* oper = envelope.mutable_mdataopermsg();
  oper->set_emediaopertype(operation);
  oper->set_emediatype(mediaType);
  oper->set_ngroupid(groupId);
  for (const std::string& id : mediaIds) oper->add_smediaidlist(id);
  // Skipping the record leaves it absent instead of storing a user 0, so has_msrcusermediamsg()
  // stays false on a fresh envelope. Readers that don't test for presence still see id 0.
  if (alwaysUsers || srcUserId != 0) {
    MUserMediaMessage* src = oper->mutable_msrcusermediamsg();
    src->set_nuserid(srcUserId);
    src->set_nserverid(srcServerId);
  }
  // The destination is a list, so the entry is appended. MakeCloseFrom works on entry 0, the one
  // written here when the envelope starts empty.
  if (alwaysUsers || dstUserId != 0) {
    MUserMediaMessage* dst = oper->add_mdstusermediamsglist();
    dst->set_nuserid(dstUserId);
    dst->set_nserverid(dstServerId);
  }
}

}  // namespace

void CUserCmdSerializer::BuildInviteDataOper(const std::vector<std::string>& mediaIds, QuarvMessage& envelope,
                                             EMEDIATYPE mediaType, int64_t srcUserId, int32_t srcServerId,
                                             int64_t dstUserId, int32_t dstServerId, int64_t groupId,
                                             EBUSINESSTYPE businessType) {
  // The false lets an invitation leave out a party whose id is 0.
  FillDataOper(EMEDIAOPER_INVITE, false, mediaIds, envelope, mediaType, srcUserId, srcServerId, dstUserId,
               dstServerId, groupId, businessType);
}

void CUserCmdSerializer::BuildInviteDataOper(const std::string& mediaId, QuarvMessage& envelope,
                                             EMEDIATYPE mediaType, int64_t srcUserId, int32_t srcServerId,
                                             int64_t dstUserId, int32_t dstServerId, int64_t groupId,
                                             EBUSINESSTYPE businessType) {
  // The one-element vector selects the list overload, so both forms share one path. An empty
  // mediaId is not filtered and becomes one empty list entry.
  BuildInviteDataOper(std::vector<std::string>{mediaId}, envelope, mediaType, srcUserId, srcServerId,
                      dstUserId, dstServerId, groupId, businessType);
}

void CUserCmdSerializer::BuildCloseDataOper(const std::vector<std::string>& mediaIds, QuarvMessage& envelope,
                                            EMEDIATYPE mediaType, int64_t srcUserId, int32_t srcServerId,
                                            int64_t dstUserId, int32_t dstServerId, int64_t groupId,
                                            EBUSINESSTYPE businessType) {
  // The true writes both parties even for id 0, because the receiver of a close compares the
  // destination with its own user id.
  FillDataOper(EMEDIAOPER_CLOSE, true, mediaIds, envelope, mediaType, srcUserId, srcServerId, dstUserId,
               dstServerId, groupId, businessType);
}

void CUserCmdSerializer::BuildCloseDataOper(const std::string& mediaId, QuarvMessage& envelope,
                                            EMEDIATYPE mediaType, int64_t srcUserId, int32_t srcServerId,
                                            int64_t dstUserId, int32_t dstServerId, int64_t groupId,
                                            EBUSINESSTYPE businessType) {
  BuildCloseDataOper(std::vector<std::string>{mediaId}, envelope, mediaType, srcUserId, srcServerId,
                     dstUserId, dstServerId, groupId, businessType);
}

void CUserCmdSerializer::SetInviteResult(QuarvMessage& envelope, bool result) {
  // The rest of the envelope stays as received: media ids, session extension and both user
  // records. The source therefore remains the inviter in the answer too. Without a data operation,
  // mutable_ creates an empty one.
  MDataOperMessage* oper = envelope.mutable_mdataopermsg();
  oper->set_emediaopertype(EMEDIAOPER_INVITE);
  oper->set_binviteresult(result);
}

void CUserCmdSerializer::SetCloseOper(QuarvMessage& envelope) {
  // Only the operation changes; the parties keep their places. MakeCloseFrom is the variant that
  // also makes the closing user the source.
  envelope.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_CLOSE);
}

bool CUserCmdSerializer::MakeCloseFrom(QuarvMessage& envelope, int64_t userId) {
  if (!envelope.has_mdataopermsg()) return false;
  MDataOperMessage* oper = envelope.mutable_mdataopermsg();
  // An absent source record reads as user 0.
  const bool fromSource = oper->msrcusermediamsg().nuserid() == userId;
  // This is tested before the first write, which is what keeps the envelope untouched on false.
  if (!fromSource && oper->mdstusermediamsglist_size() == 0) return false;
  oper->set_emediaopertype(EMEDIAOPER_CLOSE);
  // With source 5 and destination 9, userId 5 returns here with the records as they are, while
  // userId 9 goes on and ends with source 9 and destination 5. An id that matches neither party is
  // exchanged as well, since only the source is compared.
  if (fromSource) return true;

  // The whole records change places, addresses and presence included, so
  // the envelope reads as sent by the former destination.
  MUserMediaMessage* dst = oper->mutable_mdstusermediamsglist(0);
  // This has to be a copy: the next statement overwrites the source record before its old content
  // is stored in the destination entry.
  MUserMediaMessage source = oper->msrcusermediamsg();
  *oper->mutable_msrcusermediamsg() = std::move(*dst);
  *dst = std::move(source);
  return true;
}

void CUserCmdSerializer::SetExtend(MExtendMessage& extend, const std::string& key, const std::string& value) {
  SetExtendPair(extend, key, value);
}

std::string CUserCmdSerializer::GetExtend(const QuarvMessage& envelope, const std::string& key) {
  if (!envelope.has_mdataopermsg()) return {};
  for (const MExtendMessage& extend : envelope.mdataopermsg().mextendlist()) {
    // The first match wins, so a later entry with the same key is not seen. A key stored with an
    // empty value gives the same result as a missing key.
    if (extend.skey() == key) return extend.svalue();
  }
  return {};
}
