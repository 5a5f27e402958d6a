/*
 * Builds protobuf records from plain arguments and returns them by value, so a caller can add to
 * one before serialising it. The manager and file records for the database are left without their
 * inner sub-record, which the caller adds to match the type. Channel records name their group by
 * its id as decimal text. ActingUser goes the other way and reads a user out of a received record.
 */
#include "GroupRecords.h"

#include "util/Utility.h"

namespace clanvo {

MDBMediaMessage ManagerRecord(int groupType, EGROUPMANAGERTYPE type) {
  MDBMediaMessage record;
  record.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  MGroupOperMessage* operation = record.mutable_mgroupopermsg();
  operation->set_egroupopertype(EGROUPOPERTYPE_MANAGER);
  // A number the enum does not list leaves the field unset rather than casting it to a value the
  // schema does not know; the record is built all the same.
  if (EGROUPTYPE_IsValid(groupType)) operation->set_egrouptype(static_cast<EGROUPTYPE>(groupType));
  operation->mutable_mgroupmanagermsg()->set_egroupmanagertype(type);
  return record;
}

MDBMediaMessage RelayRecord(const MGroupOperMessage& operation) {
  MDBMediaMessage record;
  record.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  *record.mutable_mgroupopermsg() = operation;
  return record;
}

// Has a database message type of its own instead of being a group operation, so no group type is
// set.
MDBMediaMessage MemberListRequest(std::int64_t groupId) {
  MDBMediaMessage record;
  record.set_edbmessagetype(EDBMSGTYPE_GETGROUPMEMBER);
  MGetGroupMemberMessage* members = record.mutable_mgroupmembermsg();
  members->set_egetgroupmemberopertype(EGETGROUPMEMBEROPERTYPE_DISCUSSION);
  members->mutable_mgetdiscussiongroupmembermsg()->set_ngroupid(groupId);
  return record;
}

MDBMediaMessage FileRecord(int groupType, EMGROPERTYPE type, std::int64_t groupId) {
  MDBMediaMessage record;
  record.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  MGroupOperMessage* operation = record.mutable_mgroupopermsg();
  operation->set_egroupopertype(EGROUPOPERTYPE_FILE);
  if (EGROUPTYPE_IsValid(groupType)) operation->set_egrouptype(static_cast<EGROUPTYPE>(groupType));
  operation->mutable_mgroupfilemsg()->set_emgropertype(type);
  // This second mutable call returns the same sub-record as the one above and does not start a new
  // one.
  operation->mutable_mgroupfilemsg()->set_ngroupid(groupId);
  return record;
}

// The schema takes a list of media ids, but each record built here names one, so several groups
// need several records.
MGroupTransMessage RouteRecord(ERouterType type, std::int64_t me, const std::string& mediaId) {
  MGroupTransMessage record;
  MRouterTableMessage* table = record.mutable_mroutertablemsg();
  table->set_eroutertype(type);
  table->set_nuserid(me);
  table->add_smediaidlist(mediaId);
  // Set explicitly so that the field is present on the wire even though it is false.
  table->set_bserver(false);
  return record;
}

// Names neither a group nor a user.
MGroupTransMessage HeartbeatRecord() {
  MGroupTransMessage record;
  record.set_bheartbeat(true);
  return record;
}

MGroupTransMessage MemberRecord(int groupType, std::int64_t groupId, EMEMBEROPERTYPE type) {
  MGroupTransMessage record;
  // The id travels as text: group 600 becomes "600", which a receiver turns back with
  // StringToInt64.
  record.set_smediaid(Int64ToString(groupId));
  if (EGROUPTYPE_IsValid(groupType)) record.set_egrouptype(static_cast<EGROUPTYPE>(groupType));
  record.set_egrouptranstype(EGROUPTRANSOPERTYPE_MEMBER);
  record.mutable_mmembermsg()->set_ememberopertype(type);
  return record;
}

MGroupTransMessage ManagerChannelRecord(int groupType, std::int64_t groupId,
                                        const MGroupManagerMessage& manager) {
  MGroupTransMessage record;
  record.set_smediaid(Int64ToString(groupId));
  if (EGROUPTYPE_IsValid(groupType)) record.set_egrouptype(static_cast<EGROUPTYPE>(groupType));
  record.set_egrouptranstype(EGROUPTRANSOPERTYPE_GROUPMANAGER);
  *record.mutable_mgroupmanagermsg() = manager;
  return record;
}

// Unlike the other group records, this one sets no group type; CGroupFile::OnFileNotice uses its
// own type and takes the group from the media id.
MGroupTransMessage FileNotice(std::int64_t groupId, const MGroupFileMessage& file) {
  MGroupTransMessage record;
  record.set_smediaid(Int64ToString(groupId));
  record.set_egrouptranstype(EGROUPTRANSOPERTYPE_FILE);
  *record.mutable_mgroupfilemsg() = file;
  return record;
}

// dbRecord is put in as given; nothing here parses or checks it.
MIMTransMessage PeerRecord(std::int64_t me, std::int64_t dst, const std::string& dbRecord) {
  MIMTransMessage record;
  record.set_eimtype(IMDATATYPE_GROUP);
  record.set_nuserid(me);
  record.set_ndstuserid(dst);
  record.set_sextendmsg(dbRecord);
  return record;
}

QuarvMessage GroupEnvelope(const MGroupOperMessage& operation, std::int64_t user) {
  QuarvMessage envelope;
  envelope.set_etype(EMESSAGETYPE_GROUP);
  envelope.set_ebusinesstype(BT_IM);
  *envelope.mutable_mgroupopermsg() = operation;
  // The list starts empty, so the envelope has exactly one recipient; sending to several users
  // takes one envelope each.
  envelope.add_nsenduseridlist(user);
  return envelope;
}

// Each case tests that its sub-record is present before reading it, because protobuf's getter for
// an absent one returns a default record, and its user id would pass for a real one. When the
// result is false, user keeps the value it had.
bool ActingUser(const MGroupManagerMessage& manager, std::int64_t& user) {
  switch (manager.egroupmanagertype()) {
    case EGROUPMANAGERTYPE_CREATE:
      if (!manager.has_mcreategroupmsg()) return false;
      user = manager.mcreategroupmsg().nsrcuserid();
      return true;
    case EGROUPMANAGERTYPE_INVITE:
      if (!manager.has_minvitegroupmsg()) return false;
      user = manager.minvitegroupmsg().nsrcuserid();
      return true;
    case EGROUPMANAGERTYPE_ACCEPTINVITE:
      if (!manager.has_macceptinvitegroupmsg()) return false;
      user = manager.macceptinvitegroupmsg().nsrcuserid();
      return true;
    case EGROUPMANAGERTYPE_REFUSEINVITE:
      if (!manager.has_mrefuseinvitegroupmsg()) return false;
      user = manager.mrefuseinvitegroupmsg().nsrcuserid();
      return true;
    default:
      return false;
  }
}

}  // namespace clanvo
