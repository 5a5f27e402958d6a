/*
 * Turns a vote operation into the bytes of one serialized MVoteTransMessage and reads the status
 * back out of a received one. The operation builders start from Operation, which sets the type and
 * the vote id, and add the fields of their own; heartbeat and route-table messages carry neither.
 * SetStatus and ReadStatus belong together: a number outside EVOTESTATUS is written by the first
 * under the status field's number and looked up there by the second. Nothing is kept between
 * calls, so their order does not matter.
 */
#include "VoteCmdSerializer.h"

#include <google/protobuf/unknown_field_set.h>

#include "ProtoUtil.h"
#include "mediamessage.pb.h"

namespace {

// Taken from the generated class, so that the raw write and the raw read stay on the field that
// set_evotestatus fills.
constexpr int kStatusField = MVoteTransMessage::kEVoteStatusFieldNumber;

// Status 2 takes the enum branch, 9 the raw one. A negative status is sign-extended to 64 bits,
// and the casts in ReadStatus turn it back into the same number.
void SetStatus(MVoteTransMessage& message, int status) {
  if (EVOTESTATUS_IsValid(status)) {
    message.set_evotestatus(static_cast<EVOTESTATUS>(status));
    return;
  }
  // Written as the number the caller gave; a reader of the schema keeps it
  // among its unknown fields.
  message.mutable_unknown_fields()->AddVarint(kStatusField, static_cast<std::uint64_t>(status));
}

MVoteTransMessage Operation(EVOTEOPERTYPE type, const std::string& voteId) {
  MVoteTransMessage message;
  message.set_evoteopertype(type);
  message.set_smediaid(voteId);
  return message;
}

}  // namespace

std::string VoteCmdSerializer::BuildHeartBeat() {
  MVoteTransMessage message;
  message.set_bheartbeat(true);
  return palvo::proto::SerializePartial(message);
}

std::string VoteCmdSerializer::BuildRouterTable(bool apply, std::int64_t userId, const std::string& voteId) {
  MVoteTransMessage message;
  MRouterTableMessage* table = message.mutable_mroutertablemsg();
  table->set_eroutertype(apply ? EROUTERTYPE_APPLY : EROUTERTYPE_RELEASE);
  table->set_nuserid(userId);
  table->add_smediaidlist(voteId);
  table->set_bserver(false);
  return palvo::proto::SerializePartial(message);
}

std::string VoteCmdSerializer::BuildInitVote(const std::string& voteId, int status,
                                             const std::string& subject, int totalUserCount,
                                             const std::string& questionXml) {
  MVoteTransMessage message = Operation(EVOTEOPERTYPE_INIT, voteId);
  SetStatus(message, status);
  message.set_svotesubject(subject);
  message.set_ntotalusercount(totalUserCount);
  message.set_squestionxml(questionXml);
  return palvo::proto::SerializePartial(message);
}

std::string VoteCmdSerializer::BuildModifyVoteStatus(const std::string& voteId, int status) {
  MVoteTransMessage message = Operation(EVOTEOPERTYPE_MODIFYVOTESTATUS, voteId);
  SetStatus(message, status);
  return palvo::proto::SerializePartial(message);
}

std::string VoteCmdSerializer::BuildModifyVoteContent(const std::string& voteId, const std::string& subject,
                                                      const std::string& questionXml) {
  MVoteTransMessage message = Operation(EVOTEOPERTYPE_MODIFYVOTECONTENT, voteId);
  message.set_svotesubject(subject);
  // An empty text is set as well, so it goes out as a present, empty field and not as a missing
  // one.
  message.set_squestionxml(questionXml);
  return palvo::proto::SerializePartial(message);
}

std::string VoteCmdSerializer::BuildModifyVoteTotalUserCount(const std::string& voteId, int totalUserCount) {
  MVoteTransMessage message = Operation(EVOTEOPERTYPE_MODIFYVOTETOTALUSERCOUNT, voteId);
  message.set_ntotalusercount(totalUserCount);
  return palvo::proto::SerializePartial(message);
}

std::string VoteCmdSerializer::BuildVote(const std::string& voteId, std::int64_t userId,
                                         const std::string& answer) {
  MVoteTransMessage message = Operation(EVOTEOPERTYPE_VOTE, voteId);
  MVoteAnswerMessage* entry = message.add_mvoteanswermsglist();
  entry->set_nuserid(userId);
  entry->set_sanswer(answer);
  return palvo::proto::SerializePartial(message);
}

int VoteCmdSerializer::ReadStatus(const MVoteTransMessage& message) {
  if (message.has_evotestatus()) return message.evotestatus();
  const google::protobuf::UnknownFieldSet& unknown = message.unknown_fields();
  // Walks backwards so that the last occurrence wins, as protobuf does for a repeated singular
  // field.
  for (int i = unknown.field_count() - 1; i >= 0; --i) {
    const google::protobuf::UnknownField& field = unknown.field(i);
    // The wire type is checked too: the same field number with another encoding holds no status.
    if (field.number() == kStatusField && field.type() == google::protobuf::UnknownField::TYPE_VARINT)
      return static_cast<int>(static_cast<std::int64_t>(field.varint()));
  }
  return message.evotestatus();
}
