#pragma once

// The binding of the facade's vote family (the frame is described in
// ImApi.h). The questions block goes to the facade and comes back unchanged,
// by length; both directions log it as data.

#include <QString>
#include <cstdint>

namespace quarv {

class TVoteApi {
 public:
  TVoteApi() = delete;

  static bool RegisterCallbacks();

  static void VoteCreate(const QString& voteId, const QString& voteSubject, int voteStatus,
                         int totalUserCount, const char* voteQuestionsXmlAddr, int questionsLen);
  static void VoteChangeContent(const QString& voteId, const QString& voteSubject,
                                const char* questionsXmlAddr, int questionsLen);
  static void VoteChangeStatus(const QString& voteId, int voteStatus);
  static void VoteChangeTotalUserCount(const QString& voteId, int totalUserCount);
  static void VoteSendAnswer(const QString& voteId, const QString& answersXml);
  static void VoteDestroy(const QString& voteId);
};

}  // namespace quarv
