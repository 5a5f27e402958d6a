/*
 * Declares the requests that create, change, answer and destroy a vote, tied together by the vote
 * id the caller passes to each of them.
 */
#pragma once

// Votes (see BaseCoreCmdSender.h): the questions travel as object XML with
// the declaration.

#include <QString>

#include "quarv/BaseCoreCmdSender.h"

namespace quarv {

class TQuarvBase;

class TVoteCmdSender : public TBaseCoreCmdSender {
 public:
  using TBaseCoreCmdSender::TBaseCoreCmdSender;

  void CreateVote(const QString& voteId, const QString& subject, const TQuarvBase& questions, int status,
                  int totalUserCount);
  // Carries no status and no user count; those go through ChangeStatus and ChangeTotalUserCount,
  // so changing all three takes three requests.
  void ChangeContent(const QString& voteId, const QString& subject, const TQuarvBase& questions);
  void ChangeStatus(const QString& voteId, int status);
  void ChangeTotalUserCount(const QString& voteId, int totalUserCount);
  void SendAnswer(const QString& voteId, const QString& answersXml);
  void DestroyVote(const QString& voteId);
};

}  // namespace quarv
