#pragma once

// The vote channel's messages: one MVoteTransMessage each, serialized. Every
// builder sets only the fields of its operation; texts are carried as they
// are. A status outside EVOTESTATUS goes out unchanged as the field's
// number (the schema would not take it as a value).
//
// Any thread; no state.

#include <cstdint>
#include <string>

#include "BaseCmdSerializer.h"

class MVoteTransMessage;

class VoteCmdSerializer : public CBaseCmdSerializer {
 public:
  // bHeartBeat = true, nothing else.
  static std::string BuildHeartBeat();
  // The route-table message that announces (apply, true) or withdraws a
  // vote id on its connection for the user.
  static std::string BuildRouterTable(bool apply, std::int64_t userId, const std::string& voteId);
  static std::string BuildInitVote(const std::string& voteId, int status, const std::string& subject,
                                   int totalUserCount, const std::string& questionXml);
  static std::string BuildModifyVoteStatus(const std::string& voteId, int status);
  static std::string BuildModifyVoteContent(const std::string& voteId, const std::string& subject,
                                            const std::string& questionXml);
  static std::string BuildModifyVoteTotalUserCount(const std::string& voteId, int totalUserCount);
  static std::string BuildVote(const std::string& voteId, std::int64_t userId, const std::string& answer);

  // The status a received message carries: its eVoteStatus, or the number
  // of that field when it holds a value the schema does not list (the
  // schema's default when the field is absent).
  static int ReadStatus(const MVoteTransMessage& message);
};
